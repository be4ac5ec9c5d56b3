// race_course.cpp - the course of a race in the scene (race_course.h).
#include "game/race/race_course.h"

#include <cstdint>

#include "game/course_skies.h"
#include "game/mesh_slots.h"
#include "scene/scene3d.h"

namespace {

// Track and scenery share one scale and, in Show, one origin, so the two meshes keep their places
// relative to each other.
constexpr float kCourseScale = 40.0f;

}  // namespace

int LoadCourseMesh(int slot, const std::string& file) {
    return LoadMesh(slot, file.c_str(), kCourseScale, kRenderUnlitFlat, 1);
}

void RaceCourse::LoadMeshes(const CourseCatalogue& courses) {
    // Each course has a sky of its own; the generator's horizon band meets it.
    if (courses.courseNumber >= 1 && courses.courseNumber <= 5) skyArgb = kCourseSkyArgb[courses.courseNumber - 1];
    LoadCourseMesh(kTrackSlot, courses.trackModelFile);
    LoadCourseMesh(kScenerySlot, courses.sceneryModelFile);
}

void RaceCourse::Show() {
    track.Create(kTrackSlot, 0.0f, 0.0f, 0.0f, nullptr);
    scenery.Create(kScenerySlot, 0.0f, 0.0f, 0.0f, nullptr);
    SetCameraPosition(0.0f, 1.0f, 0.0f);
    SetBackgroundColor(skyArgb);
    RenderScene();
}

// The objects are hidden before their slots are emptied, and still exist until Release; RunRace
// destroys the car between the two calls.
void RaceCourse::Unload() {
    track.Hide();
    scenery.Hide();
    LoadMesh(kTrackSlot, "", 1.0f, kRenderEmptySlot, 1);
    LoadMesh(kScenerySlot, "", 1.0f, kRenderEmptySlot, 1);
    UnloadTextures();
}

void RaceCourse::Release() {
    track.Release();
    scenery.Release();
}
