// scene3d.h - the one 3D scene: root frame, camera, viewport, ambient light, the
// 256 mesh slots and 256 shared textures, and the per-frame render into the
// display's back buffer (our software renderer, platform/render3d).
#pragma once
#include <cstdint>
#include <memory>

namespace plat { class Frame; class AnimationSet; }
namespace scene_detail { struct SceneState; }

// Render qualities the game passes (as the retained-mode constants).
constexpr int kRenderWireframe = 0x40;
constexpr int kRenderUnlitFlat = 0x80;
constexpr int kRenderFlat = 0x88;
constexpr int kRenderGouraud = 0x89;
// LoadMesh only: the device's current quality, and "only empty the slot".
constexpr int kRenderCurrentQuality = -1;
constexpr int kRenderEmptySlot = -2;

class Scene3D {
public:
    // The scene and camera frames, the ambient light, then the device layer.
    int Create();
    // The frames and the light alone: objects move, turn and pick, nothing renders.
    int CreateFrames();
    int CreateDeviceLayer();
    void ReleaseDeviceLayer();
    int IsReady() const;
    void HandleActivate(uint16_t wParam);
    void HandlePaint();
    void Destroy();

    Scene3D();
    ~Scene3D();
    // All the scene holds (scene_local.h).
    scene_detail::SceneState& State() { return *state; }
    const scene_detail::SceneState& State() const { return *state; }

private:
    std::unique_ptr<scene_detail::SceneState> state;
};

// The running engine's scene (app/engine.h): set when the engine is built, at
// start-up before the game thread starts.
extern Scene3D* scene3D;

// The 3D scene is in use (sceneQuality >= 0): set by start-up (step 1) before the
// game thread starts, read by both threads; tools that need no scene clear it.
extern int sceneEnabled;

int SetBackgroundColor(uint32_t argb);
void RenderScene();
int DrawTriangleCount(int x, int y);
int SetAmbientColor(uint32_t argb);
int SetFog(int enable, uint32_t argb, float start, float end);
void ProjectToScreen(float x, float y, float z, int* screenX, int* screenY);

// Mesh and texture tables.
int LoadMesh(int slot, const char* name, float scale, int quality, int perspective);
int SetTextureTransparency(const char* textureName, int enable, uint32_t transparentArgb);
// Gives every face of the slot's mesh the opacity alpha (0 to 255): below 255
// they are blended over what lies behind, at 0 not drawn at all.
int SetMeshOpacity(int slot, int alpha);
void UnloadTextures();
// Loads the frames of a .x file (or "X" resource) into set, under parent, and
// names them "AnimationFrame%d"; used by Object3D::CreateAnimated.
int LoadAnimation(const char* name, plat::AnimationSet* set, plat::Frame* parent);
