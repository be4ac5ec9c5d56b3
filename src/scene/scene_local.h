// scene_local.h - the state behind Scene3D that the scene's own files share:
// frames, the mesh, texture and light tables, the viewport settings and the
// rasterizer, and the lock that serialises rendering with the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/render3d/mesh_data.h"
#include "platform/render3d/rasterizer.h"
#include "platform/render3d/retained.h"

namespace scene_detail {

struct TextureEntry {
    std::shared_ptr<plat::r3d::Texture> texture;
    char name[256] = {};
};

// The mouse-look camera's calibration, taken at its first call.
struct MouseLook {
    bool started = false;
    int centreX = 0, centreY = 0;
    double horizontal = 1.0, vertical = 1.0;  // pixels per degree
    int lastX = 0, lastY = 0;
};

struct SceneState {
    // Held by RenderScene on the game thread and by the main thread's calls
    // (creation, the device layer, the window hooks, destruction).
    std::recursive_mutex lock;
    plat::Frame* scene = nullptr;
    plat::Frame* camera = nullptr;
    std::shared_ptr<plat::r3d::MeshObject> meshTable[256];
    TextureEntry textureTable[256];
    int loadFromResource = 0;
    std::shared_ptr<plat::LightObject> lightTable[32];
    int shadowLight = 0;
    float shadowPlaneY = 0.01f;
    int ready = 0;
    int renderQuality = plat::r3d::kLightOn;  // set from sceneQuality by Create
    plat::ViewportSettings viewport;
    std::unique_ptr<plat::r3d::Rasterizer> rasterizer;
    // Triangles of rasterizers already released, so the count never runs back.
    uint64_t trianglesBefore = 0;
    int64_t previousTriangleCount = 0;
    char deviceDescription[128] = {};
    // The game thread's, as every 3D call after start-up: frames named by
    // LoadAnimation over the whole run (so names never repeat), the texture-wrap
    // offsets shared by every object, and the mouse-look camera.
    int animationFrameCounter = 0;
    float wrapOffsetU = 0.0f, wrapOffsetV = 0.0f;
    MouseLook mouseLook;
};

SceneState& State();
// Scene frame present and 3D switched on: the condition of every 3D call.
bool SceneUsable();
// The render of RenderScene without the tick of the frames' velocities (the
// pictures between steps).
void RenderWithoutMoving();
// Part of the way (t from 0 to 1) from transform a to b, for the pictures between
// steps: the place along the line, the turn along the shortest arc, each axis's
// scale in between; b itself for what is no rotation with scales.
plat::r3d::Mat4 MixTransforms(const plat::r3d::Mat4& a, const plat::r3d::Mat4& b, double t);
// Device quality as sceneQuality selects it.
int DeviceQuality();

}  // namespace scene_detail
