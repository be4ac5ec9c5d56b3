// scene3d.cpp - the one 3D scene: creation of the scene and camera frames and the
// ambient light, the device layer (our software rasterizer on the display's back
// buffer and the viewport), the per-frame render, fog, projection and the
// triangle read-out.
#include "scene/scene3d.h"

#include <cmath>
#include <cstring>

#include "base/config.h"
#include "base/diagnostics.h"
#include "display/display.h"
#include "display/text.h"
#include "scene/in_between.h"
#include "scene/scene_local.h"
#include "platform/language.h"

using namespace plat;
using namespace plat::r3d;

Scene3D* scene3D = nullptr;
int sceneEnabled = 0;

Scene3D::Scene3D() : state(std::make_unique<scene_detail::SceneState>()) {}
Scene3D::~Scene3D() = default;

namespace scene_detail {

SceneState& State() { return scene3D->State(); }

bool SceneUsable() { return sceneEnabled != 0 && State().scene != nullptr; }

int DeviceQuality() {
    switch (AppConfig::sceneQuality) {
    case 0: return 0x40;  // wireframe
    case 2: return 0x89;  // Gouraud
    default: return 0x88;  // flat
    }
}

}  // namespace scene_detail

using scene_detail::State;

namespace {

constexpr const char* kDeviceName = "Korrin Software Renderer";

int CreateDeviceLayerLocked() {
    auto& st = State();
    Surface* back = display->BackSurfaceForState();
    if (back == nullptr) {
        ShowError("%s", plat::Tr("error", "Ｚバッファのアタッチに失敗しました"));
        return 0;
    }
    if (st.deviceDescription[0] == '\0') {
        ShowError("%s", plat::Tr("error", "Direct3D IMデバイスの作成に失敗しました"));
        return 0;
    }
    // The Z-buffer lives in the rasterizer, sized to the target at each frame.
    st.rasterizer = std::make_unique<Rasterizer>();
    st.renderQuality = scene_detail::DeviceQuality();
    st.viewport.width = back->Width();
    st.viewport.height = back->Height();
    st.viewport.front = 1.0f;
    st.viewport.back = 1000.0f;
    st.viewport.field = 0.5f;
    st.viewport.filter = AppConfig::linearTextureFilter == 1 ? TextureFilter::Linear : TextureFilter::Nearest;
    st.ready = 1;
    return 1;
}

void ReleaseDeviceLayerLocked() {
    auto& st = State();
    st.ready = 0;
    if (st.rasterizer) {
        st.trianglesBefore += st.rasterizer->TrianglesDrawn();
        st.rasterizer.reset();
    }
}

}  // namespace

int Scene3D::Create() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!CreateFrames()) return 0;
    // One device: our own rasterizer, on any depth the display runs.
    std::snprintf(st.deviceDescription, sizeof st.deviceDescription, "%s", kDeviceName);
    DebugLog("[%s]を使用します\n", st.deviceDescription);
    return CreateDeviceLayer();
}

int Scene3D::CreateFrames() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (st.scene == nullptr) {
        st.scene = Frame::Create(nullptr);
        if (st.scene == nullptr) {
            ShowError("%s", plat::Tr("error", "シーンの作成に失敗しました"));
            return 0;
        }
    }
    st.viewport.backgroundArgb = 0x00000000u;
    if (st.camera == nullptr) {
        st.camera = Frame::Create(st.scene);
        if (st.camera == nullptr) {
            ShowError("%s", plat::Tr("error", "カメラの作成に失敗しました"));
            return 0;
        }
    }
    // A new frame looks along +z with +y up; the game aims the camera before use.
    st.camera->SetPosition(st.scene, {0, 0, 0});
    if (!st.lightTable[31]) {  // a second Create keeps the scene's one ambient light
        auto ambient = std::make_shared<LightObject>();
        ambient->type = LightType::Ambient;
        ambient->argb = 0xFF666666u;
        st.lightTable[31] = ambient;
        st.scene->AddLight(ambient);
    }
    return 1;
}

int Scene3D::CreateDeviceLayer() {
    std::lock_guard<std::recursive_mutex> g(State().lock);
    return CreateDeviceLayerLocked();
}

void Scene3D::ReleaseDeviceLayer() {
    std::lock_guard<std::recursive_mutex> g(State().lock);
    ReleaseDeviceLayerLocked();
}

