// object3d.cpp - Object3D: one frame under the scene, the camera or another
// object, showing a mesh slot, a light or a loaded animation; its moves and
// turns (own axes "before", parent axes "after"), and the geometric queries.
#include "scene/object3d.h"

#include <cmath>
#include <limits>

#include "base/diagnostics.h"
#include "platform/render3d/math3d.h"
#include "scene/scene3d.h"
#include "scene/scene_local.h"

using namespace plat;
using namespace plat::r3d;
using scene_detail::State;

namespace {

// CameraParent() is a marker, not an object, so it has to be ruled out before selector->frame is
// read. The result is null when the chosen object has no frame, and the Create calls check for
// that.
Frame* ResolveParent(Object3D* selector) {
    if (selector == nullptr) return State().scene;
    if (selector == CameraParent()) return State().camera;
    return selector->frame;
}

// Unlike ResolveParent, a null target gives no frame here instead of the scene.
const Frame* TargetFrame(const Object3D* target) {
    if (target == CameraParent()) return State().camera;
    return target != nullptr ? target->frame : nullptr;
}

}  // namespace

Object3D::Object3D() = default;

Object3D::~Object3D() { Release(); }

// Drops the frame and the hold on its parent (a detached parent must outlive the
// pointer kept here).
void Object3D::Release() {
    // Each pointer is cleared once released, so a second call, such as the destructor's after an
    // explicit one, does nothing. The frame is not taken out of its parent here and shown keeps
    // its value: Hide does both, and has to run while the pointers are still set.
    if (animationSet != nullptr) {
        animationSet->Release();
        animationSet = nullptr;
    }
    if (frame != nullptr) {
        frame->Release();
        frame = nullptr;
    }
    if (parent != nullptr) {
        parent->Release();
        parent = nullptr;
    }
}

int Object3D::Create(int slot, float x, float y, float z, Object3D* parentSel) {
    if (!scene_detail::SceneUsable() || slot < 0 || slot > 255) return 0;
    auto& st = State();
    // Checked before the old object is touched: a bad or empty slot returns 0 and leaves what was
    // there in place.
    std::shared_ptr<MeshObject> mesh = st.meshTable[slot];
    if (!mesh) return 0;
    Hide();
    Frame* newParent = ResolveParent(parentSel);
    // Taken before Release, which may drop the last hold on this very frame when the object is
    // created again under the same parent. This reference then becomes the one kept in parent.
    if (newParent != nullptr) newParent->AddRef();
    Release();
    if (newParent == nullptr) {
        DebugLog("フレームの作成に失敗しました\n");
        return 0;
    }
    parent = newParent;
    frame = Frame::Create(parent);
    frame->SetZBufferEnabled(true);
    Visual v;
    v.mesh = mesh;
    frame->AddVisual(v);
    meshSlot = slot;
    scale = 1.0f;
    for (int i = 0; i < 6; ++i) box[i] = mesh->mesh.box[i];
    // The smallest positive distance from the origin to a face of the box.
    radius = 1000.0f;
    // A box from (-2, -1, -3) to (2, 1.5, 3) gives the distances 2, 1.5, 3, 2, 1, 3 and so a
    // radius of 1. A face on the wrong side of the origin gives a negative distance and is passed
    // over; with no distance between 0 and 1000 the radius stays 1000.
    const float faces[6] = {box[3], box[4], box[5], -box[0], -box[1], -box[2]};
    for (float f : faces)
        if (f > 0.0f && f < radius) radius = f;
    // The shadow is a second visual of the same mesh, with a level plane facing up. The light and
    // the plane's height are read now, so they have to be set before the object is created.
    if (st.shadowLight >= 0 && st.shadowLight < 32 && st.lightTable[st.shadowLight]) {
        Visual s;
        s.mesh = mesh;
        s.shadow = true;
        s.light = st.lightTable[st.shadowLight];
        s.planePoint = {0, st.shadowPlaneY, 0};
        s.planeNormal = {0, 1, 0};
        frame->AddVisual(s);
    }
    // Has to come before SetPosition, which ignores an object that is not shown.
    shown = 1;
    SetPosition(x, y, z);
    return 1;
}

