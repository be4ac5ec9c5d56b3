// The settings: the file reader over a table of good and bad lines, the
// environment on top of the file, the file found in the user's config folder, and
// the per-user folders with their fallbacks.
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
#include "support/temp_folder.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsDefaults, AreTheGamesOwnControls) {
    const plat::Settings s = plat::DefaultSettings();
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.musicVolume, 100);
    EXPECT_EQ(s.effectsVolume, 100);
    const plat::PlayerKeys& p1 = s.keys[0];
    const plat::PlayerKeys& p2 = s.keys[1];
    EXPECT_EQ((std::vector<int>{p1.left, p1.right, p1.up, p1.down, p1.throttle, p1.brake}),
              (std::vector<int>{vk::Left, vk::Right, vk::Up, vk::Down, vk::Space, 'B'}));
    EXPECT_EQ((std::vector<int>{p2.left, p2.right, p2.up, p2.down, p2.throttle, p2.brake}),
              (std::vector<int>{'1', 'W', '2', 'Q', 'Z', 'X'}));
    EXPECT_EQ(p1.view[0], vk::F1);
    EXPECT_EQ(p1.view[3], vk::F1 + 3);
    EXPECT_EQ(p2.view[0], vk::F1 + 4);
    EXPECT_EQ(p2.view[3], vk::F1 + 7);
}

TEST(SettingsReader, GoodLinesSetWhatTheySay) {
    struct Case {
        const char* line;
        std::function<void(plat::Settings&)> expect;  // the change from the defaults
    } cases[] = {
        {"fullscreen = false", [](plat::Settings& s) { s.fullscreen = false; }},
        {"  FullScreen=No  ", [](plat::Settings& s) { s.fullscreen = false; }},
        {"fullscreen = true", [](plat::Settings&) {}},
        {"scale = Smooth", [](plat::Settings& s) { s.scale = "smooth"; }},
        {"scale=nearest", [](plat::Settings& s) { s.scale = "nearest"; }},
        {"music_volume = 0", [](plat::Settings& s) { s.musicVolume = 0; }},
        {"effects_volume = 35\r", [](plat::Settings& s) { s.effectsVolume = 35; }},
        {"log = on", [](plat::Settings& s) { s.log = true; }},
        {"video = Modern", [](plat::Settings& s) { s.video = plat::VideoMode::Modern; }},
        {"video=classic", [](plat::Settings&) {}},
        {"max_fps = 144", [](plat::Settings& s) { s.maxFps = 144; }},
        {"max_fps = 20", [](plat::Settings& s) { s.maxFps = 20; }},
        {"max_fps = 0", [](plat::Settings&) {}},
        {"p1_throttle = Left Ctrl", [](plat::Settings& s) { s.keys[0].throttle = 0x11; }},
        {"p1_left = a", [](plat::Settings& s) { s.keys[0].left = 'A'; }},
        {"p2_brake = Keypad 5", [](plat::Settings& s) { s.keys[1].brake = 0x65; }},
        {"p2_up = Up", [](plat::Settings& s) { s.keys[1].up = vk::Up; }},
        {"p1_view2 = F9", [](plat::Settings& s) { s.keys[0].view[1] = vk::F1 + 8; }},
        {"# fullscreen = false", [](plat::Settings&) {}},
        {"; a comment", [](plat::Settings&) {}},
        {"[korrin]", [](plat::Settings&) {}},
        {"", [](plat::Settings&) {}},
        {"music_volume = 30   # quieter", [](plat::Settings& s) { s.musicVolume = 30; }},
        {"log = true\t# as --log", [](plat::Settings& s) { s.log = true; }},
        {"p1_brake = \"Keypad 5\"  # quoted", [](plat::Settings& s) { s.keys[0].brake = 0x65; }},
        {"\xEF\xBB\xBFmusic_volume = 5", [](plat::Settings& s) { s.musicVolume = 5; }},
        {"\xEF\xBB\xBF# a comment first", [](plat::Settings&) {}},
    };
    for (const Case& c : cases) {
        plat::Settings got = plat::DefaultSettings();
        plat::Settings want = plat::DefaultSettings();
        c.expect(want);
        std::vector<std::string> problems;
        plat::ReadSettingsText(c.line, got, problems);
        EXPECT_TRUE(problems.empty()) << c.line << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_TRUE(got == want) << c.line;
    }
}

TEST(SettingsReader, BadLinesAreReportedAndChangeNothing) {
    const char* lines[] = {
        "fullscreen = maybe",     "fullscreen",           "music_volume = 101",  "music_volume = -1",
        "music_volume = 50%",     "effects_volume =",     "scale = blurry",      "p1_throttle = Escape",
        "p1_throttle = NoSuchKey", "p1_brake = Caps Lock Lock", "p3_throttle = Space", "p1_view5 = F1",
        "volume = 50",            "= Space",              "p1_brake = # hash",   "p1_brake = \"B",
        "p1_brake = \"B\" C",    "p1_brake = \"B # C\"",     "music_volume = 5#0",   "scale = \"sharp",
                                                         "video = widescreen",  "video =",
        "max_fps = 19",           "max_fps = 1001",      "max_fps = -60",       "max_fps = 60hz",
    };
    for (const char* line : lines) {
        plat::Settings s = plat::DefaultSettings();
        std::vector<std::string> problems;
        plat::ReadSettingsText(line, s, problems);
        ASSERT_EQ(problems.size(), 1u) << line;
        EXPECT_EQ(problems[0].rfind("line 1: ", 0), 0u) << problems[0];
        EXPECT_TRUE(s == plat::DefaultSettings()) << line;
    }
}

