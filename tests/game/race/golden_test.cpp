// golden_test.cpp - the golden replays of tests/data/replays: each committed
// race is played back through the replay race on the generated game data, and
// the SHA-256 of its step trace must be the one its manifest keeps (a two-car
// record through the two-player replay, both cars' steps in turn). The files are
// never recorded again, so any change to the driving model, the frame maths or
// the course meshes that moves a car by one bit shows here.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "game/race/flying_car.h"
#include "game/race/race_one_player.h"
#include "game/race/race_record.h"
#include "game/race/race_two_player.h"
#include "game/race/step_trace.h"
#include "support/golden_replays.h"
#include "support/race_fixture.h"
#include "support/sha256.h"

namespace {

using golden::kReplayDir;
using golden::ReadManifest;
using Golden = golden::Replay;

class GoldenReplay : public racefix::RaceTest, public ::testing::WithParamInterface<Golden> {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // The race loads the courses and cars from its working folder.
        ASSERT_EQ(chdir(KORRIN_BIN_DIR), 0);
        FlyingCar::SetStepObserver(
            [](const FlyingCar& car, void* context) {
                *static_cast<std::string*>(context) += FormatStepTrace(car) + "\n";
            },
            &trace);
    }
    void TearDown() override {
        FlyingCar::SetStepObserver(nullptr, nullptr);
        RaceTest::TearDown();
    }
    std::string trace;
};

TEST_P(GoldenReplay, PlaysBackToItsTrace) {
    const Golden g = GetParam();
    const std::string path = kReplayDir + "/" + g.file;
    const int laps = g.laps;
    if (LoadRaceRecord(path).layout == RecordLayout::TwoCar) {
        bool played = false;
        RunOnGameThread([&] { played = RunTwoPlayerReplay("", path); });
        ASSERT_TRUE(played) << g.file;
    } else {
        RunOnGameThread([&] { RunReplayRace("", 0, 0, laps, kReplayPlayBack, path); });
    }
    const size_t steps = static_cast<size_t>(std::count(trace.begin(), trace.end(), '\n'));
    const size_t lastStart = trace.rfind('\n', trace.size() >= 2 ? trace.size() - 2 : 0);
    EXPECT_EQ(testsha::Sha256Hex(trace), g.sha256)
        << g.file << ": " << steps << " steps, the last "
        << trace.substr(lastStart == std::string::npos ? 0 : lastStart + 1);
}

std::string ParamName(const ::testing::TestParamInfo<Golden>& info) {
    std::string name;
    for (char c : info.param.file)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, GoldenReplay, ::testing::ValuesIn(ReadManifest()), ParamName);

// Every replay of the folder has its hash, and every hash its replay.
TEST(GoldenReplays, ManifestCoversTheFolder) {
    std::set<std::string> listed, present;
    for (const Golden& g : ReadManifest()) {
        EXPECT_TRUE(listed.insert(g.file).second) << g.file << " is listed twice";
        EXPECT_EQ(g.sha256.size(), 64u) << g.file;
        EXPECT_GE(g.laps, 1) << g.file;
    }
    DIR* d = opendir(kReplayDir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "manifest.txt" && name.size() > 4 && name.substr(name.size() - 4) == ".txt") present.insert(name);
    }
    closedir(d);
    EXPECT_FALSE(present.empty());
    EXPECT_EQ(listed, present);
}

}  // namespace