int Object3D::CreateAnimated(const char* name, float x, float y, float z, Object3D* parentSel) {
    if (!scene_detail::SceneUsable()) return 0;
    Hide();
    Frame* newParent = ResolveParent(parentSel);
    if (newParent != nullptr) newParent->AddRef();
    Release();
    // On both failures below, the set stays in its field until the next Release.
    animationSet = AnimationSet::Create();
    if (newParent == nullptr) {
        DebugLog("フレームの作成に失敗しました\n");
        return 0;
    }
    parent = newParent;
    frame = Frame::Create(parent);
    if (!LoadAnimation(name, animationSet, frame)) {
        // The new frame is already under its parent, so it is taken out before this object's own
        // reference goes; otherwise a half-loaded hierarchy would stay in the scene.
        parent->DeleteChild(frame);
        frame->Release();
        frame = nullptr;
        return 0;
    }
    frame->SetZBufferEnabled(true);
    meshSlot = 0;
    scale = 1.0f;
    // An animation gets no extent of its own: in Overlaps only the other object's radius counts,
    // and Contains is left with just the margin around the origin.
    for (float& b : box) b = 0.0f;
    radius = 0.0f;
    shown = 1;
    SetPosition(x, y, z);
    return 1;
}

int Object3D::CreateLight(int slot, int lightType, float x, float y, float z, uint32_t colour, Object3D* parentSel) {
    if (!scene_detail::SceneUsable() || slot < 0 || slot >= 32) return 0;
    auto& st = State();
    Hide();
    Frame* newParent = ResolveParent(parentSel);
    if (newParent != nullptr) newParent->AddRef();
    Release();
    if (lightType < 0 || lightType > static_cast<int>(LightType::ParallelPoint)) {
        // The reference taken above is not yet in parent, so Release would not find it and it is
        // given back by hand.
        if (newParent != nullptr) newParent->Release();
        DebugLog("ライトの作成に失敗しました\n");
        return 0;
    }
    auto light = std::make_shared<LightObject>();
    light->type = static_cast<LightType>(lightType);
    light->argb = colour;
    if (light->type == LightType::Spot) {
        light->penumbra = 1.7453293f;  // 100 degrees
        light->umbra = 1.2217305f;     // 70 degrees
    } else if (light->type == LightType::Point) {
        light->linearAttenuation = 0.15f;
    }
    st.lightTable[slot] = light;
    if (newParent == nullptr) {
        DebugLog("フレームの作成に失敗しました\n");
        return 0;
    }
    parent = newParent;
    frame = Frame::Create(parent);
    // The frame and the light table hold the same light, which is how SetLightColor reaches it
    // through the slot number.
    frame->AddLight(light);
    lightSlot = slot;
    shown = 1;
    SetPosition(x, y, z);
    return 1;
}

void Object3D::Show() {
    if (shown || frame == nullptr || parent == nullptr) return;
    parent->AddChild(frame);
    shown = 1;
}

// Our own reference keeps the frame alive outside the scene, so Show can put the same frame back
// under the parent held here.
void Object3D::Hide() {
    if (!shown) return;
    if (frame != nullptr && parent != nullptr) parent->DeleteChild(frame);
    shown = 0;
}

void Object3D::SetDrawn(bool drawn) {
    if (frame != nullptr) frame->SetVisualsDrawn(drawn);
}

void Object3D::SetPosition(float x, float y, float z) {
    if (!shown || frame == nullptr) return;
    frame->SetPosition(frame->Parent(), {x, y, z});
}

Vec3 Object3D::GetLocalPosition() const {
    if (frame == nullptr) return {};
    return frame->GetPosition(frame->Parent());
}

// In scene coordinates, whereas GetLocalPosition, GetDirection and GetOrientation answer relative
// to the parent; the two kinds agree only for an object directly under an unmoved scene frame.
Vec3 Object3D::GetPosition() const {
    if (frame == nullptr) return {};
    return frame->GetPosition(State().scene);
}

