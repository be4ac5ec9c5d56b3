// ghost_test.cpp - the ghost of a one-player race, through playtest on the game's
// data: it drives beside the player from the best record without moving the
// player by a bit, is seen only when there is a record and it is on (setting,
// G key), falls back to the course's best with another car, and stays out of
// played-back races.
#include <string>

#include "game/race/record_list.h"
#include "game/race/time_attack.h"
#include "playtest_fixture.h"

namespace {

const std::string kBin = KORRIN_BIN_DIR;

class Ghost : public racefix::PlaytestTest {
protected:
    void SetUp() override {
        PlaytestTest::SetUp();
        if (IsSkipped()) return;
        // The attract demo (course 3, car 5) as the record to race.
        RecordList demo;
        demo.SetFileName(kBin + "/zdemo.txt");
        ASSERT_TRUE(demo.Load());
        ASSERT_EQ(chdir(kBin.c_str()), 0);  // the book proves it on the game's courses
        ASSERT_TRUE(RecordBook(dir + "/xdg/korrin/records").Offer(demo).newRace);
        ASSERT_EQ(std::system(("mkdir -p '" + dir + "/empty'").c_str()), 0);
    }
    // A race of `frames` passes with the records of `home`, its trace and the picture at pass 75.
    std::string Race(const std::string& home, const std::string& name, const std::string& arguments) {
        const std::string env = "XDG_DATA_HOME='" + dir + "/" + home + "' ";
        const std::string cmd = env + "'" + tool + "' --data '" + kBin + "' --log '" + dir + "/log.txt' --frames 90 " +
                                arguments + " --trace '" + dir + "/" + name + ".trace' --shot 75:'" + dir + "/" + name +
                                ".png' > /dev/null 2> '" + dir + "/err.txt'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << ReadFile(dir + "/err.txt");
        return ReadFile(dir + "/" + name + ".png");
    }
    std::string Trace(const std::string& name) { return ReadFile(dir + "/" + name + ".trace"); }
};

TEST_F(Ghost, DrivesBesideThePlayerWithoutMovingIt) {
    // The player waits at the line while the ghost drives off.
    const std::string with = Race("xdg", "with", "--race 3,5");
    const std::string off = Race("xdg", "off", "--race 3,5 --ghost off");
    const std::string none = Race("empty", "none", "--race 3,5");
    EXPECT_TRUE(with != off);
    EXPECT_TRUE(off != none);  // the record's best lap stands above the lap-time panel
    ASSERT_FALSE(Trace("with").empty());
    EXPECT_EQ(Trace("with"), Trace("off"));
    EXPECT_EQ(Trace("with"), Trace("none"));
    // Held for three frames, G hides it; the player's steps stay the same.
    std::ofstream(dir + "/g.txt") << "60 +G\n63 -G\n";
    const std::string hidden = Race("xdg", "hidden", "--race 3,5 --script '" + dir + "/g.txt'");
    EXPECT_TRUE(hidden == off);
    EXPECT_EQ(Trace("hidden"), Trace("off"));
}

TEST_F(Ghost, AnotherCarRacesTheCoursesBestAndNoneOnOtherCourses) {
    EXPECT_TRUE(Race("xdg", "car1", "--race 3,1") != Race("empty", "car1none", "--race 3,1"));
    EXPECT_EQ(Trace("car1"), Trace("car1none"));
    EXPECT_TRUE(Race("xdg", "course1", "--race 1,5") == Race("empty", "course1none", "--race 1,5"));
}

TEST_F(Ghost, NoGhostInAPlayedBackRace) {
    EXPECT_TRUE(Race("xdg", "replay", "--replay '" + kBin + "/zdemo.txt'") ==
                Race("empty", "replaynone", "--replay '" + kBin + "/zdemo.txt'"));
}

}  // namespace

