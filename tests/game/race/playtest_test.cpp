// playtest_test.cpp - playtest's race options end to end: a race driven by a
// script is recorded and traced, the record is played back with --replay, and
// the two traces agree line for line.
#include "playtest_fixture.h"
#include "game/data_files.h"

namespace {

using RacePlaytest = racefix::FlatCoursePlaytest;

TEST_F(RacePlaytest, RecordedRaceReplaysToTheSameTrace) {
    // Pass p releases game frame p + 2 (the first two frames need no release), and
    // a race's end tests follow its wait: throttle and right from the first race
    // frame (game frame 30), "A" ends the race after 60 steps.
    std::ofstream("script.txt") << "28 +SPACE\n28 +RIGHT\n88 +A\n";
    ASSERT_EQ(Run(dir, "--frames 400 --race 2,2 --script script.txt --record rec.txt --trace one.txt"), 0);
    const std::vector<std::string> recorded = Lines("one.txt");
    EXPECT_EQ(recorded.size(), 19u + 29u + 60u + 19u);
    const std::string record = ReadFile("rec.txt");
    EXPECT_EQ(record.substr(0, 4), "2\n2\n");
    EXPECT_EQ(record.substr(4 + 48 * 3 - 3, 6), "  \nur\n");
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 2 + 19 + 29 + 60 + 19 - 1);

    ASSERT_EQ(Run(dir, "--frames 400 --replay rec.txt --trace two.txt"), 0);
    const std::vector<std::string> played = Lines("two.txt");
    // The play-back runs the recorded run-out as race steps, then its own run-out.
    ASSERT_EQ(played.size(), recorded.size() + 19);
    for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(played[i], recorded[i]) << "step " << i + 1;
}

TEST_F(RacePlaytest, BadOptionsAreRefused) {
    EXPECT_EQ(Run(dir, "--frames 10 --race 2"), 2);
    EXPECT_EQ(Run(dir, "--frames 10 --race a,b"), 2);
    EXPECT_EQ(Run(dir, "--frames 10 --record x.txt"), 2);
    EXPECT_EQ(Run(dir, "--frames 10 --race 1,1 --replay x.txt"), 2);
    EXPECT_EQ(Run(dir, "--frames 10 --replay x.txt --laps 0"), 2);
}

}  // namespace