// Works on a hidden object too, unlike SetPosition and the moves and turns below.
void Object3D::SetOrientation(float dx, float dy, float dz, float ux, float uy, float uz) {
    if (frame == nullptr) return;
    frame->SetOrientation(frame->Parent(), {dx, dy, dz}, {ux, uy, uz});
}

Vec3 Object3D::GetDirection() const {
    Vec3 d;
    GetOrientation(&d, nullptr);
    return d;
}

void Object3D::GetOrientation(Vec3* dir, Vec3* up) const {
    if (frame == nullptr) {
        if (dir != nullptr) *dir = {};
        if (up != nullptr) *up = {};
        return;
    }
    frame->GetOrientation(frame->Parent(), dir, up);
}

void Object3D::MoveRight(float d) {
    if (shown && frame != nullptr) frame->AddTranslation(Combine::Before, d, 0, 0);
}
void Object3D::MoveUp(float d) {
    if (shown && frame != nullptr) frame->AddTranslation(Combine::Before, 0, d, 0);
}
void Object3D::MoveForward(float d) {
    if (shown && frame != nullptr) frame->AddTranslation(Combine::Before, 0, 0, d);
}
void Object3D::Translate(float x, float y, float z) {
    if (shown && frame != nullptr) frame->AddTranslation(Combine::After, x, y, z);
}
void Object3D::SetVelocity(float x, float y, float z) {
    if (shown && frame != nullptr) frame->SetVelocity({x, y, z});
}
void Object3D::Pitch(float degrees) {
    if (shown && frame != nullptr) frame->AddRotation(Combine::Before, {1, 0, 0}, DegreesToRadians(degrees));
}
void Object3D::Yaw(float degrees) {
    if (shown && frame != nullptr) frame->AddRotation(Combine::Before, {0, 1, 0}, DegreesToRadians(degrees));
}
void Object3D::Roll(float degrees) {
    if (shown && frame != nullptr) frame->AddRotation(Combine::Before, {0, 0, 1}, DegreesToRadians(degrees));
}
void Object3D::Rotate(float ax, float ay, float az, float degrees) {
    if (shown && frame != nullptr) frame->AddRotation(Combine::After, {ax, ay, az}, DegreesToRadians(degrees));
}

void Object3D::Scale(float s) {
    if (!shown || frame == nullptr) return;
    // Kept in step with the frame because Overlaps multiplies the radius by it. Calls add up:
    // Scale(2) and then Scale(3) leave 6.
    scale *= s;
    frame->AddScale(Combine::Before, s, s, s);
}

void Object3D::SetSize(float s) {
    if (!shown || frame == nullptr) return;
    radius = s / 2;
    scale = 1.0f;
    // Replaces the whole transform, so position and orientation are lost and have to be set again
    // afterwards. The size goes into radius, with scale back at 1 so that it is not counted twice:
    // SetSize(4) gives a radius of 2.
    frame->AddTransform(Combine::Replace, Scaling(s, s, s));
}

void Object3D::LookAt(Object3D* target) {
    if (!shown || frame == nullptr) return;
    const Frame* t = TargetFrame(target);
    if (t != nullptr) frame->LookAt(t, frame->Parent(), true);
}

void Object3D::SetLightColor(uint32_t colour) {
    if (!shown || lightSlot < 0 || lightSlot >= 32) return;
    // Goes by the slot, so it colours whichever light is in the table now, even one put there
    // later by another object.
    auto& l = State().lightTable[lightSlot];
    if (l) l->argb = colour;
}

float Object3D::DistanceTo(Object3D* target) const {
    // 0 also stands for "cannot be measured", and the caller cannot tell it from two frames at the
    // same place.
    if (!shown || frame == nullptr) return 0.0f;
    const Frame* t = TargetFrame(target);
    if (t == nullptr) return 0.0f;
    // This frame's position in the target's own coordinates.
    return Length(frame->GetPosition(t));
}

// Compares two spheres about the frames' origins, touching included: radius 2 at scale 1.5 and
// radius 1 at scale 1 overlap up to a distance of 4. other must be a real object, not
// CameraParent(), since its fields are read.
int Object3D::Overlaps(const Object3D* other) const {
    if (other == nullptr || !shown || !other->shown) return 0;
    float d = DistanceTo(const_cast<Object3D*>(other));
    return radius * scale + other->radius * other->scale >= d ? 1 : 0;
}