namespace {

// The time attack end to end, as a player meets it: two scripted races on course
// 1 with car 1, the second faster. The script is an autopilot drive's race steps
// as keys (race step r reads the keys of pass r + start).
std::string ScriptOf(const std::vector<std::string>& replay, int start) {
    const char* keys[4] = {"SPACE", "B", "LEFT", "RIGHT"};
    bool down[4] = {false, false, false, false};
    std::string script;
    for (size_t i = 2 + 48; i < replay.size(); ++i) {
        const std::string line = (replay[i] + "  ").substr(0, 2);
        const bool want[4] = {line[0] == 'u' || line[0] == '*', line[0] == 'd' || line[0] == '*',
                              line[1] == 'l' || line[1] == '*', line[1] == 'r' || line[1] == '*'};
        for (int k = 0; k < 4; ++k) {
            if (want[k] == down[k]) continue;
            script += std::to_string(static_cast<int>(i - 50) + start) + (want[k] ? " +" : " -") + keys[k] + "\n";
            down[k] = want[k];
        }
    }
    return script;
}

TEST_F(Ghost, TwoRacesTheSecondFasterKeepTheFasterAsAProvenRecord) {
    const std::string tools = KORRIN_TOOLS_DIR;
    const std::string home = "XDG_DATA_HOME='" + dir + "/home' ";
    ASSERT_EQ(std::system(("'" + tools + "/autopilot' --data '" + kBin + "' --course 1 --car 1 --record '" + dir +
                           "/drive.txt' > /dev/null 2>&1")
                              .c_str()),
              0);
    RecordList drive;
    drive.SetFileName(dir + "/drive.txt");
    ASSERT_TRUE(drive.Load());
    // The same drive, one second later and on time.
    std::ofstream(dir + "/slow.txt") << ScriptOf(drive.lines, 48);
    std::ofstream(dir + "/fast.txt") << ScriptOf(drive.lines, 28);
    auto race = [&](const std::string& script, const std::string& more) {
        const std::string cmd = home + "'" + tool + "' --data '" + kBin + "' --log '" + dir + "/log.txt' --race 1,1 " +
                                "--script '" + dir + "/" + script + "' " + more + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    };
    auto records = [&]() {
        const std::string cmd = home + "'" + tools + "/korrin-replay' records --json --data '" + kBin + "' > '" + dir +
                                "/records.json' 2> /dev/null";
        std::system(cmd.c_str());
        return ReadFile(dir + "/records.json");
    };
    const std::string raceFile = dir + "/home/korrin/records/course1-car1-race.txt";
    ASSERT_EQ(race("slow.txt", "--frames 4300"), 0);
    RecordFile slow;
    std::string why;
    ASSERT_TRUE(ReadRecordFile(raceFile, slow, why)) << why;
    ASSERT_EQ(race("fast.txt", "--frames 4300 --shot 34:'" + dir + "/with.png'"), 0);
    RecordFile fast;
    ASSERT_TRUE(ReadRecordFile(raceFile, fast, why)) << why;
    EXPECT_LT(fast.claim.time, slow.claim.time);
    const std::string listed = records();
    EXPECT_NE(listed.find("\"file\":\"course1-car1-race.txt\",\"record\":true,\"course\":1,\"car\":1"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find("\"proven\":false"), std::string::npos) << listed;
    // The second race raced the first one's ghost.
    ASSERT_EQ(race("fast.txt", "--frames 40 --ghost off --shot 34:'" + dir + "/without.png'"), 0);
    EXPECT_TRUE(ReadFile(dir + "/with.png") != ReadFile(dir + "/without.png"));

    // One step line changed: listed as not proven, ignored by the game with a line
    // in its log, and left where it is.
    RecordList lines;
    lines.SetFileName(raceFile);
    ASSERT_TRUE(lines.Load());
    for (size_t i = lines.lines.size() / 2; i < lines.lines.size(); ++i)
        if (!lines.lines[i].empty() && lines.lines[i][0] == 'u') {
            lines.lines[i][0] = ' ';
            break;
        }
    ASSERT_TRUE(lines.Save());
    const std::string changed = ReadFile(raceFile);
    EXPECT_NE(records().find("\"proven\":false"), std::string::npos);
    ASSERT_EQ(race("fast.txt", "--frames 40"), 0);
    EXPECT_NE(ReadFile(dir + "/log.txt").find("course1-car1-race.txt]は再現できないため使いません"), std::string::npos);
    EXPECT_EQ(ReadFile(raceFile), changed);
}

}  // namespace
