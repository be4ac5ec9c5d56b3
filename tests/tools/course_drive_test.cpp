// course_drive_test.cpp - the courses are drivable with the race's own driving
// model: the autopilot takes cars 1, 5 and 9 three laps round every course
// without a wreck, and the attract demo it records plays back through the
// replay race on exactly the same line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "autopilot.h"
#include "centerline.h"
#include "course_mesh.h"
#include "game/race/flying_car.h"
#include "game/race/race_one_player.h"
#include "game/race_fixture.h"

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
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, 2, "zdemo.txt"); });
    FlyingCar::SetStepObserver(nullptr, nullptr);

    ASSERT_EQ(sink.positions.size(), rec.trace.size());
    for (size_t i = 0; i < rec.trace.size(); ++i) {
        ASSERT_EQ(sink.positions[i].x, rec.trace[i].x) << "step " << i;
        ASSERT_EQ(sink.positions[i].y, rec.trace[i].y) << "step " << i;
        ASSERT_EQ(sink.positions[i].z, rec.trace[i].z) << "step " << i;
    }
}

}  // namespace
