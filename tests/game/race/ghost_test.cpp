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
