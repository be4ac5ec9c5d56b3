// race2_playtest_test.cpp - the two-player race in the whole program under
// playtest: --race2 runs one race and the program ends after it; bad values and
// combinations are refused; and "Sumple VS" chosen through the menus with both
// players' keys runs the race on the real game data to its result.
#include <cstdio>

#include "support/flow_fixture.h"
#include "playtest_fixture.h"
#include "race2_fixture.h"
#include "support/time_scale.h"
#include "game/data_files.h"

namespace {

class Race2Playtest : public racefix::PlaytestTest {
protected:
    // Course 2 a flat square of 15 units, cars 1 and 2 boxes.
    static void WriteCourse2WithCars1And2() {
        race2fix::WriteColouredMesh(kCourseTrackModels[1], racefix::Rectangle(-7.5f, -7.5f, 7.5f, 7.5f), 0.2f, 0.4f,
                                    0.2f);
        racefix::WriteXMesh(kCourseSceneryModels[1], racefix::CarBox());
        racefix::WriteXMesh(kCarModels[0], racefix::CarBox());
        racefix::WriteXMesh(kCarModels[1], racefix::CarBox());
    }
};

TEST_F(Race2Playtest, Race2RunsOneRaceAndTheProgramEndsAfterIt) {
    WriteCourse2WithCars1And2();
    // Pass p releases game frame p + 2; race frame k is game frame 29 + k. Both
    // drive from the first race frame; "A" read after race frame 40 ends the race.
    std::ofstream("script.txt") << "28 +SPACE\n28 +Z\n28 +1\n68 +A\n";
    ASSERT_EQ(Run(dir, "--frames 400 --race2 2,1,2 --script script.txt --trace steps.txt --flow-trace flow.txt"),
              0);
    // 127 passes: the race's frames, then the close. Under a slow build (CI's
    // ThreadSanitizer run) the game thread's teardown may outlast a few more of
    // the close's passes; the game's own frames are checked exactly below.
    const std::string log = ReadFile("log.txt");
    const size_t at = log.find("ended by itself after ");
    ASSERT_NE(at, std::string::npos) << log;
    int passes = 0, of = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "ended by itself after %d of %d", &passes, &of), 2) << log;
    EXPECT_EQ(of, 400);
    if (TestTimeScale() > 1) {
        EXPECT_GE(passes, 127) << log;
        EXPECT_LE(passes, 140) << log;
    } else {
        EXPECT_EQ(passes, 127) << log;
    }
    // After the countdown's 29 frames and 40 race frames; then 59 result frames.
    EXPECT_EQ(ReadFile("flow.txt"), "69 race-two-player-result 0\n");

    // Both cars step in turn: player 1's, then player 2's.
    const std::vector<std::string> steps = Lines("steps.txt");
    ASSERT_EQ(steps.size(), 2u * (19 + 29 + 40 + 59));
    auto field = [](const std::string& line, int n) {
        std::istringstream in(line);
        std::string f;
        for (int i = 0; i <= n; ++i) in >> f;
        return std::atof(f.c_str());
    };
    const size_t lastRaceStep = 2 * (19 + 29 + 40) - 2;
    const std::string& one = steps[lastRaceStep];
    const std::string& two = steps[lastRaceStep + 1];
    EXPECT_EQ(field(one, 0), 19 + 29 + 40);
    EXPECT_EQ(field(two, 0), 19 + 29 + 40);
    EXPECT_GT(field(one, 4), 50);    // player 1 drives straight on
    EXPECT_NEAR(field(one, 1), 0.0, 0.02);
    EXPECT_GT(field(two, 4), 50);    // player 2 drives and turns left
    EXPECT_LT(field(two, 1), 0.9);
}

