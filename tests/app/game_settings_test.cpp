// The settings file as the game reads it: the platform's lines and the game's in
// one pass, over a table of good and bad lines, and the file found in the user's
// config folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/game_settings.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/vkeys.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

// Both halves of the settings, as one file sets them.
struct AllSettings : plat::Settings, GameSettings {
    // Compares both base parts, so a single == in the tests notices a stray change in either half
    // of the settings.
    bool operator==(const AllSettings&) const = default;
};

// Each cast selects the base part to assign to, because a plain Settings or GameSettings cannot be
// assigned to the whole AllSettings. The two halves are filled independently, so their order does
// not matter.
AllSettings DefaultAll() {
    AllSettings s;
    static_cast<plat::Settings&>(s) = plat::DefaultSettings();
    static_cast<GameSettings&>(s) = DefaultGameSettings();
    return s;
}

// Passes the same object twice, once as each base, so one reading of the text fills both halves
// and the tests can compare the result as a whole.
void ReadAll(const std::string& text, AllSettings& s, std::vector<std::string>& problems) {
    ReadSettingsText(text, static_cast<plat::Settings&>(s), static_cast<GameSettings&>(s), problems);
}

TEST(SettingsDefaults, AreTheGamesOwnControls) {
    const AllSettings s = DefaultAll();
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.musicVolume, 100);
    EXPECT_EQ(s.effectsVolume, 100);
    const PlayerKeys& p1 = s.keys[0];
    const PlayerKeys& p2 = s.keys[1];
    // The keys are gathered into vectors so that a failure prints the whole row. Letter and digit
    // keys have their upper-case character as key code, hence 'B' beside the vk names.
    EXPECT_EQ((std::vector<int>{p1.left, p1.right, p1.up, p1.down, p1.throttle, p1.brake}),
              (std::vector<int>{vk::Left, vk::Right, vk::Up, vk::Down, vk::Space, 'B'}));
    EXPECT_EQ((std::vector<int>{p2.left, p2.right, p2.up, p2.down, p2.throttle, p2.brake}),
              (std::vector<int>{'1', 'W', '2', 'Q', 'Z', 'X'}));
    // The view keys run on from one player to the next: F1 to F4 for the first, F5 to F8 for the
    // second. The first and last key of each group are checked.
    EXPECT_EQ(p1.view[0], vk::F1);
    EXPECT_EQ(p1.view[3], vk::F1 + 3);
    EXPECT_EQ(p2.view[0], vk::F1 + 4);
    EXPECT_EQ(p2.view[3], vk::F1 + 7);
}

// The table covers letter case, blanks around key and value, a trailing carriage return, quotes,
// trailing comments and a UTF-8 byte order mark. Key names count views from 1 and the array from
// 0, so p1_view2 = F9 must land in view[1] as F1 + 8. Lines that state a default, such as max_fps
// = 0, expect no change and no complaint.
TEST(SettingsReader, GoodLinesSetWhatTheySay) {
    struct Case {
        const char* line;
        std::function<void(AllSettings&)> expect;  // the change from the defaults
    } cases[] = {
        {"fullscreen = false", [](AllSettings& s) { s.fullscreen = false; }},
        {"  FullScreen=No  ", [](AllSettings& s) { s.fullscreen = false; }},
        {"fullscreen = true", [](AllSettings&) {}},
        {"scale = Smooth", [](AllSettings& s) { s.scale = "smooth"; }},
        {"scale=nearest", [](AllSettings& s) { s.scale = "nearest"; }},
        {"music_volume = 0", [](AllSettings& s) { s.musicVolume = 0; }},
        {"effects_volume = 35\r", [](AllSettings& s) { s.effectsVolume = 35; }},
        {"log = on", [](AllSettings& s) { s.log = true; }},
        {"video = Modern", [](AllSettings& s) { s.video = plat::VideoMode::Modern; }},
        {"video=classic", [](AllSettings&) {}},
        {"max_fps = 144", [](AllSettings& s) { s.maxFps = 144; }},
        {"max_fps = 20", [](AllSettings& s) { s.maxFps = 20; }},
        {"max_fps = 0", [](AllSettings&) {}},
        {"p1_throttle = Left Ctrl", [](AllSettings& s) { s.keys[0].throttle = 0x11; }},
        {"p1_left = a", [](AllSettings& s) { s.keys[0].left = 'A'; }},
        {"p2_brake = Keypad 5", [](AllSettings& s) { s.keys[1].brake = 0x65; }},
        {"p2_up = Up", [](AllSettings& s) { s.keys[1].up = vk::Up; }},
        {"p1_view2 = F9", [](AllSettings& s) { s.keys[0].view[1] = vk::F1 + 8; }},
        {"# fullscreen = false", [](AllSettings&) {}},
        {"; a comment", [](AllSettings&) {}},
        {"[korrin]", [](AllSettings&) {}},
        {"", [](AllSettings&) {}},
        {"music_volume = 30   # quieter", [](AllSettings& s) { s.musicVolume = 30; }},
        {"log = true\t# as --log", [](AllSettings& s) { s.log = true; }},
        {"p1_brake = \"Keypad 5\"  # quoted", [](AllSettings& s) { s.keys[0].brake = 0x65; }},
        {"\xEF\xBB\xBFmusic_volume = 5", [](AllSettings& s) { s.musicVolume = 5; }},
        {"\xEF\xBB\xBF# a comment first", [](AllSettings&) {}},
    };
    for (const Case& c : cases) {
        AllSettings got = DefaultAll();
        AllSettings want = DefaultAll();
        // The expected change is applied to a second set of defaults and the whole objects are
        // compared, so a line that also altered some other field would fail here.
        c.expect(want);
        std::vector<std::string> problems;
        ReadAll(c.line, got, problems);
        EXPECT_TRUE(problems.empty()) << c.line << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_TRUE(got == want) << c.line;
    }
}

