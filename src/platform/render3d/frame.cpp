// frame.cpp - frames of the retained-mode layer: the hierarchy with reference
// counts, transforms combined before / after / replace, positions and
// orientations relative to any frame, look-at, velocities, and picking.
#include <algorithm>
#include <cmath>

#include "platform/render3d/math3d.h"
#include "platform/render3d/retained.h"

namespace plat {

using namespace r3d;

// The caller owns one reference to the result and gives it back with Release. A parent takes a
// further one through AddChild, so a caller may release the frame at once and it lives on under
// that parent.
Frame* Frame::Create(Frame* parent) {
    Frame* f = new Frame();
    if (parent != nullptr) parent->AddChild(f);
    return f;
}

// Dropping the last reference deletes the frame, and its destructor releases the children in turn,
// so the pointer must not be used after giving up one's own reference.
void Frame::Release() {
    if (--refs_ == 0) delete this;
}

Frame::~Frame() {
    for (Frame* c : children_) {
        // A child can outlive this frame when something else, such as an AnimationSet, holds it.
        // Its parent link is cleared first, or World would later walk into freed memory.
        c->parent_ = nullptr;
        c->Release();
    }
}

void Frame::AddChild(Frame* child) {
    if (child == nullptr || child == this || child->parent_ == this) return;
    // A frame cannot become a child of its own descendant.
    for (const Frame* p = this; p != nullptr; p = p->parent_)
        if (p == child) return;
    // The new reference comes before leaving the old parent, whose DeleteChild drops one. A child
    // held only by its old parent goes 1, 2, 1; the other way round it would reach 0 and be
    // deleted here.
    child->AddRef();
    if (child->parent_ != nullptr) child->parent_->DeleteChild(child);
    child->parent_ = this;
    children_.push_back(child);
}

bool Frame::DeleteChild(Frame* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    // Cleared before Release, which may delete the child; a caller who wants to keep it needs a
    // reference of its own.
    child->parent_ = nullptr;
    child->Release();
    return true;
}

Mat4 Frame::World() const {
    Mat4 m = local_;
    // With row vectors the own matrix applies first and each ancestor's after it. Nothing is
    // cached, so a change to any ancestor shows at the next call.
    for (const Frame* p = parent_; p != nullptr; p = p->parent_) m = Mul(m, p->local_);
    return m;
}

Mat4 Frame::RelativeTo(const Frame* ref) const {
    // For a frame without a parent this also answers a null ref, which stands for the scene. Both
    // shortcuts avoid the rounding of an inverse.
    if (ref == parent_) return local_;
    if (ref == this) return Mat4{};
    Mat4 w = World();
    if (ref == nullptr) return w;
    return Mul(w, InverseAffine(ref->World()));
}

void Frame::AddTransform(Combine how, const Mat4& m) {
    // Before applies m in the frame's own coordinates, After in the parent's. With local_ a move
    // by 5 along x, a scaling by 2 leaves the position at 5 with Before and takes it to 10 with
    // After.
    switch (how) {
    case Combine::Replace: local_ = m; break;
    case Combine::Before: local_ = Mul(m, local_); break;
    case Combine::After: local_ = Mul(local_, m); break;
    }
}

void Frame::AddTranslation(Combine how, float x, float y, float z) { AddTransform(how, Translation(x, y, z)); }
void Frame::AddRotation(Combine how, Vec3 axis, float theta) { AddTransform(how, Rotation(axis, theta)); }
void Frame::AddScale(Combine how, float sx, float sy, float sz) { AddTransform(how, Scaling(sx, sy, sz)); }

void Frame::SetPosition(const Frame* ref, Vec3 p) {
    if (ref != parent_) {
        // Into the parent's coordinates.
        Mat4 refToWorld = ref != nullptr ? ref->World() : Mat4{};
        Vec3 w = TransformPoint(p, refToWorld);
        p = parent_ != nullptr ? TransformPoint(w, InverseAffine(parent_->World())) : w;
    }
    // Only the translation row is written; rotation and scale stay as they are.
    local_.m[3][0] = p.x;
    local_.m[3][1] = p.y;
    local_.m[3][2] = p.z;
}

Vec3 Frame::GetPosition(const Frame* ref) const {
    Mat4 m = RelativeTo(ref);
    return Row(m, 3);
}

void Frame::SetOrientation(const Frame* ref, Vec3 dir, Vec3 up) {
    Vec3 z = Normalize(dir);
    // A zero or non-finite direction comes back from Normalize as zero, and the frame keeps its
    // orientation. The same holds below for an up that is parallel to the direction.
    if (z.x == 0 && z.y == 0 && z.z == 0) return;
    // Up made perpendicular to the direction.
    Vec3 y = Normalize(Sub(up, Scale(z, Dot(up, z))));
    if (y.x == 0 && y.y == 0 && y.z == 0) return;
    Vec3 x = Cross(y, z);
    if (ref != parent_) {
        // Axes given in ref's coordinates: take them to the parent's.
        Mat4 toParent;
        Mat4 refWorld = ref != nullptr ? ref->World() : Mat4{};
        toParent = parent_ != nullptr ? Mul(refWorld, InverseAffine(parent_->World())) : refWorld;
        // The frames in between may carry scale, so each axis is brought back to unit length.
        x = Normalize(TransformVector(x, toParent));
        y = Normalize(TransformVector(y, toParent));
        z = Normalize(TransformVector(z, toParent));
    }
    // The frame's own scale is the length of its rows, read before they are overwritten and put
    // back below. A zero or NaN length becomes 1, so that a collapsed axis does not wipe out the
    // new direction.
    float sx = Length(Row(local_, 0)), sy = Length(Row(local_, 1)), sz = Length(Row(local_, 2));
    if (!(sx > 0)) sx = 1;
    if (!(sy > 0)) sy = 1;
    if (!(sz > 0)) sz = 1;
    SetRow(local_, 0, Scale(x, sx));
    SetRow(local_, 1, Scale(y, sy));
    SetRow(local_, 2, Scale(z, sz));
}

void Frame::GetOrientation(const Frame* ref, Vec3* dir, Vec3* up) const {
    Mat4 m = RelativeTo(ref);
    if (dir != nullptr) *dir = Normalize(Row(m, 2));
    if (up != nullptr) *up = Normalize(Row(m, 1));
}

void Frame::LookAt(const Frame* target, const Frame* ref, bool constrainZ) {
    if (target == nullptr) return;
    Vec3 from = GetPosition(ref);
    Vec3 to = target->GetPosition(ref);
    Vec3 dir = Sub(to, from);
    if (Length(dir) == 0.0f) return;
    Vec3 curDir, curUp;
    GetOrientation(ref, &curDir, &curUp);
    Vec3 up = curUp;
    if (constrainZ) {
        // No roll: the own x axis lies in ref's horizontal plane, so up is the
        // vertical made perpendicular to the direction.
        Vec3 d = Normalize(dir);
        // Near the vertical, (0, 1, 0) would be almost parallel to the direction and
        // SetOrientation would have nothing left to make up from.
        if (std::fabs(d.y) < 0.999999f) {
            up = {0, 1, 0};
        } else {
            // Looking straight up or down: keep the present heading.
            Vec3 x = Cross(curUp, curDir);
            // Without its y part the present x axis is horizontal. From up (0, 1, 0) and direction
            // (0, 0, 1), x is (1, 0, 0), and looking straight up gives the new up (0, 0, -1).
            x.y = 0;
            if (Length(x) == 0.0f) x = {1, 0, 0};
            up = Cross(d, Normalize(x));
        }
    }
    SetOrientation(ref, dir, up);
}

void Frame::Move(float delta) {
    // The velocity is in the parent's coordinates per unit of delta: (0, 0, 2) over 0.5 moves by 1
    // along z. Children are stepped too, on top of the motion they inherit.
    if (velocity_.x != 0 || velocity_.y != 0 || velocity_.z != 0) {
        local_.m[3][0] += velocity_.x * delta;
        local_.m[3][1] += velocity_.y * delta;
        local_.m[3][2] += velocity_.z * delta;
    }
    for (Frame* c : children_) c->Move(delta);
}

// Unlike a Frame, a set keeps no count: a single call ends it.
void AnimationSet::Release() { delete this; }

void AnimationSet::AddFrame(Frame* f) {
    // The set's own reference keeps the frame alive, even after it has been taken out of the
    // hierarchy.
    f->AddRef();
    frames_.push_back(f);
}

AnimationSet::~AnimationSet() {
    for (Frame* f : frames_) f->Release();
}

namespace {

void PickRecursive(const Frame* f, const Mat4& parentWorld, const Ray& ray, double reach, PickResult* best,
                   bool* found) {
    Mat4 world = Mul(f->Local(), parentWorld);
    bool inverted = false;
    Mat4 inv;
    for (const Visual& v : f->Visuals()) {
        if (v.shadow || !v.mesh || v.mesh->tree.Empty()) continue;
        // The inverse is worked out at most once per frame, and only when a visual can be hit at
        // all.
        if (!inverted) {
            inv = InverseAffine(world);
            inverted = true;
        }
        // The ray parameter is the same in mesh and scene coordinates (affine map).
        Vec3 o = TransformPoint(ray.origin, inv);
        // The direction must not be normalised: under a scale of 2 it comes out half as long,
        // which is what keeps t comparable between frames.
        Vec3 d = TransformVector(ray.direction, inv);
        PickHit hit;
        // A hit beyond the best so far could not replace it: no need to look there.
        const double within = *found && best->t < reach ? best->t : reach;
        // The strict comparison lets the first hit found win a tie: a frame's visuals in order,
        // then its children.
        if (v.mesh->tree.NearestWithin(o, d, within, &hit) && (!*found || hit.t < best->t)) {
            *found = true;
            best->t = hit.t;
            best->face = hit.face;
            best->frame = f;
        }
    }
    for (const Frame* c : f->Children()) PickRecursive(c, world, ray, reach, best, found);
}

}  // namespace

bool PickFrames(const Frame* root, const Ray& ray, PickResult* result, double reach) {
    if (root == nullptr) return false;
    // The root may itself sit inside a hierarchy, so the walk starts from its parent's placement.
    // The result is written only on a hit.
    Mat4 parentWorld = root->Parent() != nullptr ? root->Parent()->World() : Mat4{};
    bool found = false;
    PickResult best;
    PickRecursive(root, parentWorld, ray, reach, &best, &found);
    if (!found) return false;
    best.position = {static_cast<float>(ray.origin.x + best.t * ray.direction.x),
                     static_cast<float>(ray.origin.y + best.t * ray.direction.y),
                     static_cast<float>(ray.origin.z + best.t * ray.direction.z)};
    *result = best;
    return true;
}

}  // namespace plat
