// retained.h - the retained-mode 3D layer: frames in a hierarchy with their
// transforms, velocities, visuals (meshes, shadows) and lights; animation sets;
// the viewport that renders a scene seen through a camera frame; ray picking.
// Not thread-safe: the scene library serialises its callers.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/render3d/mesh_data.h"
#include "platform/render3d/pick.h"
#include "platform/surface.h"
#include "platform/types.h"

namespace plat {

namespace r3d {
class Rasterizer;

// A mesh as the scene holds it: the geometry drawn plus its pick hierarchy.
struct MeshObject {
    Mesh mesh;
    PickTree tree;
    void Rebuild() { tree.Build(mesh); }
};
}  // namespace r3d

// How a new transform meets a frame's own: Before applies it in the frame's own
// axes, After in its parent's, Replace sets the whole transform.
enum class Combine : uint8_t { Replace, Before, After };

// A light as frames carry it; its position and direction come from its frame.
struct LightObject {
    r3d::LightType type = r3d::LightType::Ambient;
    uint32_t argb = 0xFFFFFFFFu;
    float constantAttenuation = 1.0f, linearAttenuation = 0.0f, quadraticAttenuation = 0.0f;
    float umbra = 0.0f, penumbra = 0.0f;
};

struct Visual {
    std::shared_ptr<r3d::MeshObject> mesh;
    // A shadow of mesh cast by light onto the plane through planePoint with planeNormal.
    bool shadow = false;
    std::shared_ptr<LightObject> light;
    Vec3 planePoint, planeNormal{0, 1, 0};
};

class Frame {
public:
    // A new frame with one reference for the caller; a parent holds one more.
    static Frame* Create(Frame* parent);
    void AddRef() { ++refs_; }
    void Release();

    Frame* Parent() const { return parent_; }
    const std::vector<Frame*>& Children() const { return children_; }
    // Takes child from any earlier parent; its transform relative to the parent stays.
    void AddChild(Frame* child);
    bool DeleteChild(Frame* child);

    // The transform relative to the parent (mesh -> parent coordinates).
    const r3d::Mat4& Local() const { return local_; }
    void SetLocal(const r3d::Mat4& m) { local_ = m; }
    // Frame -> scene (root) coordinates.
    r3d::Mat4 World() const;
    // Frame -> coordinates of ref (null: the root of this frame's hierarchy).
    r3d::Mat4 RelativeTo(const Frame* ref) const;

    void AddTransform(Combine how, const r3d::Mat4& m);
    void AddTranslation(Combine how, float x, float y, float z);
    void AddRotation(Combine how, Vec3 axis, float theta);
    void AddScale(Combine how, float sx, float sy, float sz);

    // ref is the frame whose coordinates p is in; ref == Parent() (also null for
    // a detached frame) works on the local transform directly.
    void SetPosition(const Frame* ref, Vec3 p);
    Vec3 GetPosition(const Frame* ref) const;
    // Direction = own z axis, up = own y axis. A zero direction, or an up along the
    // direction, leaves the orientation as it is. Each axis keeps its scale.
    void SetOrientation(const Frame* ref, Vec3 dir, Vec3 up);
    void GetOrientation(const Frame* ref, Vec3* dir, Vec3* up) const;
    // Turns the own z axis toward target's origin; with constrainZ there is no
    // rotation about z: the own x axis stays level in ref's coordinates.
    void LookAt(const Frame* target, const Frame* ref, bool constrainZ);

    // Velocity relative to the parent, applied by Move.
    void SetVelocity(Vec3 v) { velocity_ = v; }
    Vec3 Velocity() const { return velocity_; }
    // One tick of this frame and everything below it: position += velocity * delta.
    void Move(float delta);

    void AddVisual(Visual v) { visuals_.push_back(std::move(v)); }
    const std::vector<Visual>& Visuals() const { return visuals_; }
    void AddLight(std::shared_ptr<LightObject> l) { lights_.push_back(std::move(l)); }
    const std::vector<std::shared_ptr<LightObject>>& Lights() const { return lights_; }

    // A frame whose visuals are not drawn still moves, carries its children and
    // is picked: what a car needs while it is hidden from view.
    void SetVisualsDrawn(bool on) { visualsDrawn_ = on; }
    bool VisualsDrawn() const { return visualsDrawn_; }
    void SetZBufferEnabled(bool on) { zbuffer_ = on; }
    bool ZBufferEnabled() const { return zbuffer_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Name() const { return name_; }

private:
    Frame() = default;
    ~Frame();
    int refs_ = 1;
    Frame* parent_ = nullptr;
    std::vector<Frame*> children_;
    r3d::Mat4 local_;
    Vec3 velocity_;
    std::vector<Visual> visuals_;
    std::vector<std::shared_ptr<LightObject>> lights_;
    bool zbuffer_ = true;
    bool visualsDrawn_ = true;
    std::string name_;
};

// The frames one animation load made and the keys of the animations that move
// them (kept, not played: nothing in the library advances an animation's time).
class AnimationSet {
public:
    struct Track {
        Frame* frame = nullptr;  // one of Frames()
        std::vector<r3d::AnimationKeys> keys;
    };
    static AnimationSet* Create() { return new AnimationSet(); }
    void Release();
    void AddFrame(Frame* f);  // takes a reference
    const std::vector<Frame*>& Frames() const { return frames_; }
    void AddTrack(Track t) { tracks_.push_back(std::move(t)); }
    const std::vector<Track>& Tracks() const { return tracks_; }

private:
    AnimationSet() = default;
    ~AnimationSet();
    std::vector<Frame*> frames_;
    std::vector<Track> tracks_;
};

// The nearest visual hit along a ray, in scene coordinates.
struct PickResult {
    Vec3 position;
    double t = 0.0;
    const Frame* frame = nullptr;
    uint32_t face = 0;
};
// Picks the meshes of root and every frame below it. The ray is in the
// coordinates of the scene (root of root's hierarchy). With a reach, only a hit
// within it (origin + t x direction, t <= reach) counts: the same nearest hit
// when there is one there, found without searching the rest of the ray.
bool PickFrames(const Frame* root, const Ray& ray, PickResult* result,
                double reach = std::numeric_limits<double>::infinity());

// The rendering side: a view of a scene through a camera frame.
struct ViewportSettings {
    int width = 640, height = 480;
    float front = 1.0f, back = 1000.0f, field = 0.5f;
    uint32_t backgroundArgb = 0xFF000000u;
    bool fogOn = false;
    uint32_t fogArgb = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    r3d::TextureFilter filter = r3d::TextureFilter::Nearest;
};
r3d::RenderView MakeRenderView(const Frame* camera, const ViewportSettings& s);
// Draws every visual of the scene below root into target through the rasterizer.
void RenderFrames(r3d::Rasterizer& rasterizer, Surface& target, const Frame* root, const Frame* camera,
                  const ViewportSettings& s);

}  // namespace plat
