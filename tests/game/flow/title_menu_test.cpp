// The title sequence, the title scene, the menu controls of both players and the
// main menu, run on a game thread released frame by frame with scripted input.
#include <string>

#include "display/display.h"
#include "support/flow_fixture.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_controls.h"
#include "game/flow/title_scene.h"
#include "game/flow/title_sequence.h"
#include "platform/surface.h"
#include "platform/vkeys.h"
#include "scene/scene_query.h"

namespace {

using flowfix::FlowTest;
using flowfix::Held;

constexpr int kButton1 = 0x01, kButton3 = 0x04;

// Lit pixels of the front surface outside the brand name's cells, and inside.
struct LogoPixels {
    int inside = 0, outside = 0;
};
LogoPixels CountLogoPixels() {
    LogoPixels p;
    std::lock_guard<std::mutex> lock(display->FrontLock());
    const plat::Surface& s = *display->FrontSurface();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            if (s.PixelToColour(s.GetPixel(x, y)) == 0) continue;
            bool in = x >= 288 && x < 352 && y >= 202 && y < 218;
            (in ? p.inside : p.outside)++;
        }
    return p;
}

class Title : public FlowTest {};

TEST_F(Title, LeftAloneTheLogoShows30FramesAndTheTitle199ThenItReturns0) {
    int result = -1;
    std::vector<LogoPixels> seen(232);
    const uint64_t before = display->PresentCount();
    const int waits = Run(
        [&] {
            TitleScene scene;
            result = RunTitleSequence(scene);
        },
        nullptr, [&](int n) { seen[n] = CountLogoPixels(); });
    EXPECT_EQ(result, kTitleRanOut);
    EXPECT_EQ(waits, 229);
    EXPECT_EQ(display->PresentCount() - before, 229u);
    // At the n-th wait the screen shows frame n - 1: the logo up to frame 30.
    EXPECT_GT(seen[31].inside, 20);
    EXPECT_EQ(seen[31].outside, 0);
    EXPECT_GT(seen[32].outside, 10000);  // the 3D title from frame 31
}

TEST_F(Title, SkipKeys) {
    struct Case {
        const char* what;
        Held held;
        int fromWait, toWait;  // held from the release after fromWait up to toWait
        int result, waits;
    } cases[] = {
        // Space on the logo: one title frame follows.
        {"space on the logo", {{vk::Space}, {}}, 5, 5, 1, 6},
        {"up on the logo", {{vk::Up}, {}}, 5, 5, 1, 6},
        // B and the joystick are not read on the logo; released before the title,
        // they are never seen.
        {"B on the logo", {{'B'}, {}}, 5, 5, 0, 229},
        {"button 3 on the logo", {{}, {{0, kButton3}}}, 5, 5, 0, 229},
        // On the title, B and a joystick button skip.
        {"B on the title", {{'B'}, {}}, 40, 40, 1, 40},
        {"button 1 on the title", {{}, {{0, kButton1}}}, 40, 40, 1, 40},
        {"joystick 1 on the title", {{}, {{1, kButton3}}}, 40, 40, 0, 229},
    };
    for (const Case& c : cases) {
        int result = -1;
        const int waits = Run(
            [&] {
                TitleScene scene;
                result = RunTitleSequence(scene);
            },
            [&](int n) { return n >= c.fromWait && n <= c.toWait ? c.held : Held{}; });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(waits, c.waits) << c.what;
    }
}

TEST_F(Title, TheSceneLeavesNoMeshTextureOrFrameBehind) {
    const size_t children = SceneRootChildCount();
    {
        TitleScene scene;
        EXPECT_EQ(LoadedMeshCount(), 3);
        EXPECT_GT(LoadedTextureCount(), 0);
        EXPECT_EQ(SceneRootChildCount(), children + 4);
        for (int frame = 1; frame <= 151; ++frame) {
            scene.DrawFrame();
            if (frame == 125) {
                EXPECT_LT(scene.outerSpin, 2.5f);
            }
            if (frame == 126) {
                EXPECT_EQ(scene.outerSpin, 2.5f);
            }
            if (frame == 150) {
                EXPECT_LT(scene.innerSpin, 1.5f);
            }
        }
        EXPECT_EQ(scene.innerSpin, 1.5f);
    }
    EXPECT_EQ(LoadedMeshCount(), 0);
    EXPECT_EQ(LoadedTextureCount(), 0);
    EXPECT_EQ(SceneRootChildCount(), children);
}

// The menu mapping read once after keys went down (code 2), then again (held).
class MenuControls : public FlowTest {};