TEST(SettingsReader, TheReadmesExampleIsTheDefaultsWithoutAComplaint) {
    // The example block as a player would paste it: its indented lines from "# korrin.conf" on.
    std::ifstream readme(KORRIN_TEST_DATA_DIR "/../../README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, block;
    bool in = false;
    while (std::getline(readme, line)) {
        if (line == "    # korrin.conf") in = true;
        else if (in && line.rfind("    ", 0) != 0) break;
        if (in) block += line.substr(4) + "\n";
    }
    ASSERT_GT(std::count(block.begin(), block.end(), '\n'), 10) << block;
    plat::Settings s = plat::DefaultSettings();
    s.musicVolume = 1;  // so that the block is seen to set what it shows
    std::vector<std::string> problems;
    plat::ReadSettingsText(block, s, problems);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first: " << (problems.empty() ? "" : problems[0]);
    plat::Settings want = plat::DefaultSettings();
    want.scale = "sharp";  // the display's default, written out
    EXPECT_TRUE(s == want);
}

TEST(SettingsReader, LaterLinesWinAndABadLineStopsNothing) {
    plat::Settings s = plat::DefaultSettings();
    std::vector<std::string> problems;
    plat::ReadSettingsText("music_volume = 20\n\nbogus\nmusic_volume = 70\np2_throttle = M\n", s, problems);
    EXPECT_EQ(s.musicVolume, 70);
    EXPECT_EQ(s.keys[1].throttle, 'M');
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("line 3: ", 0), 0u) << problems[0];
}

TEST(SettingsReader, OutsideTextInAProblemIsEscapedAndShort) {
    struct Case {
        std::string line;
        std::string shown;  // what the problem quotes of the line
    };
    const Case cases[] = {
        {std::string("scale = smooth\0junk", 19), "\"smooth\\x00junk\""},  // a NUL hid the rest from the value readers
        {std::string("p1_brake = Space\0Z", 18), "\"Space\\x00Z\""},
        {"scale = \x1b[31mred", "\"\\x1B[31mred\""},
        {"scale = caf\xe9", "\"caf\xef\xbf\xbd\""},
        {"scale = " + std::string(100000, 'x'), "\"" + std::string(64, 'x') + "...\""},
    };
    for (const Case& c : cases) {
        plat::Settings s = plat::DefaultSettings();
        std::vector<std::string> problems;
        plat::ReadSettingsText(c.line, s, problems);
        ASSERT_EQ(problems.size(), 1u) << c.shown;
        EXPECT_NE(problems[0].find(c.shown), std::string::npos) << problems[0];
        EXPECT_LT(problems[0].size(), 200u);
        EXPECT_TRUE(s == plat::DefaultSettings()) << c.shown;
    }
    // A key is outside text as well.
    std::vector<std::string> problems;
    plat::Settings s = plat::DefaultSettings();
    plat::ReadSettingsText("bad\x07key = 1", s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("bad\\x07key"), std::string::npos) << problems[0];
}

TEST(SettingsReader, ProblemsBeyondTheCapAreCountedInOneLine) {
    for (int bad : {50, 51, 1000000}) {
        std::string text;
        for (int i = 0; i < bad; ++i) text += "bogus\n";
        plat::Settings s = plat::DefaultSettings();
        std::vector<std::string> problems;
        plat::ReadSettingsText(text + "music_volume = 30\n", s, problems);
        EXPECT_EQ(s.musicVolume, 30) << "the lines after the bad ones still count";
        const size_t listed = std::min<size_t>(bad, plat::kMaxSettingsProblems);
        ASSERT_EQ(problems.size(), listed + (bad > 50 ? 1 : 0)) << bad;
        EXPECT_EQ(problems[listed - 1].rfind("line " + std::to_string(listed) + ": ", 0), 0u);
        if (bad > 50) {
            EXPECT_EQ(problems.back(), std::to_string(bad - 50) + " more lines ignored");
        }
    }
}