int Object3D::Contains(const Object3D* other, float margin) const {
    if (other == nullptr || !shown || !other->shown || frame == nullptr || other->frame == nullptr) return 0;
    Vec3 p = other->GetPosition();
    // Only the other object's origin is tested, not its size. It is brought into this object's own
    // coordinates because box is kept unscaled and unturned: with box x from -1 to 1, scale 2 and
    // position x = 10, a point at 11.5 becomes 0.75 and is inside. The margin is in these own
    // units as well.
    Mat4 toScene = frame->RelativeTo(State().scene);
    Vec3 q = TransformPoint(p, InverseAffine(toScene));
    const float c[3] = {q.x, q.y, q.z};
    for (int k = 0; k < 3; ++k)
        if (!(box[k] - margin <= c[k] && c[k] <= box[k + 3] + margin)) return 0;
    return 1;
}

int Object3D::RayPick(const Ray* ray, Vec3* hit) const {
    return RayPickWithin(ray, std::numeric_limits<float>::infinity(), hit);
}

int Object3D::RayPickWithin(const Ray* ray, float reach, Vec3* hit) const {
    PickResult r;
    if (ray != nullptr && frame != nullptr && PickFrames(frame, *ray, &r, reach)) {
        if (hit != nullptr) *hit = r.position;
        return 1;
    }
    // A miss clears the hit point, so only the return value tells a miss from a hit at the origin.
    if (hit != nullptr) *hit = {};
    return 0;
}

int Object3D::WrapTexture(int axis, float du, float dv) {
    // The offsets belong to the scene state, not to this object: calls on different objects push
    // the same scroll along, even when the axis turns out to be none of the three. One subtraction
    // is enough for steps from 0 to 1, as 0.9 + 0.2 becomes 0.1.
    float& wrapOffsetU = State().wrapOffsetU;
    float& wrapOffsetV = State().wrapOffsetV;
    wrapOffsetU += du;
    wrapOffsetV += dv;
    if (wrapOffsetU >= 1.0f) wrapOffsetU -= 1.0f;
    if (wrapOffsetV >= 1.0f) wrapOffsetV -= 1.0f;
    Vec3 dir, up;
    float su, sv;
    // A flat box side gives no extent to spread the texture over: scale 0 keeps
    // the coordinates finite.
    auto inv = [](float extent) { return extent != 0.0f ? 1.0f / extent : 0.0f; };
    // The texture is laid on along y, z or x for axis 0, 1 or 2, and the other two box sides set
    // its scale. A side 4 long gives 0.25, so the texture spans the box once.
    switch (axis) {
    case 0: dir = {0, 1, 0}, up = {0, 0, 1}, su = inv(box[3] - box[0]), sv = inv(box[5] - box[2]); break;
    case 1: dir = {0, 0, 1}, up = {0, 1, 0}, su = inv(box[3] - box[0]), sv = inv(box[4] - box[1]); break;
    case 2: dir = {1, 0, 0}, up = {0, 1, 0}, su = inv(box[5] - box[2]), sv = inv(box[4] - box[1]); break;
    default: return 1;
    }
    if (meshSlot < 0 || meshSlot > 255) return 1;
    auto& mo = State().meshTable[meshSlot];
    if (!mo) return 1;
    // Flat wrap: u = su * x - ou, v = sv * y - ov in the wrap's axes (x = up x dir).
    Vec3 right = Cross(up, dir);
    // Writes into the slot's shared mesh, so other objects showing it change too.
    Mesh& m = mo->mesh;
    m.uvs.resize(m.positions.size() * 2);
    for (size_t i = 0; i < m.positions.size(); ++i) {
        // Measured from the mesh's origin, not the box edge: a side from -2 to 2 runs from -0.5 to
        // 0.5 before the offset is taken off.
        m.uvs[2 * i] = su * Dot(m.positions[i], right) - wrapOffsetU;
        m.uvs[2 * i + 1] = sv * Dot(m.positions[i], up) - wrapOffsetV;
    }
    return 1;
}
