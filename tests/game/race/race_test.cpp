// race_test.cpp - whole races on a fixture course under the lock-stepped
// game thread: phases and their step counts, the record file, playback that
// drives the same line bit for bit, the end conditions, quitting and teardown.
#include "game/data_files.h"
#include "game/race/flying_car.h"
#include "game/race/race_one_player.h"
#include "game/race/step_log.h"
#include "game/race/step_trace.h"
#include "platform/vkeys.h"
#include "support/race_fixture.h"

namespace {

class RaceRun : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // Course 1: a plane 600 x 600 after the scale of 40, and a little scenery.
        racefix::WriteXMesh(kCourseTrackModels[0], racefix::Rectangle(-7.5f, -7.5f, 7.5f, 7.5f));
        std::vector<racefix::Triangle> scenery = racefix::CarBox();
        for (auto& t : scenery)
            for (Vec3* v : {&t.a, &t.b, &t.c}) v->z += 3.0f;
        racefix::WriteXMesh(kCourseSceneryModels[0], scenery);
        racefix::WriteXMesh(kCarModels[0], racefix::CarBox());
        FlyingCar::SetStepObserver(
            [](const FlyingCar& car, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(FormatStepTrace(car));
            },
            &trace);
    }
    void TearDown() override {
        FlyingCar::SetStepObserver(nullptr, nullptr);
        plat::headless::ReleaseAllKeys();
        RaceTest::TearDown();
    }
    // The end tests of a race frame run after its wait, so a key set before frame
    // 29 + k + 1 ends the race after k race steps.
    // Keys held from the first race frame (frame 30) on: throttle and right, which
    // drives the car round in circles over the lap line.
    static void DriveCircles(uint64_t frame) {
        if (frame == 30) {
            plat::headless::SetKeyDown(vk::Space, true);
            plat::headless::SetKeyDown(vk::Right, true);
        }
    }
    std::vector<std::string> Lines(const std::string& name) {
        RecordList list;
        list.SetFileName(name);
        list.Load();
        return list.lines;
    }
    std::vector<std::string> trace;
};

// Field n (0-based) of a trace line, as an int.
int TraceField(const std::string& line, int n) {
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i <= n; ++i) in >> field;
    return std::atoi(field.c_str());
}

TEST_F(RaceRun, RecordedRaceIsPlayedBackBitForBit) {
    RunOnGameThread([] { RunReplayRace("", 1, 1, 3, kReplayRecord, "zzz.txt"); }, DriveCircles);
    const std::vector<std::string> recorded = trace;
    ASSERT_GT(recorded.size(), 19u + 29u + 19u);
    const size_t raceSteps = recorded.size() - 19 - 29 - 19;
    // The race ended because the car finished its three laps.
    const std::string& last = recorded[19 + 29 + raceSteps - 1];
    EXPECT_EQ(TraceField(last, 6), 4) << last;
    EXPECT_EQ(TraceField(last, 7), 3) << last;

    const std::vector<std::string> lines = Lines("zzz.txt");
    ASSERT_EQ(lines.size(), 2 + 19 + 29 + raceSteps + 19);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "1");
    for (size_t i = 2; i < 2 + 19 + 29; ++i) EXPECT_EQ(lines[i], "  ") << i;
    EXPECT_EQ(lines[2 + 19 + 29], "ur");
    EXPECT_EQ(lines.back(), "ur");  // the run-out keeps the last controls
    EXPECT_EQ(ReadFile("zzz.txt").back(), 'r');  // no line break after the last line

    plat::headless::ReleaseAllKeys();
    trace.clear();
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, kReplayPlayBack, "zzz.txt"); });
    ASSERT_EQ(trace.size(), recorded.size());
    for (size_t i = 0; i < trace.size(); ++i) ASSERT_EQ(trace[i], recorded[i]) << "step " << i + 1;
}

TEST_F(RaceRun, KeyAEndsTheRaceAndTheRunOutStillPlays) {
    RunOnGameThread([] { RunReplayRace("", 1, 1, 3, kReplayRecord, "zzz.txt"); },
                    [](uint64_t frame) {
                        DriveCircles(frame);
                        if (frame == 29 + 41) plat::headless::SetKeyDown('A', true);
                    });
    EXPECT_EQ(trace.size(), 19u + 29u + 40u + 19u);
    EXPECT_EQ(Lines("zzz.txt").size(), 2u + 19u + 29u + 40u + 19u);
}

TEST_F(RaceRun, QuitEndsEveryPhaseButTheSaveAndTeardownStillRun) {
    RunOnGameThread([] { RunReplayRace("", 1, 1, 3, kReplayRecord, "zzz.txt"); },
                    [](uint64_t frame) {
                        DriveCircles(frame);
                        if (frame == 29 + 10) quitRequested.store(true);
                    });
    // Nine race frames were driven; the race loop and the run-out then end at
    // their heads.
    EXPECT_EQ(trace.size(), 19u + 29u + 9u);
    EXPECT_EQ(Lines("zzz.txt").size(), 2u + 19u + 29u + 9u);
}

