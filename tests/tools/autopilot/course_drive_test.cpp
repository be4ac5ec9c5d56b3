// course_drive_test.cpp - the courses are drivable with the race's own driving
// model: the autopilot takes cars 1, 5 and 9 three laps round every course
// without a wreck, the fastest car has to brake for the corners, and the attract demo it records plays back through the
// replay race on exactly the same line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "autopilot.h"
#include "centerline.h"
#include "course_mesh.h"
#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_one_player.h"
#include "support/race_fixture.h"
#include "scene/object3d.h"
#include "display/display.h"
#include "scene/scene3d.h"

namespace {

class CourseDrive : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // The courses, generated into the test's data folder; cars are boxes.
        ASSERT_TRUE(course::WriteCourseTextures(dir));
        for (const course::CourseDef& def : course::Courses())
            ASSERT_TRUE(course::WriteCourse(def, course::BuildCenterLine(def), dir, nullptr));
        ASSERT_TRUE(autopilot::PrepareFolder(dir + "/cars", dir));
        CarCatalogueFiles();
    }
    void CarCatalogueFiles() {
        // PrepareFolder made box cars in cars/; the race loads them from here.
        std::string cmd = "cp -n '" + dir + "/cars/'CarModel_* '" + dir + "/'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // A course's driving surface at the race's scale, in mesh slot 1, as `track`.
    static void LoadTrack(int courseNumber, Object3D& track) {
        CourseCatalogue courses;
        courses.SelectCourse(courseNumber);
        ASSERT_EQ(LoadMesh(1, courses.trackModelFile.c_str(), 40.0f, kRenderUnlitFlat, 1), 1);
        ASSERT_EQ(track.Create(1, 0, 0, 0, nullptr), 1);
    }
    static void UnloadTrack(Object3D& track) {
        track.Hide();
        track.Release();
        LoadMesh(1, "", 1.0f, kRenderEmptySlot, 1);
    }
    // Car 1's handling for a car made here.
    static void GiveCarOne(FlyingCar& car) {
        CarCatalogue cars;
        int one = 1;
        cars.SelectCar(one);
        cars.CopyParametersTo(car);
    }
};

TEST_F(CourseDrive, CarsOneFiveAndNineFinishThreeLapsOfEveryCourse) {
    for (int courseNumber = 1; courseNumber <= 5; ++courseNumber)
        for (int car : {1, 5, 9}) {
            autopilot::DriveResult r = autopilot::Drive(courseNumber, car, 3);
            std::printf("course %d car %d: laps", courseNumber, car);
            for (float t : r.lapTimes) std::printf(" %.2f", t);
            std::printf("  durability %d, wall contacts %d\n", r.durability, r.wallContacts);
            EXPECT_TRUE(r.finished) << "course " << courseNumber << " car " << car;
            EXPECT_FALSE(r.wrecked) << "course " << courseNumber << " car " << car;
            EXPECT_GT(r.durability, 0) << "course " << courseNumber << " car " << car;
            ASSERT_EQ(r.lapTimes.size(), 3u);
            for (float t : r.lapTimes) {
                EXPECT_GT(t, 20.0f);
                EXPECT_LT(t, 95.0f);
            }
        }
}

// The corners must ask for the brake: the fastest car cannot take a lap flat out,
// while a slow, nimble one can (the braking steps and the share of steps near
// top speed are what the autopilot prints for every drive).
TEST_F(CourseDrive, FastestCarBrakesForTheCornersAndSlowNimbleCarTakesThemFlat) {
    for (int courseNumber = 1; courseNumber <= 5; ++courseNumber) {
        SCOPED_TRACE("course " + std::to_string(courseNumber));
        autopilot::DriveResult fast = autopilot::Drive(courseNumber, 11, 3);
        ASSERT_TRUE(fast.finished);
        EXPECT_EQ(fast.wallContacts, 0);
        EXPECT_GE(fast.brakeSteps * 100, fast.raceSteps * 3) << fast.brakeSteps << " of " << fast.raceSteps;
        EXPECT_LT(fast.fastSteps * 100, fast.raceSteps * 80) << fast.fastSteps << " of " << fast.raceSteps;
        autopilot::DriveResult nimble = autopilot::Drive(courseNumber, 2, 3);
        ASSERT_TRUE(nimble.finished);
        EXPECT_EQ(nimble.brakeSteps, 0);
        EXPECT_GT(nimble.fastSteps * 100, nimble.raceSteps * 90) << nimble.fastSteps << " of " << nimble.raceSteps;
    }
}

// The car is created 0.6 above the start; the 19 silent steps must land it on the
// road, where the front and side probes hold it within a fraction of a degree of level.
TEST_F(CourseDrive, CarSettlesLevelOnTheStartOfEveryCourse) {
    for (int courseNumber = 1; courseNumber <= 5; ++courseNumber) {
        Object3D track;
        ASSERT_NO_FATAL_FAILURE(LoadTrack(courseNumber, track));
        {
            FlyingCar car(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, kCarModels[0], 0);
            GiveCarOne(car);
            for (int i = 0; i < 19; ++i) car.CoastStep(track);
            for (int i = 0; i < 40; ++i) {
                car.CoastStep(track);
                Vec3 dir, up;
                car.body.GetOrientation(&dir, &up);
                const Vec3 p = car.body.GetPosition();
                EXPECT_NEAR(p.y, 0.0f, 0.01f) << "course " << courseNumber;
                EXPECT_NEAR(p.z, 3.0f, 0.01f) << "course " << courseNumber;
                EXPECT_LT(std::fabs(dir.y), std::sin(1.0f * 3.14159265f / 180)) << "course " << courseNumber;
                EXPECT_LT(std::fabs(up.x), std::sin(1.0f * 3.14159265f / 180)) << "course " << courseNumber;
            }
            EXPECT_EQ(car.durability, 500);
            car.RemoveFromScene();
        }
        UnloadTrack(track);
    }
}

