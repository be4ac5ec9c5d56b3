// replay_verify_test.cpp - korrin-replay end to end: the attract demo's figures
// equal the car's own after a played-back replay race, the trace equals
// playtest's byte for byte, the exit status says which files finished and which
// could not be read, and the JSON is one well-escaped object per file.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "game/race/race_one_player.h"
#include "game/race/record_list.h"
#include "game/race/time_attack.h"
#include "support/race_fixture.h"
#include "support/golden_replays.h"
#include "replay_verify.h"
#include "game/race/race_two_player.h"
#include "support/sha256.h"

namespace {

const std::string kTools = KORRIN_TOOLS_DIR;
const std::string kBin = KORRIN_BIN_DIR;
const std::string kReplays = std::string(KORRIN_TEST_DATA_DIR) + "/replays";

class ReplayVerify : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        struct stat st;
        if (stat((kTools + "/korrin-replay").c_str(), &st) != 0) GTEST_SKIP() << "korrin-replay is not built";
    }
    // Runs korrin-replay's command (verify unless given) on the game data with
    // the arguments; stdout lands in out, stderr in err. Its exit status, or -1.
    int Run(const std::string& arguments, const std::string& command = "verify") {
        const std::string cmd = "'" + kTools + "/korrin-replay' " + command + " --data '" + kBin + "' " + arguments +
                                " > '" + dir + "/out.txt' 2> '" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        out = ReadFile(dir + "/out.txt");
        err = ReadFile(dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out, err;
};

// The value of a field of a one-line JSON object, as written (arrays whole).
std::string Field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + key.size();
    const size_t end = json[start] == '[' ? json.find(']', start) + 1 : json.find_first_of(",}", start);
    return json.substr(start, end - start);
}

// What the car of a played-back race holds after each step.
struct CarAfterStep {
    std::vector<float> lapTimes;
    int currentLap, lapCounter, durability;
};

