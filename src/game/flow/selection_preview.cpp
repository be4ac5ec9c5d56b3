// selection_preview.cpp - the preview stage of the selection screens.
#include "game/flow/selection_preview.h"

#include <utility>

#include "scene/scene3d.h"

// Fills two mesh slots, then animates both models purely by frame count: progress picks the
// turning phase and cameraTravel moves the camera. Both draw methods advance these same counters,
// so an instance should stay with one of them.
SelectionPreview::SelectionPreview(std::string fileA_, int slotA_, std::string fileB_, int slotB_)
    : fileA(std::move(fileA_)), slotA(slotA_), fileB(std::move(fileB_)), slotB(slotB_) {
    LoadMesh(slotA, fileA.c_str(), 1.0f, kRenderFlat, 1);
    LoadMesh(slotB, fileB.c_str(), 1.0f, kRenderFlat, 1);
    modelA.Create(slotA, 0.0f, 0.0f, 0.0f, nullptr);
    modelB.Create(slotB, 0.0f, 0.0f, 0.0f, nullptr);
    SetCameraPosition(0.0f, 0.5f, -3.0f);
    SetBackgroundColor(0xFF000000);
    yawA = yawB = 0.5f;
    progress = 0.0f;
    cameraTravel = -5.0f;
}

SelectionPreview::~SelectionPreview() {
    modelA.Hide();
    modelB.Hide();
    // Slots are emptied by number, so an old preview must be destroyed before a new one loads the
    // same slots, or this wipes the new meshes.
    LoadMesh(slotA, "", 1.0f, kRenderEmptySlot, 1);
    LoadMesh(slotB, "", 1.0f, kRenderEmptySlot, 1);
    UnloadTextures();
    modelA.Release();
    modelB.Release();
}

void SelectionPreview::DrawCarFrame() {
    // Fifteen frames at 10 degrees turn the models 150 degrees before the slow turn.
    if (progress < 150.0f) {
        progress += 10.0f;
        yawA = yawB = 10.0f;
    } else {
        yawA = yawB = 0.5f;
    }
    // From -5.0 in single-precision steps it stops at -2.9 after 21 frames.
    if (cameraTravel < -3.0f) cameraTravel += 0.1f;
    SetCameraPosition(0.0f, 0.5f, cameraTravel);
    CameraLookAt(&modelA);
    modelA.Yaw(yawA);
    modelB.Yaw(yawB);
    RenderScene();
}

void SelectionPreview::DrawCourseFrame() {
    // Replaces the constructor's -5.0, which suits the car view, before progress first grows.
    if (progress == 0.0f) cameraTravel = 0.0f;
    if (progress < 150.0f) {
        progress += 10.0f;
        yawA = yawB = -10.0f;
    } else if (progress < 200.0f) {
        // Fifty frames at +1 undo 50 of the 150 degrees swung, leaving -100 when the drift starts.
        progress += 1.0f;
        yawA = yawB = 1.0f;
    } else {
        yawA = yawB = -0.5f;
    }
    // From 0 it stops at 7.1 after 71 frames.
    if (cameraTravel < 7.0f) cameraTravel += 0.1f;
    SetCameraPosition(0.0f, cameraTravel, -5.0f);
    CameraLookAt(&modelA);
    modelA.Yaw(yawA);
    modelB.Yaw(yawB);
    RenderScene();
}
