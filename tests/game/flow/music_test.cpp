// The file list (cursor, wrap, listing on standard output) and the music screen:
// random start, Up forward, 99 frames without input, cancel like confirm, an
// empty folder, and a "%" in a name shown as it is.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "display/display.h"
#include "display/text.h"
#include "support/flow_fixture.h"
#include "game/data_files.h"
#include "game/flow/file_list.h"
#include "game/flow/menu_controls.h"
#include "game/flow/music_select.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace {

using flowfix::FlowTest;
using flowfix::Held;

// The game data without its music: each test puts its own files into "midi".
class MusicSelect : public FlowTest {
protected:
    // Leaving "midi" out of the copied data is what lets SetUp create it empty, so every name a
    // test sees is one it added itself.
    std::set<std::string> LeaveOut() const override { return {"midi"}; }
    void SetUp() override {
        FlowTest::SetUp();
        // The path is relative, so this has to follow the base SetUp, which prepares the folder
        // the test runs in.
        mkdir("midi", 0755);
    }
    void AddFiles(const std::vector<std::string>& names) {
        // The content is four bytes long; the listing test expects that 4 in the size column.
        for (const std::string& n : names) flowfix::WriteFile("midi/" + n, "MThd");
    }
    // Runs the screen to its end and returns the path it chose. The input callback gives what is
    // held at each wait and atWait can look at the display there; without input the screen has to
    // end by its own time-out. The wait count goes out through waits when that is given.
    std::string RunScreen(const std::function<Held(int)>& input = nullptr, int* waits = nullptr,
                          const std::function<void(int)>& atWait = nullptr) {
        std::string path = "unset";
        const int n = Run(
            [&] {
                MenuSounds sounds;
                path = RunMusicSelect(sounds);
            },
            input, atWait);
        if (waits) *waits = n;
        return path;
    }
};

// With four names the cursor wraps both ways: Previous from 0 lands on 3, Next from 3 on 0. A
// refused SetIndex leaves the index alone, so it is still 3 after 4 and -1. The match ignores
// case, which lets c.MID in.
TEST_F(MusicSelect, FileListCursor) {
    AddFiles({"b.mid", "a.mid", "c.MID", "notes.txt"});
    mkdir("midi/folder.mid", 0755);
    FileList list("midi\\", "*.mid");
    // Sorted by name; the folder whose name matches is listed too.
    EXPECT_EQ(list.names, (std::vector<std::string>{"a.mid", "b.mid", "c.MID", "folder.mid"}));
    EXPECT_EQ(list.Current(), "a.mid");
    list.Previous();
    EXPECT_EQ(list.Current(), "folder.mid");
    list.Next();
    EXPECT_EQ(list.Current(), "a.mid");
    EXPECT_TRUE(list.SetIndex(3));
    EXPECT_FALSE(list.SetIndex(4));
    EXPECT_FALSE(list.SetIndex(-1));
    EXPECT_EQ(list.index, 3);

    FileList none("midi\\", "*.wav");
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Current(), "");
    // With no names there is nothing to wrap to; both moves must leave the index at 0.
    none.Next();
    none.Previous();
    EXPECT_EQ(none.index, 0);
}

