// race_course.h - the course of a race in the scene, as the one- and the
// two-player race set it up and tear it down: the track and scenery meshes in
// kTrackSlot and kScenerySlot, the two objects showing them, the start camera and the sky.
// Each race calls these steps in its own order round its music and its cars.
#pragma once

#include <cstdint>
#include <string>

#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "scene/object3d.h"

// One mesh of a course (its track or its scenery) into a mesh slot, at the
// race's scale and quality; 1 when it loaded.
int LoadCourseMesh(int slot, const std::string& file);

struct RaceCourse {
    Object3D track;
    Object3D scenery;
    uint32_t skyArgb = 0xFFB2B2FF;  // the scene's background, the sky of the loaded course

    // The course's track and scenery meshes into their slots, at the race's scale.
    void LoadMeshes(const CourseCatalogue& courses);
    // Both objects created, the camera at the start, the sky, and a first render.
    void Show();
    // Both objects hidden, the two meshes and every texture unloaded.
    void Unload();
    // Both objects released.
    void Release();
};
