// title_scene.cpp - the 3D title scene (see title_scene.h).
#include "game/flow/title_scene.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "game/data_files.h"
#include "game/mesh_slots.h"
#include "scene/scene3d.h"

namespace {

constexpr uint32_t kBlackArgb = 0xFF000000;

}  // namespace

TitleScene::TitleScene() {
    LoadMesh(kTitleLogoSlot, kTitleModel, 4.0f, kRenderFlat, 1);
    LoadMesh(kTitleInnerShellSlot, kTitleShellModel, 10.0f, kRenderCurrentQuality, 1);
    LoadMesh(kTitleOuterShellSlot, kTitleShellModel, 13.0f, kRenderCurrentQuality, 1);
    logo.Create(kTitleLogoSlot, 0.0f, 0.1f, 3.0f, nullptr);
    innerShell.Create(kTitleInnerShellSlot, 0.0f, 0.0f, 0.0f, nullptr);
    outerShell.Create(kTitleOuterShellSlot, 0.0f, 0.0f, 0.0f, nullptr);
    anchor.Create(kTitleLogoSlot, 0.0f, 0.0f, 0.0f, nullptr);
    SetCameraPosition(0.0f, 0.0f, 0.0f);
    SetBackgroundColor(kBlackArgb);
    innerSpin = 0.0f;
    outerSpin = 0.0f;
}

TitleScene::~TitleScene() {
    DebugLog("モデル破棄\n");
    logo.Hide();
    innerShell.Hide();
    outerShell.Hide();
    anchor.Hide();
    for (int slot : {kTitleLogoSlot, kTitleInnerShellSlot, kTitleOuterShellSlot})
        LoadMesh(slot, "", 1.0f, kRenderEmptySlot, 1);
    UnloadTextures();
    anchor.Release();
    innerShell.Release();
    outerShell.Release();
    logo.Release();
}

void TitleScene::DrawFrame() {
    SetTextureTransparency(nullptr, 1, kBlackArgb);

    // Summed in single precision, so the limits are reached on the frames the
    // sums first pass them (the 151st and the 126th).
    innerSpin = std::min(innerSpin + 0.01f, 1.5f);
    outerSpin = std::min(outerSpin + 0.02f, 2.5f);
    innerShell.Yaw(-innerSpin);
    outerShell.Yaw(outerSpin);

    // The logo goes back onto the anchor each frame, then 2.5 ahead of it, pitched.
    Vec3 dir, up;
    anchor.GetOrientation(&dir, &up);
    logo.SetOrientation(dir.x, dir.y, dir.z, up.x, up.y, up.z);
    const Vec3 p = anchor.GetLocalPosition();
    logo.SetPosition(p.x, p.y, p.z);
    logo.MoveForward(2.5f);
    logo.Pitch(-90.0f);

    // The camera looks along the anchor from 8 units behind; its resting place
    // stays the origin.
    SetCameraOrientation(dir.x, dir.y, dir.z, up.x, up.y, up.z);
    MoveCameraForward(-8.0f);
    RenderScene();
    MoveCameraForward(8.0f);
}