TEST(SettingsEnvironment, OverridesTheFile) {
    plat::Settings s = plat::DefaultSettings();
    std::vector<std::string> problems;
    plat::ReadSettingsText("fullscreen = true\nscale = sharp\n", s, problems);
    {
        ScopedEnv windowed("KORRIN_WINDOWED", "1");
        ScopedEnv scale("KORRIN_SCALE", "nearest");
        ScopedEnv video("KORRIN_VIDEO", "modern");
        plat::ApplySettingsEnvironment(s);
    }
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

class SettingsFile : public TempFolderTest {
protected:
    SettingsFile() : TempFolderTest("korrin-settings-") {}
    void TearDown() override {
        plat::MutableSettings() = plat::DefaultSettings();
        TempFolderTest::TearDown();
    }
};

TEST_F(SettingsFile, IsReadFromTheConfigFolderAndAMissingOneMeansTheDefaults) {
    ScopedEnv config("XDG_CONFIG_HOME", dir.c_str());
    ScopedEnv windowed("KORRIN_WINDOWED", nullptr);
    EXPECT_TRUE(plat::LoadSettingsFile().empty());
    EXPECT_TRUE(plat::CurrentSettings() == plat::DefaultSettings());
    mkdir((dir + "/korrin").c_str(), 0700);
    WriteFile("korrin/korrin.conf", "fullscreen = false\nmusic_volume = 40\nnot a setting\np1_brake = N\n");
    const std::vector<std::string> problems = plat::LoadSettingsFile();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], dir + "/korrin/korrin.conf: line 3: not a \"key = value\" line, ignored\n");
    EXPECT_FALSE(plat::CurrentSettings().fullscreen);
    EXPECT_EQ(plat::CurrentSettings().musicVolume, 40);
    EXPECT_EQ(plat::CurrentSettings().keys[0].brake, 'N');
}

TEST_F(SettingsFile, AnythingButASmallRegularFileIsRefusedAtOnceAndSaidSo) {
    ScopedEnv config("XDG_CONFIG_HOME", dir.c_str());
    ScopedEnv windowed("KORRIN_WINDOWED", nullptr);
    mkdir((dir + "/korrin").c_str(), 0700);
    const std::string path = dir + "/korrin/korrin.conf";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;  // in the one line reported; empty: read as settings
    };
    const Case cases[] = {
        // A FIFO nobody writes to would wait for ever.
        {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "通常のファイルではない"},
        {"device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }, "通常のファイルではない"},
        {"folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, "通常のファイルではない"},
        {"too large", [&] { WriteFile("korrin/korrin.conf", "fullscreen = false\n" + std::string(plat::kMaxSettingsFileBytes, '#')); },
         "大きすぎる"},
        {"at the cap", [&] {
             std::string text = "fullscreen = false\n";
             WriteFile("korrin/korrin.conf", text + "#" + std::string(plat::kMaxSettingsFileBytes - text.size() - 1, 'x'));
         }, ""},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf '" + path + "'").c_str());
        c.make();
        const std::vector<std::string> report = plat::LoadSettingsFile();
        if (c.said[0] == '\0') {
            EXPECT_TRUE(report.empty()) << c.what;
            EXPECT_FALSE(plat::CurrentSettings().fullscreen) << c.what;
            continue;
        }
        ASSERT_EQ(report.size(), 1u) << c.what;
        EXPECT_NE(report[0].find(path), std::string::npos) << report[0];
        EXPECT_NE(report[0].find(c.said), std::string::npos) << report[0];
        EXPECT_TRUE(plat::CurrentSettings() == plat::DefaultSettings()) << c.what;
    }
}

TEST(KeyNames, NameAndCodeGoBothWays) {
    for (int key : {vk::Space, vk::Left, int('B'), int('1'), vk::F1 + 7, 0x65})
        EXPECT_EQ(plat::VirtualKeyFromName(plat::KeyNameOfVirtualKey(key)), key) << key;
    EXPECT_EQ(plat::KeyNameOfVirtualKey(vk::Space), "Space");
    EXPECT_EQ(plat::VirtualKeyFromName(""), 0);
}

TEST(UserFolders, FollowTheXdgVariablesAndFallBackToHome) {
    ScopedEnv home("HOME", "/home/player");
    {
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
        chmod((dir + "/game").c_str(), 0755);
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
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), "zzz.txt");
    struct stat st;
    EXPECT_NE(stat((dir + "/share").c_str(), &st), 0);  // nothing made while not needed

    chmod((dir + "/game").c_str(), 0555);
    EXPECT_FALSE(plat::FolderIsWritable("."));  // by the permission bits, for root as well
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), dir + "/share/korrin/zzz.txt");
    ASSERT_EQ(stat((dir + "/share/korrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir + "/share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WritableFiles, FallBackToTheDefaultDataFolderAndNeverToTheWorkingOne) {
    mkdir((dir + "/game").c_str(), 0755);
    ASSERT_EQ(chdir((dir + "/game").c_str()), 0);
    chmod((dir + "/game").c_str(), 0555);  // as an installed copy's data
    ScopedEnv home("HOME", (dir + "/home").c_str());
    {
        // /proc takes no new folders, for root either.
        ScopedEnv data("XDG_DATA_HOME", "/proc/korrin-none");
        EXPECT_EQ(plat::WritableFilePath("zzz.txt"), dir + "/home/.local/share/korrin/zzz.txt");
    }
    ScopedEnv data("XDG_DATA_HOME", "/proc/korrin-none");
    ScopedEnv noHome("HOME", "/proc/korrin-none");
    EXPECT_EQ(plat::WritableFilePath("zzz.txt"), "") << "refused rather than among the game's data";
}

}  // namespace
