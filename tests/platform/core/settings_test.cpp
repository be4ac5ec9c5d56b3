// The platform's settings: the environment on top of the file, the lines the
// platform does not know handed on, key names, and the per-user folders with
// their fallbacks. (The whole file's reader: tests/app/game_settings_test.cpp.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/vkeys.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

// The callback logs each line it is offered, and its verdict decides what follows: Taken ends the
// matter, while Refused and Unknown each add a problem. The platform's own keys are tried first,
// so fullscreen never shows up in seen.
TEST(SettingsReader, LinesThePlatformDoesNotKnowGoToTheOtherReader) {
    plat::Settings s = plat::DefaultSettings();
    std::vector<std::string> problems, seen;
    const plat::OtherSettings others = [&seen](const std::string& key, const std::string& value, std::string& expected) {
        seen.push_back(key + "=" + value);
        if (key == "taken") return plat::SettingLine::Taken;
        if (key == "refused") {
            // This text comes back in the parentheses of the problem message, so it has to read
            // well there.
            expected = "what it may be";
            return plat::SettingLine::Refused;
        }
        return plat::SettingLine::Unknown;
    };
    plat::ReadSettingsText("Taken = \"a b\"\nfullscreen = false\nrefused = x\nnothing = 1\n", s, problems, others);
    EXPECT_EQ(seen, (std::vector<std::string>{"taken=a b", "refused=x", "nothing=1"}));
    EXPECT_FALSE(s.fullscreen);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "line 3: bad value \"x\" for refused (what it may be), ignored");
    EXPECT_EQ(problems[1], "line 4: unknown setting \"nothing\", ignored");
    // With no other reader every such line is unknown.
    problems.clear();
    plat::ReadSettingsText("music_volume = 50\n", s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "line 1: unknown setting \"music_volume\", ignored");
}

TEST(SettingsEnvironment, OverridesTheFile) {
    plat::Settings s = plat::DefaultSettings();
    std::vector<std::string> problems;
    plat::ReadSettingsText("fullscreen = true\nscale = sharp\n", s, problems);
    {
        // This variable has the opposite sense to the setting: 1 turns fullscreen off, which is
        // why the file text above turns it on first.
        ScopedEnv windowed("KORRIN_WINDOWED", "1");
        ScopedEnv scale("KORRIN_SCALE", "nearest");
        ScopedEnv video("KORRIN_VIDEO", "modern");
        plat::ApplySettingsEnvironment(s);
    }
    // Checked after the block has closed: the overrides were stored in s and do not depend on the
    // variables staying set.
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.scale, "nearest");
    EXPECT_EQ(s.video, plat::VideoMode::Modern);
    {
        ScopedEnv badVideo("KORRIN_VIDEO", "fancy");  // ignored too
        plat::ApplySettingsEnvironment(s);
    }
    EXPECT_EQ(s.video, plat::VideoMode::Modern);
    ScopedEnv badScale("KORRIN_SCALE", "fuzzy");  // ignored, as a bad line would be
    plat::ApplySettingsEnvironment(s);
    EXPECT_EQ(s.scale, "nearest");
}

TEST(KeyNames, NameAndCodeGoBothWays) {
    // Letters and digits use their character code as key code, so 'B' and '1' go in as plain ints.
    // Each code must survive the trip to a name and back.
    for (int key : {vk::Space, vk::Left, int('B'), int('1'), vk::F1 + 7, 0x65})
        EXPECT_EQ(plat::VirtualKeyFromName(plat::KeyNameOfVirtualKey(key)), key) << key;
    EXPECT_EQ(plat::KeyNameOfVirtualKey(vk::Space), "Space");
    // Zero is the answer for a name that stands for no key.
    EXPECT_EQ(plat::VirtualKeyFromName(""), 0);
}

TEST(UserFolders, FollowTheXdgVariablesAndFallBackToHome) {
    ScopedEnv home("HOME", "/home/player");
    {
        // The trailing slash must not double up in the result: /xdg/data/ still gives
        // /xdg/data/korrin.
        ScopedEnv data("XDG_DATA_HOME", "/xdg/data/");
        ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnv state("XDG_STATE_HOME", "/xdg/state");
        EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::Data), "/xdg/data/korrin");
        EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::Config), "/xdg/config/korrin");
        EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::State), "/xdg/state/korrin");
    }
    // Unset, empty or relative: the defaults below the home folder.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "");
    ScopedEnv state("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::Data), "/home/player/.local/share/korrin");
    EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::Config), "/home/player/.config/korrin");
    EXPECT_EQ(plat::UserFolderPath(plat::UserFolder::State), "/home/player/.local/state/korrin");
}

// The tests here change the working folder, which belongs to the whole process, so the fixture
// notes it before each test and goes back afterwards.
class WritableFiles : public TempFolderTest {
protected:
    WritableFiles() : TempFolderTest("korrin-writable-") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        start = buf;
    }
    void TearDown() override {
        // A test may have left the folder at 0555, where a user other than root cannot delete
        // entries. The result is not checked, as the folder may not exist.
        chmod((dir + "/game").c_str(), 0755);
        // Step out of the temporary folder before the base class finishes with it.
        ASSERT_EQ(chdir(start.c_str()), 0);
        TempFolderTest::TearDown();
    }
    std::string start;
};

TEST_F(WritableFiles, StayInAWritableWorkingFolderAndMoveToAPrivateDataFolderOtherwise) {
    ScopedEnv data("XDG_DATA_HOME", (dir + "/share").c_str());
    mkdir((dir + "/game").c_str(), 0755);
    ASSERT_EQ(chdir((dir + "/game").c_str()), 0);
    EXPECT_TRUE(plat::FolderIsWritable("."));
    // In a writable folder the name comes back unchanged, relative to the working folder.
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), "zzz.txt");
    struct stat st;
    EXPECT_NE(stat((dir + "/share").c_str(), &st), 0);  // nothing made while not needed

    chmod((dir + "/game").c_str(), 0555);
    EXPECT_FALSE(plat::FolderIsWritable("."));  // by the permission bits, for root as well
    // Asking for the path also creates the missing folders, both share and korrin below it, as the
    // stat calls that follow confirm.
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), dir + "/share/korrin/zzz.txt");
    ASSERT_EQ(stat((dir + "/share/korrin").c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits. 0700 leaves
    // the folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir + "/share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Walks the order of choices with a read-only working folder: XDG_DATA_HOME, then .local/share
// below HOME, then an empty string.
TEST_F(WritableFiles, FallBackToTheDefaultDataFolderAndNeverToTheWorkingOne) {
    mkdir((dir + "/game").c_str(), 0755);
    ASSERT_EQ(chdir((dir + "/game").c_str()), 0);
    chmod((dir + "/game").c_str(), 0555);  // as an installed copy's data
    ScopedEnv home("HOME", (dir + "/home").c_str());
    {
        // /proc takes no new folders, for root either.
        ScopedEnv data("XDG_DATA_HOME", "/proc/korrin-none");
        // The XDG path is absolute and so well formed; it is passed over because its folder cannot
        // be made, unlike the relative one in UserFolders, which is rejected by its form.
        EXPECT_EQ(plat::WritableFilePath("zzz.txt"), dir + "/home/.local/share/korrin/zzz.txt");
    }
    ScopedEnv data("XDG_DATA_HOME", "/proc/korrin-none");
    ScopedEnv noHome("HOME", "/proc/korrin-none");
    // Callers have to take an empty result as having nowhere to write.
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), "") << "refused rather than among the game's data";
}

}  // namespace