TEST(SettingsReader, BadLinesAreReportedAndChangeNothing) {
    // Several values sit just outside a limit: 101 and -1 for a volume, 19 and 1001 for max_fps,
    // although 0 is accepted there. In 5#0 the # has no blank before it and so starts no comment;
    // if it did, the value would be a valid 5 and nothing would be reported. After p1_brake = the
    // # does follow a blank, which leaves no value.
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
        AllSettings s = DefaultAll();
        std::vector<std::string> problems;
        ReadAll(line, s, problems);
        // Exactly one problem per line: a line must be neither passed over nor reported twice. The
        // check is an ASSERT because problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u) << line;
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        EXPECT_EQ(problems[0].rfind("line 1: ", 0), 0u) << problems[0];
        EXPECT_TRUE(s == DefaultAll()) << line;
    }
}

TEST(SettingsReader, TheReadmesExampleIsTheDefaultsWithoutAComplaint) {
    // The example block as a player would paste it: its indented lines from "# korrin.conf" on.
    std::ifstream readme(KORRIN_TEST_DATA_DIR "/../../README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line, block;
    bool in = false;
    while (std::getline(readme, line)) {
        // Copying starts at the exact marker line and ends at the first line without four leading
        // spaces, which includes an empty line. The break also guarantees that substr(4) below has
        // at least four characters to skip.
        if (line == "    # korrin.conf") in = true;
        else if (in && line.rfind("    ", 0) != 0) break;
        if (in) block += line.substr(4) + "\n";
    }
    // A missing marker or a block cut short by an empty line stops the test here, with the
    // collected text shown, before the settings are compared.
    ASSERT_GT(std::count(block.begin(), block.end(), '\n'), 10) << block;
    AllSettings s = DefaultAll();
    s.musicVolume = 1;  // so that the block is seen to set what it shows
    std::vector<std::string> problems;
    ReadAll(block, s, problems);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first: " << (problems.empty() ? "" : problems[0]);
    AllSettings want = DefaultAll();
    want.scale = "sharp";  // the display's default, written out
    EXPECT_TRUE(s == want);
}

TEST(SettingsReader, LaterLinesWinAndABadLineStopsNothing) {
    AllSettings s = DefaultAll();
    std::vector<std::string> problems;
    ReadAll("music_volume = 20\n\nbogus\nmusic_volume = 70\np2_throttle = M\n", s, problems);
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
    // The strings with a NUL inside need an explicit length, since construction from a plain
    // literal would stop at the NUL: "scale = smooth" is 14 bytes, the NUL the 15th and "junk"
    // ends at 19. Control bytes are shown as \xNN, a lone 0xE9 is not valid UTF-8 and becomes
    // U+FFFD, and a long value is cut to 64 characters plus "...".
    const Case cases[] = {
        {std::string("scale = smooth\0junk", 19), "\"smooth\\x00junk\""},  // a NUL hid the rest from the value readers
        {std::string("p1_brake = Space\0Z", 18), "\"Space\\x00Z\""},
        {"scale = \x1b[31mred", "\"\\x1B[31mred\""},
        {"scale = caf\xe9", "\"caf\xef\xbf\xbd\""},
        {"scale = " + std::string(100000, 'x'), "\"" + std::string(64, 'x') + "...\""},
    };
    for (const Case& c : cases) {
        AllSettings s = DefaultAll();
        std::vector<std::string> problems;
        ReadAll(c.line, s, problems);
        ASSERT_EQ(problems.size(), 1u) << c.shown;
        EXPECT_NE(problems[0].find(c.shown), std::string::npos) << problems[0];
        // The bound matters for the value of 100000 characters: the message must stay short
        // however long the line was.
        EXPECT_LT(problems[0].size(), 200u);
        EXPECT_TRUE(s == DefaultAll()) << c.shown;
    }
    // A key is outside text as well.
    std::vector<std::string> problems;
    AllSettings s = DefaultAll();
    // Here the unknown name left of the = is quoted, so the same escaping has to apply to keys:
    // byte 7 appears as the four characters \x07.
    ReadAll("bad\x07key = 1", s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("bad\\x07key"), std::string::npos) << problems[0];
}

TEST(SettingsReader, ProblemsBeyondTheCapAreCountedInOneLine) {
    // These counts lie at the cap, one past it and far beyond. 50 bad lines give 50 problems and
    // no summary; 51 give 50 and "1 more lines ignored"; 1000000 give 50 and "999950 more lines
    // ignored". The literal 50 used below has to agree with kMaxSettingsProblems.
    for (int bad : {50, 51, 1000000}) {
        std::string text;
        for (int i = 0; i < bad; ++i) text += "bogus\n";
        AllSettings s = DefaultAll();
        std::vector<std::string> problems;
        ReadAll(text + "music_volume = 30\n", s, problems);
        EXPECT_EQ(s.musicVolume, 30) << "the lines after the bad ones still count";
        const size_t listed = std::min<size_t>(bad, plat::kMaxSettingsProblems);
        ASSERT_EQ(problems.size(), listed + (bad > 50 ? 1 : 0)) << bad;
        // The last listed problem carries its own line number, which shows that the earliest
        // problems are kept and the later ones merely counted.
        EXPECT_EQ(problems[listed - 1].rfind("line " + std::to_string(listed) + ": ", 0), 0u);
        if (bad > 50) {
            EXPECT_EQ(problems.back(), std::to_string(bad - 50) + " more lines ignored");
        }
    }
}

class SettingsFile : public TempFolderTest {
protected:
    SettingsFile() : TempFolderTest("korrin-settings-") {}
    void TearDown() override {
        // LoadSettings stores its result in settings shared by the whole process. Without this
        // reset, a value such as fullscreen = false would carry over into later tests.
        plat::MutableSettings() = plat::DefaultSettings();
        MutableGameSettings() = DefaultGameSettings();
        TempFolderTest::TearDown();
    }
};

TEST_F(SettingsFile, IsReadFromTheConfigFolderAndAMissingOneMeansTheDefaults) {
    ScopedEnv config("XDG_CONFIG_HOME", dir.c_str());
    ScopedEnv windowed("KORRIN_WINDOWED", nullptr);
    // No file exists yet at this point, and its absence must not be reported as a problem.
    EXPECT_TRUE(LoadSettings().empty());
    EXPECT_TRUE(plat::CurrentSettings() == plat::DefaultSettings());
    EXPECT_TRUE(CurrentGameSettings() == DefaultGameSettings());
    mkdir((dir + "/korrin").c_str(), 0700);
    // Valid lines stand on both sides of the bad third one, so the checks below show that reading
    // goes on past it in both halves of the settings.
    WriteFile("korrin/korrin.conf", "fullscreen = false\nmusic_volume = 40\nnot a setting\np1_brake = N\n");
    const std::vector<std::string> problems = LoadSettings();
    ASSERT_EQ(problems.size(), 1u);
    // The full text is compared: the file's path comes before the line number, and the report ends
    // with a newline.
    EXPECT_EQ(problems[0], dir + "/korrin/korrin.conf: line 3: not a \"key = value\" line, ignored\n");
    EXPECT_FALSE(plat::CurrentSettings().fullscreen);
    EXPECT_EQ(CurrentGameSettings().musicVolume, 40);
    EXPECT_EQ(CurrentGameSettings().keys[0].brake, 'N');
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
             // This text is 19 bytes; the # and the cap minus 20 fill characters bring the file to
             // exactly the cap, which must still be read. The case above exceeds the cap by 19
             // bytes.
             std::string text = "fullscreen = false\n";
             WriteFile("korrin/korrin.conf", text + "#" + std::string(plat::kMaxSettingsFileBytes - text.size() - 1, 'x'));
         }, ""},
    };
    for (const Case& c : cases) {
        // The cases reuse one path, and mkfifo, symlink and mkdir fail if something is already
        // there. Removing the entry first also keeps WriteFile from writing through the link to
        // the device; rm removes the link itself, not its target.
        std::system(("rm -rf '" + path + "'").c_str());
        c.make();
        const std::vector<std::string> report = LoadSettings();
        // An empty said marks the case that is read normally: no report, and fullscreen = false
        // from the file has taken effect.
        if (c.said[0] == '\0') {
            EXPECT_TRUE(report.empty()) << c.what;
            EXPECT_FALSE(plat::CurrentSettings().fullscreen) << c.what;
            continue;
        }
        ASSERT_EQ(report.size(), 1u) << c.what;
        EXPECT_NE(report[0].find(path), std::string::npos) << report[0];
        EXPECT_NE(report[0].find(c.said), std::string::npos) << report[0];
        // The oversized file begins with fullscreen = false, so finding the defaults here shows
        // that a refused file is not read in part. The accepted case comes last in the table, so
        // its change cannot disturb these checks.
        EXPECT_TRUE(plat::CurrentSettings() == plat::DefaultSettings()) << c.what;
        EXPECT_TRUE(CurrentGameSettings() == DefaultGameSettings()) << c.what;
    }
}

}  // namespace