// The one-keyboard race recorded with --record plays back with --replay2 as the
// very same race, step for step, and the record holds both cars' inputs.
TEST_F(Race2Playtest, RecordOfTheOneKeyboardRacePlaysBackAsTheSameRace) {
    WriteCourse2WithCars1And2();
    // Player 2 swerves left into player 1's car, then both drive on; "A" ends it.
    std::ofstream("script.txt") << "28 +SPACE\n28 +Z\n28 +1\n34 -1\n40 +RIGHT\n44 -RIGHT\n48 +X\n90 +A\n";
    ASSERT_EQ(Run(dir, "--frames 400 --race2 2,1,2 --script script.txt --trace raced.txt --record two.txt"), 0)
        << ReadFile("err.txt") << ReadFile("log.txt");
    const std::vector<std::string> record = Lines("two.txt");
    ASSERT_GT(record.size(), 3u + 19 + 29 + 40);
    EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 3), (std::vector<std::string>{"2", "1", "2"}));
    // Race step k reads the keys of pass 28 + k: car 1's two characters, then car 2's.
    const size_t race = 3 + 19 + 29;
    EXPECT_EQ(record[race - 1], "    ");
    EXPECT_EQ(record[race + 0], "u ul");   // both on the throttle, player 2 steering left
    EXPECT_EQ(record[race + 12], "uru ");  // player 1 steering right
    EXPECT_EQ(record[race + 20], "u * ");  // player 2 brakes too
    // "A" is no input of a car; the played-back race ends when the records do.
    ASSERT_EQ(Run(dir, "--frames 600 --replay2 two.txt --trace played.txt"), 0) << ReadFile("err.txt");
    const std::vector<std::string> raced = Lines("raced.txt"), played = Lines("played.txt");
    ASSERT_GE(played.size(), raced.size() - 2 * 59);
    for (size_t i = 0; i + 2 * 59 < raced.size(); ++i) ASSERT_EQ(raced[i], played[i]) << i;
}

TEST_F(Race2Playtest, BadValuesAndCombinationsAreRefused) {
    const char* refused[] = {
        "--race2 1,2",
        "--race2 1,2,",
        "--race2 a,b,c",
        "--race2 1,2,3,4",
        "--race2 1,2,3 --race 1,1",
        "--race 1,1 --race2 1,2,3",
        "--race2 1,2,3 --replay x.txt",
        "--race2 1,2,3 --net-host 42000 --record x.txt",
    };
    for (const char* arguments : refused) {
        EXPECT_EQ(Run(dir, std::string("--frames 10 ") + arguments), 2) << arguments;
        const std::string said = ReadFile("err.txt") + ReadFile("log.txt");
        EXPECT_NE(said.find("--race2"), std::string::npos) << arguments << ": " << said;
    }
}

TEST_F(Race2Playtest, SumpleVsThroughTheMenusRunsTheRaceToItsResult) {
    const std::string data = flowfix::MakeDataFolder({"zdemo.txt"});
    ASSERT_FALSE(data.empty());
    // A short attract demo, so that the run gets back to the title quickly.
    std::string demo = "1\n1\n";
    for (int i = 0; i < 60; ++i) demo += "u \n";
    flowfix::WriteFile(data + "/zdemo.txt", demo);
    // Title skipped, up to "Sumple VS", course 1; player 1 takes car 1 with space,
    // player 2 goes up twice from car 1 (to 11, then 10) with "2" and confirms
    // with "Z"; the music. Then both drive; player 2's car (ten points of
    // durability) turns left into the wall and is wrecked by its first contact.
    std::ofstream("script.txt") << "10 +SPACE\n11 -SPACE\n20 +UP\n21 -UP\n30 +SPACE\n31 -SPACE\n50 +SPACE\n"
                                   "51 -SPACE\n70 +SPACE\n71 -SPACE\n88 +2\n89 -2\n92 +2\n93 -2\n96 +Z\n97 -Z\n"
                                   "110 +SPACE\n111 -SPACE\n150 +SPACE\n150 +Z\n150 +RIGHT\n156 -RIGHT\n170 +1\n";
    const int rc = Run(data, "--frames 320 --script script.txt --flow-trace flow.txt");
    flowfix::RemoveFolder(data);
    ASSERT_EQ(rc, 0) << ReadFile("err.txt");
    const std::vector<std::string> flow = Lines("flow.txt");
    std::vector<std::string> events;
    int raceFrame = 0, resultFrame = 0;
    for (const std::string& line : flow) {
        std::istringstream in(line);
        int frame;
        std::string event, value;
        in >> frame >> event;
        std::getline(in, value);
        if (event.find("-shown") != std::string::npos) continue;
        // The music list starts at a piece chosen at random.
        events.push_back(event == "music" ? event : event + value);
        if (event == "race-two-player") raceFrame = frame;
        if (event == "race-two-player-result") resultFrame = frame;
    }
    const std::vector<std::string> expected = {"title 1",  "menu 4",  "course 1",
                                               "car1 1",   "car2 10", "music",
                                               "race-two-player course 1 car 1 car2 10",
                                               "race-two-player-result 1"};
    ASSERT_GE(events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + expected.size()), expected);
    // The countdown's 29 frames, then the race until the wreck.
    EXPECT_GT(resultFrame, raceFrame + 29 + 5);
}

}  // namespace
