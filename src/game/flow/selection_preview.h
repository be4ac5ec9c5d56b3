// selection_preview.h - the 3D stage of the course and car screens: two models at
// the origin that whirl and zoom for a moment whenever the entry changes, then
// turn slowly. Built anew for every cursor move, so the animation starts again.
#pragma once
#include <string>

#include "scene/object3d.h"

// Owns its two mesh slots and every loaded texture while it lives.
class SelectionPreview {
public:
    SelectionPreview(std::string fileA, int slotA, std::string fileB, int slotB);
    ~SelectionPreview();
    SelectionPreview(const SelectionPreview&) = delete;
    SelectionPreview& operator=(const SelectionPreview&) = delete;

    // One frame of the car manner: a fast whirl while the camera closes in.
    void DrawCarFrame();
    // One frame of the course manner: a swing, a slow turn back, then a drift,
    // while the camera rises behind the course.
    void DrawCourseFrame();

    float yawA = 0.5f;  // degrees per frame
    float yawB = 0.5f;
    float progress = 0.0f;
    float cameraTravel = -5.0f;
    Object3D modelA;
    Object3D modelB;
    std::string fileA;
    int slotA = 0;
    std::string fileB;
    int slotB = 0;
};