TEST_F(RaceRun, PlaybackEndsWhenTheRecordsRunOut) {
    RecordList list;
    list.SetFileName("short.txt");
    list.Append("1");
    list.Append("1");
    for (int i = 0; i < 48; ++i) list.Append("  ");
    for (int i = 0; i < 10; ++i) list.Append("u ");
    ASSERT_TRUE(list.Save());
    RunOnGameThread([] { RunReplayRace("", 0, 0, 99, kReplayPlayBack, "short.txt"); });
    ASSERT_EQ(trace.size(), 19u + 29u + 10u + 19u);
    // During the run-out the car keeps the throttle of the last line.
    EXPECT_GT(TraceField(trace.back(), 4), TraceField(trace[19 + 29 + 9], 4));
}

TEST_F(RaceRun, UnreadableReplayPicksTheLastCourseAndCarAndEndsAtOnce) {
    RunOnGameThread([] { RunReplayRace("", 1, 1, 3, kReplayPlayBack, "missing.txt"); });
    // Course 5 and car 11 have no files here: the car finds no track.
    ASSERT_EQ(trace.size(), 19u + 29u + 1u + 19u);
    EXPECT_LE(TraceField(trace.back(), 5), 0);  // car 11 (10 points) wrecked by its first contact
}

TEST_F(RaceRun, OnePlayerRaceWrapsTheCallersNumbers) {
    racefix::WriteXMesh(kCourseTrackModels[4], racefix::Rectangle(-7.5f, -7.5f, 7.5f, 7.5f));
    int course = 0, carNumber = 12;
    RunOnGameThread([&] { RunOnePlayerRace("", course, carNumber); },
                    [](uint64_t frame) {
                        if (frame == 29 + 6) plat::headless::SetKeyDown('A', true);
                    });
    EXPECT_EQ(course, 5);
    EXPECT_EQ(carNumber, 1);
    EXPECT_EQ(trace.size(), 19u + 29u + 5u + 19u);
}

TEST_F(RaceRun, SettlingAndCountdownDropTheCarOntoTheTrack) {
    int course = 1, carNumber = 1;
    RunOnGameThread([&] { RunOnePlayerRace("", course, carNumber); },
                    [](uint64_t frame) {
                        if (frame == 29 + 2) plat::headless::SetKeyDown('A', true);
                    });
    ASSERT_GE(trace.size(), 19u);
    // Step 19 (the last settling step) stands on the plane at the start, not moving.
    EXPECT_EQ(trace[18].substr(0, 3), "19 ");
    std::istringstream in(trace[18]);
    int step;
    double x, y, z;
    in >> step >> x >> y >> z;
    EXPECT_NEAR(x, 0.0, 0.01);
    EXPECT_NEAR(y, 0.0, 1e-4);
    EXPECT_NEAR(z, 3.0, 0.01);
}

// KORRIN_STEP_LOG's lines follow the driven car step by step (position, speed,
// durability, laps as the trace has them) and leave a played-back car out.
TEST_F(RaceRun, StepLogFollowsTheDrivenCarAndNotAPlayback) {
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    StartStepLog(log);
    RunOnGameThread([] { RunReplayRace("", 1, 1, 3, kReplayRecord, "zzz.txt"); }, DriveCircles);
    plat::headless::ReleaseAllKeys();
    const long afterDrive = std::ftell(log);
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, kReplayPlayBack, "zzz.txt"); });
    EXPECT_EQ(std::ftell(log), afterDrive);  // nothing of the playback

    // The playback drives the recorded line bit for bit: its trace is the drive's.
    FlyingCar::SetStepObserver(
        [](const FlyingCar& car, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(FormatStepTrace(car));
        },
        &trace);
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, kReplayPlayBack, "zzz.txt"); });
    std::rewind(log);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, log)) lines.emplace_back(buffer);
    std::fclose(log);
    ASSERT_EQ(lines.size(), trace.size());
    ASSERT_GT(lines.size(), 19u + 29u + 19u);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream logLine(lines[i]), traceLine(trace[i]);
        int step, speed, durability, lapCounter, currentLap, traceStep, traceSpeed, traceDurability, traceCounter,
            traceLap;
        int steer, player = -1;
        double x, y, z, dx, dy, dz, lapTime, accel, vx, vy, vz, tx, ty, tz;
        logLine >> step >> x >> y >> z >> dx >> dy >> dz >> speed >> durability >> lapCounter >> currentLap >>
            lapTime >> steer >> accel >> vx >> vy >> vz >> player;
        traceLine >> traceStep >> tx >> ty >> tz >> traceSpeed >> traceDurability >> traceCounter >> traceLap;
        ASSERT_FALSE(logLine.fail()) << lines[i];
        EXPECT_EQ(step, traceStep);
        EXPECT_NEAR(x, tx, 1e-4);
        EXPECT_NEAR(y, ty, 1e-4);
        EXPECT_NEAR(z, tz, 1e-4);
        EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1.0, 1e-3) << "a unit heading";
        EXPECT_EQ(speed, traceSpeed);
        EXPECT_EQ(durability, traceDurability);
        EXPECT_EQ(lapCounter, traceCounter);
        EXPECT_EQ(currentLap, traceLap);
        EXPECT_GE(lapTime, 0.0);
        EXPECT_EQ(player, 0);  // a one-player race
        // Car 1 steers within 2900 and accelerates within -5..5; it moves at most
        // 0.4 a step (its top speed of 200 x 0.002) plus its settling fall.
        EXPECT_LE(std::abs(steer), 2900);
        EXPECT_LE(std::fabs(accel), 5.0);
        EXPECT_LE(std::sqrt(vx * vx + vz * vz), 0.41) << lines[i];
        EXPECT_LE(std::fabs(vy), 0.5) << lines[i];
    }
}

}  // namespace