TEST_F(MenuControls, EachPlayerHasItsOwnKeysAndJoystick) {
    struct Case {
        int player;
        Held held;
        const char* command;
    } cases[] = {
        {1, {{vk::Up}, {}}, "↑"},    {1, {{vk::Down}, {}}, "↓"},     {1, {{vk::Left}, {}}, "←"},
        {1, {{vk::Right}, {}}, "→"}, {1, {{vk::Space}, {}}, "○"},    {1, {{'B'}, {}}, "×"},
        {1, {{}, {{0, kButton3}}}, "○"}, {1, {{}, {{0, kButton1}}}, "×"},
        {1, {{}, {{1, kButton3}}}, ""},   {1, {{'2', 'Q', 'Z', 'X'}, {}}, ""},
        {2, {{'2'}, {}}, "↑"},        {2, {{'Q'}, {}}, "↓"},          {2, {{'1'}, {}}, "←"},
        {2, {{'W'}, {}}, "→"},        {2, {{'Z'}, {}}, "○"},          {2, {{'X'}, {}}, "×"},
        {2, {{}, {{1, kButton3}}}, "○"}, {2, {{}, {{1, kButton1}}}, "×"},
        {2, {{vk::Up, vk::Down, vk::Left, vk::Right, vk::Space, 'B'}, {}}, ""},
        {2, {{}, {{0, kButton3 | kButton1}}}, ""},
        // Several at once: the last in the reading order wins, joystick after keys.
        {1, {{vk::Up, vk::Space}, {}}, "○"}, {1, {{vk::Space, 'B'}, {}}, "×"},
        {1, {{'B'}, {{0, kButton3}}}, "○"},
    };
    for (const Case& c : cases) {
        plat::headless::ReleaseAllKeys();
        FlowTest::Apply(Held{});
        PollJoysticks();
        std::string command = "?";
        c.player == 2 ? ReadMenuInputPlayer2(command) : ReadMenuInput(command);  // codes back to 0
        FlowTest::Apply(c.held);
        PollJoysticks();
        c.player == 2 ? ReadMenuInputPlayer2(command) : ReadMenuInput(command);
        EXPECT_EQ(command, c.command) << "player " << c.player << " case " << (&c - cases);
        PollJoysticks();
        c.player == 2 ? ReadMenuInputPlayer2(command) : ReadMenuInput(command);
        EXPECT_EQ(command, "") << "held does not repeat, case " << (&c - cases);
    }
}

class MainMenu : public FlowTest {};

TEST_F(MainMenu, Choices) {
    // Each case: what is held at which waits; the menu draws its first frame
    // before the first wait, so the input after wait n is read in frame n + 1.
    struct Case {
        const char* what;
        std::vector<std::pair<int, Held>> script;  // (wait, held at the release after it)
        int result;
    } cases[] = {
        {"confirm at once", {{2, {{vk::Space}, {}}}}, 1},
        {"up from the first wraps to the last", {{2, {{vk::Up}, {}}}, {4, {{vk::Space}, {}}}}, 4},
        {"down from the last wraps to the first",
         {{2, {{vk::Up}, {}}}, {4, {{vk::Down}, {}}}, {6, {{vk::Space}, {}}}}, 1},
        {"holding down moves by one", {{2, {{vk::Down}, {}}}, {3, {{vk::Down}, {}}}, {4, {{vk::Down}, {}}},
                                       {5, {{vk::Down}, {}}}, {8, {{vk::Space}, {}}}}, 2},
        {"up and space together confirm without moving", {{2, {{vk::Up, vk::Space}, {}}}}, 1},
        {"left and right do not move", {{2, {{vk::Left}, {}}}, {4, {{vk::Right}, {}}}, {6, {{vk::Space}, {}}}}, 1},
        {"joystick 0 button 3 confirms", {{3, {{vk::Down}, {}}}, {5, {{}, {{0, kButton3}}}}}, 2},
        {"cancel plays the demo", {{3, {{vk::Down}, {}}}, {5, {{'B'}, {}}}}, 0},
    };
    for (const Case& c : cases) {
        int result = -1;
        const int waits = Run(
            [&] {
                MenuSounds sounds;
                result = RunMainMenu(sounds);
            },
            [&](int n) {
                for (const auto& s : c.script)
                    if (s.first == n) return s.second;
                return Held{};
            });
        EXPECT_EQ(result, c.result) << c.what;
        // The last command's frame, then the five frames of the transition.
        EXPECT_EQ(waits, c.script.back().first + 5) << c.what;
        EXPECT_EQ(LoadedMeshCount(), 0) << c.what;
    }
}

TEST_F(MainMenu, TimesOutAfter200FramesWhateverIsPressedAndJoystick1IsIgnored) {
    int result = -1;
    const uint64_t before = display->PresentCount();
    Run(
        [&] {
            MenuSounds sounds;
            result = RunMainMenu(sounds);
        },
        [&](int n) {
            if (n % 10 == 3) return Held{{vk::Down}, {}};
            if (n % 10 == 7) return Held{{}, {{1, kButton3}}};
            return Held{};
        });
    EXPECT_EQ(result, kModeAttractDemo);
    EXPECT_EQ(display->PresentCount() - before, 200u);
}

TEST_F(MainMenu, DrawsTheEntriesAndTheBarOverTheChosenOne) {
    // The bar's two "■" ends lie outside every label; find them on the lines.
    std::vector<int> barLine;
    Run(
        [&] {
            MenuSounds sounds;
            RunMainMenu(sounds);
        },
        [&](int n) {
            if (n == 2) return Held{{vk::Down}, {}};
            if (n == 4) return Held{{vk::Space}, {}};
            return Held{};
        },
        [&](int n) {
            if (n != 2 && n != 4) return;
            std::lock_guard<std::mutex> lock(display->FrontLock());
            const plat::Surface& s = *display->FrontSurface();
            int found = -1;
            for (int entry = 1; entry <= 4; ++entry) {
                int white = 0;
                const int y0 = 300 + 20 * entry;
                for (int y = y0 + 2; y < y0 + 14; ++y)
                    for (int x = 255; x < 270; ++x) white += s.PixelToColour(s.GetPixel(x, y)) == 0xFFFFFF;
                if (white > 40) found = entry;
            }
            barLine.push_back(found);
        });
    ASSERT_EQ(barLine.size(), 2u);
    EXPECT_EQ(barLine[0], 1);
    EXPECT_EQ(barLine[1], 2);
}

}  // namespace