int Scene3D::IsReady() const { return State().ready; }

// The window hooks only need to wait for a render in progress: the picture is
// shown from the front surface, not painted by the device.
void Scene3D::HandleActivate(uint16_t) { std::lock_guard<std::recursive_mutex> g(State().lock); }
void Scene3D::HandlePaint() { std::lock_guard<std::recursive_mutex> g(State().lock); }

void Scene3D::Destroy() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    for (auto& t : st.textureTable) {
        t.texture.reset();
        t.name[0] = '\0';
    }
    for (auto& m : st.meshTable) m.reset();
    for (auto& l : st.lightTable) l.reset();
    ReleaseDeviceLayerLocked();
    if (st.camera != nullptr) {
        st.camera->Release();
        st.camera = nullptr;
    }
    if (st.scene != nullptr) {
        st.scene->Release();
        st.scene = nullptr;
    }
    st.deviceDescription[0] = '\0';
    st.trianglesBefore = 0;  // a scene created anew counts from nothing
    st.previousTriangleCount = 0;
}

int SetBackgroundColor(uint32_t argb) {
    if (!scene_detail::SceneUsable()) return 0;
    State().viewport.backgroundArgb = argb;
    return 1;
}

namespace {

void DrawView(Surface* back) {
    auto& st = State();
    st.viewport.width = back->Width();
    st.viewport.height = back->Height();
    // Modern: the view at the back buffer's own shape keeps the vertical field of
    // the 4:3 view and widens (or narrows) the horizontal one with it.
    if (display->modern && back->Height() > 0)
        st.viewport.field = 0.5f * static_cast<float>(double(back->Width()) * 3.0 / (double(back->Height()) * 4.0));
    RenderFrames(*st.rasterizer, *back, st.scene, st.camera, st.viewport);
}

}  // namespace

void RenderScene() {
    auto& st = State();
    if (sceneEnabled == 0) return;
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.ready || st.scene == nullptr || !st.rasterizer) return;
    // The frame's view is the whole back buffer and the rasterizer clears it
    // first: what the back buffer held need not come back.
    Surface* back = display->BackSurfaceToOverwrite();
    if (back == nullptr) return;
    st.scene->Move(1.0f);  // one tick of the frames' velocities
    scene_detail::NoteRender();
    DrawView(back);
    scene_detail::RestoreAfterRender();
}

void scene_detail::RenderWithoutMoving() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.ready || st.scene == nullptr || !st.rasterizer) return;
    if (Surface* back = display->BackSurfaceToOverwrite()) DrawView(back);
}

int DrawTriangleCount(int x, int y) {
    auto& st = State();
    if (sceneEnabled == 0 || !st.ready || !st.rasterizer) return 0;
    int64_t total = static_cast<int64_t>(st.trianglesBefore + st.rasterizer->TrianglesDrawn());
    int32_t count = static_cast<int32_t>(total - st.previousTriangleCount);
    st.previousTriangleCount = total;
    DrawTextF(x, y, "%ld", static_cast<long>(count));
    return count;
}

int SetAmbientColor(uint32_t argb) {
    if (!scene_detail::SceneUsable() || !State().lightTable[31]) return 0;
    State().lightTable[31]->argb = argb;
    return 1;
}

int SetFog(int enable, uint32_t argb, float start, float end) {
    if (!scene_detail::SceneUsable()) return 0;
    auto& vp = State().viewport;
    vp.fogOn = enable != 0;
    if (!enable) return 1;
    vp.fogArgb = argb;
    vp.fogStart = start;
    vp.fogEnd = end;
    return 1;
}

void ProjectToScreen(float x, float y, float z, int* screenX, int* screenY) {
    int sx = 0, sy = 0;
    auto& st = State();
    if (scene_detail::SceneUsable() && st.ready) {
        RenderView view = MakeRenderView(st.camera, st.viewport);
        float fx, fy;
        if (ProjectPoint(view, {x, y, z}, &fx, &fy) && std::fabs(fx) < 2e9f && std::fabs(fy) < 2e9f) {
            // Truncated toward zero, as the homogeneous divide's result is.
            sx = static_cast<int>(fx);
            sy = static_cast<int>(fy);
        }
    }
    if (screenX != nullptr) *screenX = sx;
    if (screenY != nullptr) *screenY = sy;
}