// The lap line counts a crossing of the truncated -4..4 in x and y, that is
// -5 < x < 5: the road at the line must lie within it (10 wide, centred on the
// origin, level), so that crossing it forward anywhere from kerb to kerb counts
// a lap on every course. Only the surface's very edge, x = +-5, is outside.
TEST_F(CourseDrive, LapLineCountsACrossingAnywhereOnTheRoad) {
    for (int courseNumber = 1; courseNumber <= 5; ++courseNumber) {
        SCOPED_TRACE("course " + std::to_string(courseNumber));
        Object3D track;
        ASSERT_NO_FATAL_FAILURE(LoadTrack(courseNumber, track));
        float leftmost = 0, rightmost = 0;
        for (int i = -140; i <= 140; ++i) {
            const float x = i * 0.05f;
            // Where the car would stand just short of the line, if there is road.
            Ray down{Vec3{0, -1, 0}, Vec3{x, 3.0f, -0.05f}};
            Vec3 hit;
            if (!track.RayPick(&down, &hit)) continue;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
            if (std::fabs(x) >= 5.0f) continue;
            FlyingCar car(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, kCarModels[0], 0);
            GiveCarOne(car);
            car.body.SetPosition(hit.x, hit.y, hit.z);
            car.speed = 100;
            car.velocity = {0.0f, 0.0f, 0.2f};
            car.StepMotion(track);
            EXPECT_EQ(car.lapCounter, 2) << "x " << x << " y " << hit.y;
            car.RemoveFromScene();
        }
        // The road at the line is 10 wide, centred on the origin: no road past the span.
        EXPECT_LE(leftmost, -4.9f);
        EXPECT_GE(rightmost, 4.9f);
        EXPECT_GE(leftmost, -5.0f);
        EXPECT_LE(rightmost, 5.0f);
        UnloadTrack(track);
    }
}

// View 4 sits at the car's origin, in the plane of the road it rests on: the road
// ahead must still fill the lower half of the picture (grey asphalt, white lines),
// not the grass under it, on every course.
TEST_F(CourseDrive, DriversViewShowsTheRoadInItsLowerHalf) {
    CourseCatalogue courses;
    for (int courseNumber = 1; courseNumber <= 5; ++courseNumber) {
        SCOPED_TRACE("course " + std::to_string(courseNumber));
        int n = courseNumber;
        courses.SelectCourse(n);
        RaceCourse course;
        course.LoadMeshes(courses);
        course.Show();
        {
            FlyingCar car(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, kCarModels[0], 0);
            CarCatalogue cars;
            int one = 1;
            cars.SelectCar(one);
            cars.CopyParametersTo(car);
            for (int i = 0; i < 19 + 29; ++i) car.CoastStep(course.track);
            car.viewMode = 4;
            for (int i = 0; i < 3; ++i) ChaseCamera(car);
            car.RemoveFromScene();
        }
        const plat::Surface& back = *display->BackSurface();
        int road = 0, all = 0;
        for (int y = 250; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) {
                const COLORREF c = back.PixelToColour(back.GetPixel(x, y));
                const int r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff;
                // Asphalt and lines are near grey in every course's light; grass is not.
                road += std::max({r, g, b}) - std::min({r, g, b}) < 40;
                ++all;
            }
        EXPECT_GT(road * 10, all * 8) << road << " of " << all << " pixels";
        course.Unload();
        course.Release();
    }
}

struct TraceSink {
    std::vector<Vec3> positions;
};
void Collect(const FlyingCar& car, void* ctx) {
    static_cast<TraceSink*>(ctx)->positions.push_back(car.body.GetPosition());
}

TEST_F(CourseDrive, RecordedDemoPlaysBackOnTheSameLine) {
    autopilot::DriveResult rec = autopilot::Drive(3, 5, 3);
    ASSERT_TRUE(rec.finished);
    // Two number lines, then 19 + 29 + race + 19 step lines.
    ASSERT_EQ(rec.replay.size(), size_t(2 + 19 + 29 + rec.raceSteps + 19));
    EXPECT_EQ(rec.replay[0], "3");
    EXPECT_EQ(rec.replay[1], "5");
    ASSERT_TRUE(autopilot::WriteReplay("zdemo.txt", rec.replay));

    TraceSink sink;
    FlyingCar::SetStepObserver(Collect, &sink);
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, kReplayPlayBack, "zdemo.txt"); });
    FlyingCar::SetStepObserver(nullptr, nullptr);

    ASSERT_EQ(sink.positions.size(), rec.trace.size());
    for (size_t i = 0; i < rec.trace.size(); ++i) {
        ASSERT_EQ(sink.positions[i].x, rec.trace[i].x) << "step " << i;
        ASSERT_EQ(sink.positions[i].y, rec.trace[i].y) << "step " << i;
        ASSERT_EQ(sink.positions[i].z, rec.trace[i].z) << "step " << i;
    }
}

}  // namespace