TEST_F(ReplayVerify, DemoFiguresAreThoseOfThePlayedBackRace) {
    std::vector<CarAfterStep> steps;
    FlyingCar::SetStepObserver(
        [](const FlyingCar& car, void* context) {
            static_cast<std::vector<CarAfterStep>*>(context)->push_back(
                {car.lapTimes, car.currentLap, car.lapCounter, car.durability});
        },
        &steps);
    ASSERT_EQ(chdir(kBin.c_str()), 0);
    RunOnGameThread([] { RunReplayRace("", 0, 0, 3, kReplayPlayBack, "zdemo.txt"); });
    FlyingCar::SetStepObserver(nullptr, nullptr);
    ASSERT_GT(steps.size(), 19u + 29u + 19u);
    // The race proper ended at the step before the 19 of the run-out.
    const CarAfterStep& end = steps[steps.size() - 19 - 1];
    ASSERT_EQ(end.currentLap, 3);
    ASSERT_EQ(end.lapCounter, 4);
    int lap1Steps = 0;
    for (const CarAfterStep& s : steps) lap1Steps += s.currentLap == 1 ? 1 : 0;

    ASSERT_EQ(Run("--json '" + kBin + "/zdemo.txt'"), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(Field(out, "course"), "3");
    EXPECT_EQ(Field(out, "car"), "5");
    EXPECT_EQ(Field(out, "steps"), std::to_string(steps.size()));
    EXPECT_EQ(Field(out, "raceSteps"), std::to_string(steps.size() - 19 - 29 - 19));
    EXPECT_EQ(Field(out, "finished"), "true");
    EXPECT_EQ(Field(out, "lapsCompleted"), "3");
    const std::string laps = "[" + LapTimeText(end.lapTimes[1]) + "," + LapTimeText(end.lapTimes[2]) + "," +
                             LapTimeText(end.lapTimes[3]) + "]";
    EXPECT_EQ(Field(out, "lapTimes"), laps);
    int best = 1;
    for (int lap = 2; lap <= 3; ++lap)
        if (end.lapTimes[size_t(lap)] < end.lapTimes[size_t(best)]) best = lap;
    EXPECT_EQ(Field(out, "bestLap"), std::to_string(best));
    EXPECT_EQ(Field(out, "durability"), std::to_string(end.durability));
    char driven[32];
    std::snprintf(driven, sizeof driven, "%.5g", static_cast<double>(static_cast<float>((lap1Steps - 48) * 0.05)));
    EXPECT_EQ(Field(out, "lap1Driven"), driven);
    // Lap 1's figure counts the 48 settling and countdown steps, the driven one does not.
    EXPECT_NEAR(end.lapTimes[1] - std::atof(driven), 48 * 0.05, 0.01);

    // The same race for people, with the figures of the race display.
    ASSERT_EQ(Run("'" + kBin + "/zdemo.txt'"), 0) << err;
    EXPECT_NE(out.find("course 3, car 5 (デュロ), 3 laps"), std::string::npos) << out;
    EXPECT_NE(out.find("lap 2  " + LapTimeText(end.lapTimes[2]) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(driven " + std::string(driven) + ")"), std::string::npos) << out;
}

TEST_F(ReplayVerify, TraceIsPlaytestsByteForByte) {
    const std::string replayFile = kReplays + "/walls-course4-car03.txt";
    ASSERT_EQ(Run("--trace '" + dir + "/verify.trace' '" + replayFile + "'"), 1) << err;
    const std::string cmd = "'" + kTools + "/playtest' --data '" + kBin + "' --frames 1000 --log /dev/null --replay '" +
                            replayFile + "' --trace '" + dir + "/playtest.trace'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string verified = ReadFile(dir + "/verify.trace");
    EXPECT_GT(verified.size(), 0u);
    EXPECT_TRUE(verified == ReadFile(dir + "/playtest.trace"));
}

// A two-car record: both cars' figures as the split-screen replay leaves them,
// and its trace as playtest --replay2 writes it.
TEST_F(ReplayVerify, TwoCarRecordGivesBothCarsFiguresAndPlaytestsTrace) {
    const std::string record = kReplays + "/vs-contact-course1-car07-car09.txt";
    std::vector<CarAfterStep> steps[3];
    FlyingCar::SetStepObserver(
        [](const FlyingCar& car, void* context) {
            static_cast<std::vector<CarAfterStep>*>(context)[car.controller].push_back(
                {car.lapTimes, car.currentLap, car.lapCounter, car.durability});
        },
        steps);
    ASSERT_EQ(chdir(kBin.c_str()), 0);
    bool played = false;
    RunOnGameThread([&] { played = RunTwoPlayerReplay("", record); });
    FlyingCar::SetStepObserver(nullptr, nullptr);
    ASSERT_TRUE(played);
    ASSERT_EQ(steps[1].size(), steps[2].size());
    ASSERT_GT(steps[1].size(), 19u + 29u + 59u);
    // The race proper ended at the step before the 59 result steps.
    const CarAfterStep& one = steps[1][steps[1].size() - 59 - 1];
    const CarAfterStep& two = steps[2][steps[2].size() - 59 - 1];

    ASSERT_EQ(Run("--json --trace '" + dir + "/verify.trace' '" + record + "'"), 1) << err;  // no finish
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(Field(out, "layout"), "\"two-car\"");
    EXPECT_EQ(Field(out, "course"), "1");
    EXPECT_EQ(Field(out, "laps"), "2");
    EXPECT_EQ(Field(out, "steps"), std::to_string(2 * steps[1].size()));
    EXPECT_EQ(Field(out, "raceSteps"), std::to_string(steps[1].size() - 19 - 29 - 59));
    EXPECT_EQ(Field(out, "end"), "\"wrecked\"");
    EXPECT_EQ(Field(out, "winner"), "1");
    const size_t second = out.find("{\"car\":", out.find("{\"car\":") + 1);
    ASSERT_NE(second, std::string::npos) << out;
    const std::string car1 = out.substr(0, second), car2 = out.substr(second);
    EXPECT_EQ(Field(car1, "car"), "7");
    EXPECT_EQ(Field(car2, "car"), "9");
    EXPECT_EQ(Field(car1, "durability"), std::to_string(one.durability));
    EXPECT_EQ(Field(car2, "durability"), std::to_string(two.durability));
    EXPECT_EQ(Field(car1, "wrecked"), "false");
    EXPECT_EQ(Field(car2, "wrecked"), "true");
    EXPECT_EQ(Field(car1, "currentLap"), std::to_string(one.currentLap));
    EXPECT_EQ(Field(car2, "currentLapTime"), LapTimeText(two.lapTimes[size_t(two.currentLap)]));

    const std::string cmd = "'" + kTools + "/playtest' --data '" + kBin + "' --frames 5000 --log /dev/null --replay2 '" +
                            record + "' --trace '" + dir + "/playtest.trace'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string verified = ReadFile(dir + "/verify.trace");
    EXPECT_GT(verified.size(), 0u);
    EXPECT_TRUE(verified == ReadFile(dir + "/playtest.trace"));

    // For people: both cars' laps and finish (a networked race's record).
    ASSERT_EQ(Run("'" + kReplays + "/zzz_vs.txt'"), 0) << err;
    EXPECT_NE(out.find("two-car record, course 3, 2 laps"), std::string::npos) << out;
    EXPECT_NE(out.find("car 2 wins"), std::string::npos) << out;
    EXPECT_NE(out.find("car 1: car 6 ("), std::string::npos) << out;
    EXPECT_NE(out.find("car 2: car 5 (デュロ), 2 laps completed, finished"), std::string::npos) << out;
    EXPECT_NE(out.find("\n    lap 2  "), std::string::npos) << out;
    EXPECT_NE(out.find("    best lap "), std::string::npos) << out;
}

TEST_F(ReplayVerify, ExitStatusTellsFinishedUnfinishedAndUnreadable) {
    std::ofstream(dir + "/noise.txt") << "\x01\xff garbage\n";
    std::ofstream(dir + "/bad-two.txt") << "1\n7\n9\n    \nu ul\nu  x\n";
    struct Case {
        std::string arguments;
        int status;
        std::string inErr;  // a message expected on standard error
    };
    const std::string walls = "'" + kReplays + "/walls-course4-car03.txt'";
    const std::string demo = "'" + kReplays + "/zdemo.txt'", course1 = "'" + kReplays + "/course1-car07.txt'";
    const std::vector<Case> cases = {
        {demo + " " + course1, 0, ""},
        {demo + " " + walls, 1, ""},                                   // wrecked
        {"--laps 99 '" + kReplays + "/replay99-course1-car09.txt'", 1, ""},  // records end before 99 laps
        // Neither layout, or a two-car record with a line that is no step: refused with why.
        {"'" + dir + "/noise.txt'", 2, "noise.txt: cannot verify: neither a one-car record"},
        {"'" + dir + "/bad-two.txt'", 2, "bad-two.txt: cannot verify: line 6: \"u  x\" is no step of two cars"},
        {"'" + kReplays + "/zzz_vs.txt'", 0, ""},  // car 2 finished
        {"'" + kReplays + "/vs-wreck-course4-car08-car03.txt'", 1, ""},  // ended by a wreck
        {demo + " '" + dir + "/missing.txt' " + walls, 2, "missing.txt: cannot verify: No such file"},
        {"'" + dir + "'", 2, "cannot verify: not a regular file"},
        {"", 2, "no replay file given"},
        {"--laps 0 " + demo, 2, "--laps"},
        {"--trace x " + demo + " " + course1, 2, "--trace takes one replay file"},
        {"--speed " + demo, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.status) << c.arguments << "\n" << err;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << c.arguments << "\n" << err;
    }
    // An unreadable file does not stop the others.
    Run(demo + " '" + dir + "/missing.txt' " + walls);
    EXPECT_NE(out.find("zdemo.txt: course 3"), std::string::npos) << out;
    EXPECT_NE(out.find("walls-course4-car03.txt: course 4"), std::string::npos) << out;
    EXPECT_NE(out.find("wrecked"), std::string::npos) << out;
}

TEST_F(ReplayVerify, JsonIsOneEscapedObjectPerFile) {
    // A file name with a quote, a backslash, a line break and a byte that is not UTF-8.
    const std::string odd = dir + "/a\"b\\c\nd\xff.txt";
    ASSERT_EQ(std::system(("cp '" + kReplays + "/walls-course4-car03.txt' '" + odd + "'").c_str()), 0);
    ASSERT_EQ(Run("--json '" + odd + "' '" + dir + "/missing.txt'"), 2);
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    const std::string first = out.substr(0, out.find('\n'));
    const std::string second = out.substr(out.find('\n') + 1);
    EXPECT_NE(first.find("a\\\"b\\\\c\\u000ad\\ufffd.txt\""), std::string::npos) << first;
    EXPECT_EQ(Field(first, "end"), "\"wrecked\"");
    EXPECT_EQ(Field(first, "lapTimes"), "[]");
    EXPECT_EQ(Field(first, "bestLap"), "null");
    EXPECT_EQ(Field(first, "carName"), "\"ラリーカー\"");
    EXPECT_EQ(Field(second, "error"), "\"No such file or directory\"");
}

// The time-attack records: listed with their proof, a changed step line shown as
// not proven, and a record file verified as its replay is.
TEST_F(ReplayVerify, RecordsAreListedWithTheirProof) {
    const std::string folder = dir + "/records";
    {
        RecordList demo;
        demo.SetFileName(kReplays + "/zdemo.txt");
        ASSERT_TRUE(demo.Load());
        ASSERT_EQ(chdir(kBin.c_str()), 0);
        ASSERT_TRUE(RecordBook(folder).Offer(demo).newRace);
    }
    std::ofstream(folder + "/notes.txt") << "not a record\n";
    auto records = [&](const std::string& arguments) { return Run(arguments, "records"); };
    ASSERT_EQ(records("--json '" + folder + "'"), 1) << err;  // notes.txt is no record
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = out.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(out.substr(at, next - at));
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(Field(lines[0], "file"), "\"course3-car5-lap.txt\"");
    EXPECT_EQ(Field(lines[0], "kind"), "\"lap\"");
    EXPECT_EQ(Field(lines[0], "lap"), "2");
    EXPECT_EQ(Field(lines[0], "proven"), "true");
    EXPECT_EQ(Field(lines[1], "file"), "\"course3-car5-race.txt\"");
    EXPECT_EQ(Field(lines[1], "course"), "3");
    EXPECT_EQ(Field(lines[1], "car"), "5");
    EXPECT_EQ(Field(lines[1], "proven"), "true");
    EXPECT_EQ(Field(lines[2], "record"), "false");
    std::remove((folder + "/notes.txt").c_str());
    EXPECT_EQ(records("'" + folder + "'"), 0) << err;
    EXPECT_NE(out.find("course3-car5-race.txt: course 3, car 5 (デュロ), race "), std::string::npos) << out;

    // One step line changed: the record no longer proves, and says why.
    const std::string race = folder + "/course3-car5-race.txt";
    std::string text = ReadFile(race);
    const size_t step = text.find("\nu", text.size() / 2);
    ASSERT_NE(step, std::string::npos);
    text[step + 1] = ' ';
    std::ofstream(race, std::ios::binary) << text;
    EXPECT_EQ(records("--json '" + folder + "'"), 1) << err;
    EXPECT_NE(out.find("\"file\":\"course3-car5-race.txt\",\"record\":true"), std::string::npos) << out;
    const std::string raceLine = out.substr(out.find("course3-car5-race.txt") - 9);
    EXPECT_EQ(Field(raceLine, "proven"), "false");
    EXPECT_NE(Field(raceLine, "whyNotProven"), "<missing>");
    EXPECT_EQ(ReadFile(race), text);

    // verify takes a record file as it takes a replay.
    EXPECT_EQ(Run("--json '" + folder + "/course3-car5-lap.txt'"), 0) << err;
    EXPECT_EQ(Field(out, "course"), "3");
    EXPECT_EQ(Field(out, "finished"), "true");
    EXPECT_EQ(Field(out, "record"), "\"lap\"");
    EXPECT_EQ(Field(out, "proven"), "true");
    EXPECT_EQ(Run("--json '" + race + "'"), 1) << err;
    EXPECT_EQ(Field(out, "proven"), "false");

    // No folder given and none there yet: nothing to list. A folder named that is not there: an error.
    EXPECT_EQ(records(""), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(records("'" + dir + "/none'"), 2);
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
}

// One verifier for every golden replay, twice over: the meshes loaded for one file
// serve the next, and each file still drives its own trace, the one its manifest keeps.
TEST(ReplayVerifier, SharedMeshesDriveEveryFileAsItsOwnRace) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    {
        replay::Verifier verifier;
        std::string error;
        ASSERT_TRUE(verifier.Start(kBin, error)) << error;
        const std::vector<golden::Replay> replays = golden::ReadManifest();
        ASSERT_FALSE(replays.empty());
        for (int round = 0; round < 2; ++round) {
            for (const golden::Replay& g : replays) {
                std::FILE* trace = std::tmpfile();
                ASSERT_NE(trace, nullptr);
                const replay::Verdict v = verifier.Verify(golden::kReplayDir + "/" + g.file, g.laps, trace);
                EXPECT_TRUE(v.readable) << g.file << ": " << v.error;
                std::string text(static_cast<size_t>(std::ftell(trace)), '\0');
                std::rewind(trace);
                EXPECT_EQ(std::fread(text.data(), 1, text.size(), trace), text.size());
                std::fclose(trace);
                EXPECT_EQ(testsha::Sha256Hex(text), g.sha256) << g.file << " in round " << round + 1;
                EXPECT_EQ(static_cast<size_t>(v.steps), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
            }
        }
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(ReplayJson, StringsAreEscapedAndKeptValidUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("\t\n\x1f\x7f", 4), "\"\\u0009\\u000a\\u001f\\u007f\""},
        {"デュロ", "\"デュロ\""},
        {"\xf0\x9f\x9a\x97", "\"\xf0\x9f\x9a\x97\""},      // a whole four-byte character
        {"\xc3", "\"\\ufffd\""},                            // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                 // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},      // a surrogate
        {"a\x80z", "\"a\\ufffdz\""},                        // a lone continuation byte
        {std::string("\0x", 2), "\"\\u0000x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(replay::JsonString(c.in), c.out) << c.in;
}

}  // namespace
