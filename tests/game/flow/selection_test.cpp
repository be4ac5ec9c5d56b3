// The course and car screens (wrap, player 2's own keys, cancel, the marker, the
// preview restarting) and the preview stage leaving no mesh or texture behind.
#include <string>

#include "display/display.h"
#include "support/flow_fixture.h"
#include "game/data_files.h"
#include "game/flow/car_select.h"
#include "game/flow/course_select.h"
#include "game/flow/menu_controls.h"
#include "game/flow/selection_preview.h"
#include "platform/surface.h"
#include "platform/vkeys.h"
#include "scene/scene_query.h"

namespace {

using flowfix::FlowTest;
using flowfix::Held;

using Script = std::vector<std::pair<int, Held>>;  // (wait, held at the release after it)

std::function<Held(int)> Play(const Script& script) {
    return [script](int n) {
        for (const auto& s : script)
            if (s.first == n) return s.second;
        return Held{};
    };
}

Held Keys(std::vector<int> keys) { return Held{std::move(keys), {}}; }

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        if (space > start) out.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

class Selection : public FlowTest {
protected:
    // Runs a screen (screen returns its result) under script and checks the
    // result, every entry shown (the values of event shownEvent), the number of
    // waits and that no mesh or texture is left behind.
    void ExpectScreen(const char* what, const std::function<int()>& screen, const Script& script, int expected,
                      const std::string& shownEvent, const char* shown) {
        events.clear();
        int result = 0;
        const int waits = Run([&] { result = screen(); }, Play(script));
        EXPECT_EQ(result, expected) << what;
        EXPECT_EQ(Values(shownEvent), Split(shown)) << what;
        // The command is read, the frame waited for, then the five frames of the
        // transition.
        EXPECT_EQ(waits, script.back().first + 6) << what;
        EXPECT_EQ(LoadedMeshCount(), 0) << what;
        EXPECT_EQ(LoadedTextureCount(), 0) << what;
    }
};

TEST_F(Selection, CourseScreen) {
    struct Case {
        const char* what;
        Script script;
        int result;
        const char* shown;  // every entry shown, in order
    } cases[] = {
        {"confirm the first", {{2, Keys({vk::Space})}}, 1, "1"},
        {"up from the first shows the last", {{2, Keys({vk::Up})}, {4, Keys({vk::Space})}}, 5, "1 5"},
        {"down from the last shows the first",
         {{2, Keys({vk::Up})}, {3, Keys({vk::Down})}, {5, Keys({vk::Space})}}, 1, "1 5 1"},
        {"left shows the same entry afresh", {{2, Keys({vk::Down})}, {4, Keys({vk::Left})}, {6, Keys({vk::Space})}},
         2, "1 2 2"},
        {"cancel", {{2, Keys({vk::Down})}, {4, Keys({'B'})}}, -1, "1 2"},
        {"player 2's keys do nothing here", {{2, Keys({'Q'})}, {3, Keys({'Z'})}, {5, Keys({vk::Space})}}, 1, "1"},
    };
    for (const Case& c : cases) {
        const auto screen = [] {
            MenuSounds sounds;
            return RunCourseSelect(sounds);
        };
        ExpectScreen(c.what, screen, c.script, c.result, "course-shown", c.shown);
    }
}

TEST_F(Selection, CarScreensOfBothPlayers) {
    struct Case {
        const char* what;
        int player;
        Script script;
        int result;
        const char* shown;
    } cases[] = {
        {"up from the first shows the last", 1, {{2, Keys({vk::Up})}, {4, Keys({vk::Space})}}, 11, "1 11"},
        {"down from the last shows the first", 1,
         {{2, Keys({vk::Up})}, {3, Keys({vk::Down})}, {5, Keys({vk::Space})}}, 1, "1 11 1"},
        {"joystick 0 for player 1", 1, {{2, Keys({vk::Down})}, {4, {{}, {{0, 0x04}}}}}, 2, "1 2"},
        {"cancel", 1, {{2, Keys({'B'})}}, -1, "1"},
        {"player 2 ignores player 1's keys and joystick", 2,
         {{2, Keys({vk::Up})}, {3, Keys({vk::Down})}, {4, Keys({vk::Space})}, {5, Keys({'B'})},
          {6, {{}, {{0, 0x04}}}}, {7, Keys({'Q'})}, {9, Keys({'1'})}, {11, Keys({'2'})}, {13, Keys({'Q'})},
          {15, Keys({'Z'})}},
         2, "1 2 2 1 2"},
        {"player 2 cancels with X", 2, {{2, Keys({'X'})}}, -1, "1"},
        {"player 2 confirms with joystick 1", 2, {{2, {{}, {{1, 0x04}}}}}, 1, "1"},
    };
    for (const Case& c : cases) {
        const auto screen = [player = c.player] {
            MenuSounds sounds;
            return RunCarSelect(sounds, player);
        };
        ExpectScreen(c.what, screen, c.script, c.result, c.player == 2 ? "car2-shown" : "car1-shown", c.shown);
    }
}

TEST_F(Selection, TheMarkerMovesWithTheHighlightedName) {
    // A key pressed again counts only after two polls up (just released, then up).
    // Rows of the list: y = 20 n + 20. The marker is the only thing drawn left of
    // x = 9; the highlighted name is white, the others near black.
    std::vector<int> markerRow, whiteRow;
    Run(
        [&] {
            MenuSounds sounds;
            RunCarSelect(sounds, 1);
        },
        Play({{2, Keys({vk::Down})}, {5, Keys({vk::Down})}, {10, Keys({vk::Space})}}),
        [&](int n) {
            if (n != 2 && n != 10) return;
            std::lock_guard<std::mutex> lock(display->FrontLock());
            const plat::Surface& s = *display->FrontSurface();
            int marker = -1, white = -1, bestWhite = 0;
            for (int car = 1; car <= 11; ++car) {
                const int y0 = 20 * car + 20;
                int lit = 0, whites = 0;
                for (int y = y0 + 3; y < y0 + 13; ++y) {
                    for (int x = 1; x < 8; ++x) lit += s.PixelToColour(s.GetPixel(x, y)) == 0xFFFFFF;
                    for (int x = 20; x < 60; ++x) whites += s.PixelToColour(s.GetPixel(x, y)) == 0xFFFFFF;
                }
                if (lit > 30) marker = car;
                if (whites > bestWhite) bestWhite = whites, white = car;
            }
            markerRow.push_back(marker);
            whiteRow.push_back(white);
        });
    ASSERT_EQ(markerRow.size(), 2u);
    EXPECT_EQ(markerRow[0], 1);
    EXPECT_EQ(whiteRow[0], 1);
    EXPECT_EQ(markerRow[1], 3);
    EXPECT_EQ(whiteRow[1], 3);
}

TEST_F(Selection, ThePreviewOwnsItsTwoSlotsAndTheTextures) {
    const size_t children = SceneRootChildCount();
    {
        SelectionPreview preview(kCarModels[0], 1, kGarageModel, 2);
        EXPECT_TRUE(MeshSlotLoaded(1));
        EXPECT_TRUE(MeshSlotLoaded(2));
        EXPECT_EQ(SceneRootChildCount(), children + 2);
        for (int frame = 1; frame <= 21; ++frame) {
            preview.DrawCarFrame();
            EXPECT_EQ(preview.yawA, frame <= 15 ? 10.0f : 0.5f) << frame;
            if (frame == 20) {
                EXPECT_LT(preview.cameraTravel, -3.0f);
            }
        }
        EXPECT_GE(preview.cameraTravel, -3.0f);
        EXPECT_LT(preview.cameraTravel, -2.8f);
    }
    EXPECT_EQ(LoadedMeshCount(), 0);
    EXPECT_EQ(LoadedTextureCount(), 0);
    EXPECT_EQ(SceneRootChildCount(), children);

    SelectionPreview course(kCourseTrackModels[0], 1, kCourseSceneryModels[0], 2);
    std::vector<float> yaws;
    for (int frame = 1; frame <= 80; ++frame) {
        course.DrawCourseFrame();
        yaws.push_back(course.yawA);
    }
    // 15 fast frames one way, 50 slow ones back, then a drift the first way.
    EXPECT_EQ(yaws[0], -10.0f);
    EXPECT_EQ(yaws[14], -10.0f);
    EXPECT_EQ(yaws[15], 1.0f);
    EXPECT_EQ(yaws[64], 1.0f);
    EXPECT_EQ(yaws[65], -0.5f);
    EXPECT_GT(course.cameraTravel, 7.0f);
    EXPECT_LT(course.cameraTravel, 7.2f);
}

}  // namespace
