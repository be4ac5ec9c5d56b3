// camera.cpp - the camera calls: position, orientation, turns (by minus the angle
// about the own axes), moves, look-at, the mouse-look camera and the shadow
// settings. The reference frame is always the scene.
#include <cmath>

#include "display/display.h"
#include "platform/render3d/math3d.h"
#include "platform/window.h"
#include "scene/object3d.h"
#include "scene/scene_local.h"

using namespace plat;
using namespace plat::r3d;
using scene_detail::State;

namespace {

// Gives null while the scene is disabled or has no scene frame. Callers test the result, so a
// setter then does nothing and a getter returns zeros.
Frame* Camera() { return scene_detail::SceneUsable() ? State().camera : nullptr; }

}  // namespace

void SetCameraPosition(float x, float y, float z) {
    if (Frame* c = Camera()) c->SetPosition(State().scene, {x, y, z});
}

Vec3 GetCameraPosition() {
    Frame* c = Camera();
    return c != nullptr ? c->GetPosition(State().scene) : Vec3{};
}

void SetCameraOrientation(float dx, float dy, float dz, float ux, float uy, float uz) {
    if (Frame* c = Camera()) c->SetOrientation(State().scene, {dx, dy, dz}, {ux, uy, uz});
}

Vec3 GetCameraDirection() {
    Vec3 d;
    GetCameraOrientation(&d, nullptr);
    return d;
}

// Either pointer may be null; GetCameraDirection passes null for up. With no camera the requested
// vectors are zeroed, so the caller doesn't read an unset one.
void GetCameraOrientation(Vec3* dir, Vec3* up) {
    Frame* c = Camera();
    if (c == nullptr) {
        if (dir != nullptr) *dir = {};
        if (up != nullptr) *up = {};
        return;
    }
    c->GetOrientation(State().scene, dir, up);
}

// The minus sign makes PitchCamera(10) turn -10 degrees about the camera's own x axis, the
// opposite of Object3D::Pitch(10).
void PitchCamera(float degrees) {
    if (Frame* c = Camera()) c->AddRotation(Combine::Before, {1, 0, 0}, -DegreesToRadians(degrees));
}
void YawCamera(float degrees) {
    if (Frame* c = Camera()) c->AddRotation(Combine::Before, {0, 1, 0}, -DegreesToRadians(degrees));
}
void RollCamera(float degrees) {
    if (Frame* c = Camera()) c->AddRotation(Combine::Before, {0, 0, 1}, -DegreesToRadians(degrees));
}
// Unlike the three turns above, this keeps the sign of the angle and takes the axis in the scene's
// coordinates.
void RotateCamera(float ax, float ay, float az, float degrees) {
    if (Frame* c = Camera()) c->AddRotation(Combine::After, {ax, ay, az}, DegreesToRadians(degrees));
}

void CameraLookAt(const Object3D* target) {
    Frame* c = Camera();
    if (c == nullptr || target == nullptr) return;
    // CameraParent() is a marker address, not an object, so it must be compared before
    // target->frame is read. Aiming the camera at itself becomes null and is ignored.
    const Frame* t = target == CameraParent() ? nullptr : target->frame;
    if (t != nullptr) c->LookAt(t, State().scene, true);
}

void MoveCameraRight(float d) {
    if (Frame* c = Camera()) c->AddTranslation(Combine::Before, d, 0, 0);
}
void MoveCameraUp(float d) {
    if (Frame* c = Camera()) c->AddTranslation(Combine::Before, 0, d, 0);
}
void MoveCameraForward(float d) {
    if (Frame* c = Camera()) c->AddTranslation(Combine::Before, 0, 0, d);
}
// The offset runs along the scene's axes whichever way the camera faces, while the three moves
// above follow its own axes.
void TranslateCamera(float x, float y, float z) {
    if (Frame* c = Camera()) c->AddTranslation(Combine::After, x, y, z);
}

void MouseLookCamera() {
    if (Camera() == nullptr) return;
    scene_detail::MouseLook& mouseLook = State().mouseLook;
    // The fallback size keeps both divisors below non-zero when the display reports no size yet.
    const int width = display->width > 0 ? display->width : 640;
    const int height = display->height > 0 ? display->height : 480;
    // Runs on the first call and starts from the screen centre. The centre and the scales are then
    // kept, even if the display size changes, while width is read afresh for the edge test below.
    if (!mouseLook.started) {
        mouseLook.started = true;
        mouseLook.centreX = width / 2;
        mouseLook.centreY = height / 2;
        // Pixels per degree: the full width turns 120 degrees and the full height 180. At 640
        // pixels wide this is 5.33, so 64 pixels turn 12 degrees.
        mouseLook.horizontal = width / 120.0;
        mouseLook.vertical = height / 180.0;
        mouseLook.lastX = mouseLook.centreX;
        mouseLook.lastY = mouseLook.centreY;
    }
    int x = 0, y = 0;
    plat::GetMousePosition(x, y);
    Vec3 dir, up;
    // Read before the turns, so that roll and yaw are weighted from the same starting orientation.
    GetCameraOrientation(&dir, &up);
    const double dx = (mouseLook.lastX - x) / mouseLook.horizontal;
    // Horizontal travel is shared between the own z and y axes by how far each points up in the
    // scene. A level camera (dir.y 0, up.y 1) just yaws; one looking straight up just rolls.
    RollCamera(static_cast<float>(dx * dir.y));
    YawCamera(static_cast<float>(dx * up.y));
    PitchCamera(static_cast<float>((mouseLook.lastY - y) / mouseLook.vertical));
    // Keeps the cursor off the side edges, where travel would stop. At width 640 an x below 160 or
    // above 480 jumps to 320. lastX then takes the centre too, so the jump isn't counted as travel
    // on the next call.
    if (x < mouseLook.centreX / 2 || x > width - mouseLook.centreX / 2) {
        x = mouseLook.centreX;
        plat::SetMousePosition(mouseLook.centreX, y);
    }
    mouseLook.lastX = x;
    mouseLook.lastY = y;
}

// -1 turns shadows off and 0 to 31 pick a light slot; other values leave the setting as it was.
// Object3D::Create reads it while building, so existing objects keep the shadow they were built
// with.
void SetShadowLight(int lightSlot) {
    if (lightSlot >= -1 && lightSlot <= 31) State().shadowLight = lightSlot;
}

void SetShadowPlaneHeight(float y) { State().shadowPlaneY = y; }
