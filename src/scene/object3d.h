// object3d.h - a 3D object the game embeds in its own records: one frame showing
// one mesh slot, under the scene, the camera or another object; and the camera
// calls. Angles in degrees; Pitch/Yaw/Roll turn about the own axes ("before"),
// the camera's versions turn by minus the angle.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat { class Frame; class AnimationSet; }

class Object3D;
// Parent selector: nullptr = the scene frame; CameraParent() = the camera frame.
inline Object3D* CameraParent() { return reinterpret_cast<Object3D*>(~uintptr_t(0)); }

class Object3D {
public:
    Object3D();
    ~Object3D();
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    int Create(int meshSlot, float x, float y, float z, Object3D* parent);
    int CreateAnimated(const char* name, float x, float y, float z, Object3D* parent);
    int CreateLight(int lightSlot, int lightType, float x, float y, float z, uint32_t colour,
                    Object3D* parent);
    void Release();
    void Show();
    void Hide();
    // Drawn or not while it stays in the scene (Hide takes it out, and a hidden
    // object no longer moves).
    void SetDrawn(bool drawn);
    void SetPosition(float x, float y, float z);
    Vec3 GetLocalPosition() const;
    Vec3 GetPosition() const;
    void SetOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ);
    Vec3 GetDirection() const;
    void GetOrientation(Vec3* dir, Vec3* up) const;
    void MoveRight(float d);
    void MoveUp(float d);
    void MoveForward(float d);
    void Translate(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void Pitch(float degrees);
    void Yaw(float degrees);
    void Roll(float degrees);
    void Rotate(float axisX, float axisY, float axisZ, float degrees);
    void Scale(float s);
    void SetSize(float s);
    void LookAt(Object3D* target);  // CameraParent() for the camera
    void SetLightColor(uint32_t colour);
    float DistanceTo(Object3D* target) const;  // CameraParent() for the camera
    int Overlaps(const Object3D* other) const;
    int Contains(const Object3D* other, float margin) const;
    int RayPick(const Ray* ray, Vec3* hit) const;
    // RayPick counting only a hit within reach along the ray (origin + t x
    // direction with t <= reach): the same hit when the nearest lies there,
    // found without searching the rest of the ray.
    int RayPickWithin(const Ray* ray, float reach, Vec3* hit) const;
    int WrapTexture(int axis, float du, float dv);

    int shown = 0;
    int meshSlot = 0;
    int lightSlot = 0;
    float radius = 0.0f;
    float scale = 1.0f;
    float box[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
    plat::Frame* frame = nullptr;         // owned
    plat::Frame* parent = nullptr;        // not owned
    plat::AnimationSet* animationSet = nullptr;  // owned
};

// Camera operations (reference frame: the scene).
void SetCameraPosition(float x, float y, float z);
Vec3 GetCameraPosition();
void SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ);
Vec3 GetCameraDirection();
void GetCameraOrientation(Vec3* dir, Vec3* up);
void PitchCamera(float degrees);
void YawCamera(float degrees);
void RollCamera(float degrees);
void RotateCamera(float axisX, float axisY, float axisZ, float degrees);
void CameraLookAt(const Object3D* target);
void MoveCameraRight(float d);
void MoveCameraUp(float d);
void MoveCameraForward(float d);
void TranslateCamera(float x, float y, float z);
void MouseLookCamera();
void SetShadowLight(int lightSlot);
void SetShadowPlaneHeight(float y);