TEST_F(MusicSelect, TheListingGoesToStandardOutput) {
    AddFiles({"song.mid"});
    // Without write permission the file gets a Y in the RDO column, while the folder below gets
    // its Y under Sub.
    chmod("midi/song.mid", 0444);
    mkdir("midi/dir.mid", 0755);
    // The list prints while it is being constructed, so capturing has to start first.
    testing::internal::CaptureStdout();
    { FileList list("midi\\", "*.mid"); }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(".c ファイルのリスト\n\n"
                        "Sub RDO HID SYS ARC  FILE         DATE                           SIZE\n"
                        "--- --- --- --- ---  ----         ----                           ----\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(" Y   N   N   N   N   dir.mid "), std::string::npos) << out;
    // ctime's 24 characters, then the size right-aligned in nine.
    struct stat st;
    ASSERT_EQ(stat("midi/song.mid", &st), 0);
    char date[32];
    ctime_r(&st.st_mtime, date);
    EXPECT_NE(out.find(" N   Y   N   N   N   song.mid     " + std::string(date, 24) + "          4\n"),
              std::string::npos)
        << out;

    testing::internal::CaptureStdout();
    { FileList empty("midi\\", "*.wav"); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MusicSelect, TheRandomStartStaysBelowTheCount) {
    for (int count : {1, 2, 3, 7, 10, 100, 1000})
        for (int r : {0, 1, 16383, 32766, 32767, 32768, 65535, RAND_MAX, RAND_MAX - 1}) {
            const int n = MusicStartIndex(r, count);
            EXPECT_GE(n, 0) << count << " " << r;
            EXPECT_LT(n, count) << count << " " << r;
        }
    // 16384 is half of the 15-bit range of 32768, so with two files it picks the second; one less
    // still picks the first.
    EXPECT_EQ(MusicStartIndex(16384, 2), 1);
    EXPECT_EQ(MusicStartIndex(16383, 2), 0);
    EXPECT_EQ(MusicStartIndex(0x10000 + 5, 7), 0);  // only the low 15 bits count
}

TEST_F(MusicSelect, LeftAloneItTakesTheRandomStartAfter99Frames) {
    AddFiles({"a.mid", "b.mid", "c.mid", "d.mid", "e.mid"});
    const char* names[] = {"a.mid", "b.mid", "c.mid", "d.mid", "e.mid"};
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Seeding twice with the same value lets the test draw the number the screen will draw and
        // so predict its start. This holds only while the screen's choice uses the first rand()
        // after the seed.
        std::srand(seed);
        const int start = MusicStartIndex(std::rand(), 5);
        std::srand(seed);
        const uint64_t before = display->PresentCount();
        int waits = 0;
        EXPECT_EQ(RunScreen(nullptr, &waits), std::string("midi\\") + names[start]) << seed;
        // 99 counted frames, then the transition (five frames and a black one).
        EXPECT_EQ(display->PresentCount() - before, 99u + 6u) << seed;
        // One less than the 105 presents: the closing black frame is presented without a wait.
        EXPECT_EQ(waits, 99 + 5) << seed;
    }
}

TEST_F(MusicSelect, KeysMoveTheChoiceAndCancelChoosesLikeConfirm) {
    AddFiles({"a.mid", "b.mid", "c.mid"});
    struct Case {
        const char* what;
        // Each press is held for just the wait it names, and the gaps between presses release it
        // again. Key 0 stands for no key but joystick 0 with mask 0x04, the third button.
        std::vector<std::pair<int, int>> presses;  // (wait, key)
        const char* result;
    } cases[] = {
        {"confirm", {{3, vk::Space}}, "a.mid"},
        {"cancel", {{3, 'B'}}, "a.mid"},
        {"up goes forward", {{3, vk::Up}, {5, vk::Space}}, "b.mid"},
        {"up from the last shows the first", {{3, vk::Up}, {6, vk::Up}, {9, vk::Up}, {12, 'B'}}, "a.mid"},
        {"down from the first shows the last", {{3, vk::Down}, {6, vk::Space}}, "c.mid"},
        {"joystick 0 button 3", {{3, vk::Down}, {6, 0}}, "c.mid"},
    };
    // A seed whose first value starts the screen at a.mid.
    unsigned seed = 1;
    // The expected names are all counted from a.mid, so the start has to be index 0 of 3.
    for (;; ++seed) {
        std::srand(seed);
        if (MusicStartIndex(std::rand(), 3) == 0) break;
    }
    for (const Case& c : cases) {
        // Each run uses up random numbers, so the seed is set again to start every case at a.mid.
        std::srand(seed);
        EXPECT_EQ(RunScreen([&](int n) {
                      for (const auto& p : c.presses)
                          if (p.first == n) return p.second == 0 ? Held{{}, {{0, 0x04}}} : Held{{p.second}, {}};
                      return Held{};
                  }),
                  std::string("midi\\") + c.result)
            << c.what;
    }
}

TEST_F(MusicSelect, ANameWithAPercentSignIsShownAsItIs) {
    // Taken as a format string, this name would make the text call fetch arguments that nobody
    // passed.
    const std::string name = "100%s %d %n.mid";
    AddFiles({name});
    // The name's row as the default font draws it, literally.
    ClearBackBuffer(0);
    DrawTextF(20, 80, "%s", name.c_str());
    std::vector<COLORREF> expected;
    const plat::Surface& back = *display->BackSurface();
    for (int y = 80; y < 96; ++y)
        for (int x = 0; x < 640; ++x) expected.push_back(back.PixelToColour(back.GetPixel(x, y)));
    int lit = 0;
    for (COLORREF c : expected) lit += c != 0;
    // Guards against two blank rows comparing equal.
    ASSERT_GT(lit, 100);

    std::vector<COLORREF> shown;
    EXPECT_EQ(RunScreen([](int n) { return n == 5 ? Held{{vk::Space}, {}} : Held{}; }, nullptr,
                        [&](int n) {
                            // Wait 4 is the last one before Space is pressed, so the list is still
                            // on screen without the transition. If it never came, shown would stay
                            // empty and differ from the 10240 expected pixels.
                            if (n != 4) return;
                            std::lock_guard<std::mutex> lock(display->FrontLock());
                            const plat::Surface& s = *display->FrontSurface();
                            for (int y = 80; y < 96; ++y)
                                for (int x = 0; x < 640; ++x) shown.push_back(s.PixelToColour(s.GetPixel(x, y)));
                        }),
              "midi\\" + name);
    EXPECT_TRUE(shown == expected);
}

TEST_F(MusicSelect, AnEmptyFolderShowsAndReturnsTheDemoMusic) {
    AddFiles({"readme.txt"});
    bool nameShown = false;
    testing::internal::CaptureStdout();
    // The folder exists but holds no match. No key is given, so the screen times out by itself,
    // and the look at wait 10 falls well before that.
    const std::string path = RunScreen(nullptr, nullptr, [&](int n) {
        if (n != 10) return;
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface& s = *display->FrontSurface();
        int lit = 0;
        for (int y = 80; y < 96; ++y)
            for (int x = 20; x < 120; ++x) lit += s.PixelToColour(s.GetPixel(x, y)) != 0;
        nameShown = lit > 50;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing found, nothing listed
    EXPECT_EQ(path, std::string(kMusicFolder) + "\\" + kMusicPieces[0]);
    EXPECT_TRUE(nameShown);
}

}  // namespace
