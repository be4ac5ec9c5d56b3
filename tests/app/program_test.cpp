// The whole program (KorrinMain) under the headless backend: start-up failures,
// the quit key, the game ending by itself, freezing while inactive, the picture of
// the brand logo and the paced rate under the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/entry.h"
#include "platform/frame_loop.h"
#include "display/display.h"
#include "display/text.h"
#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace {

// Drives the whole program from inside the test process: a test installs frame-pass hooks and
// perhaps a gameThreadBody, calls KorrinMain, which returns when the program has ended, and then
// checks LastRunReport and the flags left behind. Hooks therefore have to be in place before the
// call; they are the test's way to post messages or look at the screen at a chosen pass. Backend
// settings, hooks and gameThreadBody are global, so SetUp and TearDown both put them back to a
// known state.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::ResetWindow();
        plat::headless::ReleaseAllKeys();
        plat::headless::SetAnotherInstanceRunning(false);
        // Virtual time starts at the same value for each test, so results such as the frame rate
        // do not depend on the machine.
        plat::headless::SetVirtualClock(1000);
        ResetGameThreadForTests();
        plat::headless::ClearFramePassHooks();
        gameThreadBody = nullptr;
    }
    void TearDown() override {
        // Hooks and gameThreadBody may hold references to locals of the test body, which are gone
        // by now, so nothing may call them again.
        plat::headless::ClearFramePassHooks();
        gameThreadBody = nullptr;
        plat::headless::SetAnotherInstanceRunning(false);
        plat::headless::ReleaseAllKeys();
        ResetGameThreadForTests();
    }
    static void CloseAt(uint64_t pass) {
        plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [pass](uint64_t p) {
            // The hook runs in every pass, hence the comparison. Closing is posted after the
            // frame, so the given pass still counts: CloseAt(10) gives a run of 10 passes.
            if (p == pass) plat::PostWindowMessage(msg::Close, 0, 0);
        });
    }
};

TEST_F(Program, ASecondCopyEndsQuietly) {
    plat::headless::SetAnotherInstanceRunning(true);
    EXPECT_EQ(KorrinMain(KorrinGameWithBody()), 0);
    EXPECT_FALSE(LastRunReport().reachedLoop);
    EXPECT_FALSE(plat::MainWindowExists());
    EXPECT_TRUE(plat::headless::MessageBoxLog().empty());
}

TEST_F(Program, AWindowThatCannotBeMadeIsReported) {
    plat::headless::FailNextWindowCreation();
    EXPECT_EQ(KorrinMain(KorrinGameWithBody()), kExitCannotStart);
    EXPECT_FALSE(LastRunReport().reachedLoop);
    auto boxes = plat::headless::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "メッセージ");
    EXPECT_EQ(boxes[0].text, "ウインドウの作成に失敗しました");
}

TEST_F(Program, EscapeEndsTheProgramAtOnce) {
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput, [](uint64_t pass) {
        if (pass != 5) return;
        plat::headless::SetKeyDown(vk::Escape, true);
        plat::PostWindowMessage(msg::KeyDown, vk::Escape, 1);
    });
    EXPECT_EQ(KorrinMain(KorrinGameWithBody()), 0);
    const RunReport& r = LastRunReport();
    EXPECT_TRUE(r.reachedLoop);
    EXPECT_TRUE(r.endedByQuit);
    EXPECT_EQ(r.passes, 5u);  // the key is handled at the head of the next pass
    EXPECT_TRUE(gameThreadFinished.load());
    EXPECT_TRUE(quitRequested.load());
    EXPECT_EQ(plat::GetWindowText(), "VELGRANE");
    EXPECT_TRUE(plat::headless::CursorVisible());  // shown again before the window went
    EXPECT_FALSE(plat::MainWindowExists());
}

TEST_F(Program, TheGameEndingByItselfClosesTheProgram) {
    std::atomic<int> frames{0};
    gameThreadBody = [&] {
        // The quit flag is checked besides the count, so the body also returns early when the
        // program is being closed.
        for (int i = 0; i < 4 && !quitRequested.load(); ++i) {
            WaitNextFrame();
            ++frames;
        }
    };
    EXPECT_EQ(KorrinMain(KorrinGameWithBody()), 0);
    EXPECT_TRUE(LastRunReport().endedByQuit);
    EXPECT_EQ(frames.load(), 4);
    // An upper limit rather than an exact count, since the body ends on its own thread and the
    // loop may notice that a pass sooner or later.
    EXPECT_LE(LastRunReport().passes, 5u);
}

TEST_F(Program, LockStepPairsEachPassWithOneGameFrame) {
    std::atomic<int> frames{0};
    gameThreadBody = [&] {
        while (!quitRequested.load()) {
            WaitNextFrame();
            ++frames;
        }
    };
    std::vector<int> seen;
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [&](uint64_t) { seen.push_back(frames.load()); });
    CloseAt(50);
    KorrinMain(KorrinGameWithBody());
    ASSERT_EQ(seen.size(), 50u);
    // Two frames are counted by the end of the first pass and one more after each later pass:
    // seen[0] is 2 and seen[49] is 51. A skipped or doubled frame would shift the entries after
    // it.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i) + 2) << i;
    // Ten frames in half a second are 10 / 0.5 = 20 a second; the virtual clock makes this exact,
    // so the floats can be compared for equality.
    EXPECT_EQ(measuredFrameRate.load(), 20.0f);  // 10 frames every 500 virtual ms
}

TEST_F(Program, AnInactiveWindowFreezesTheGameAndActivationResumesIt) {
    std::atomic<int> frames{0};
    gameThreadBody = [&] {
        while (!quitRequested.load()) {
            WaitNextFrame();
            ++frames;
        }
    };
    int framesWhenDeactivated = -1;
    std::atomic<int> framesWhileInactive{-1};
    std::thread waker;
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput, [](uint64_t pass) {
        // Handled at the head of the next pass, so pass 3 still reaches its AfterFrame hook, where
        // the waker is started.
        if (pass == 3) plat::PostWindowMessage(msg::Activate, msg::WaInactive, 0);
    });
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [&](uint64_t pass) {
        if (pass != 3) return;
        framesWhenDeactivated = frames.load();
        // While the window is inactive the loop stands still and runs no hooks, so the activation
        // has to come from another thread. The 150 ms are real time, leaving a game thread that is
        // not frozen the chance to count further frames.
        waker = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            framesWhileInactive = frames.load();
            plat::PostWindowMessage(msg::Activate, msg::WaActive, 0);
        });
    });
    CloseAt(10);
    KorrinMain(KorrinGameWithBody());
    // Destroying a thread that is still joinable would end the process.
    waker.join();
    EXPECT_EQ(framesWhileInactive.load(), framesWhenDeactivated);
    EXPECT_EQ(LastRunReport().passes, 10u);
    EXPECT_TRUE(LastRunReport().endedByQuit);
}

TEST_F(Program, TheBrandLogoIsOnTheScreen) {
    int whiteInside = 0, litOutside = 0;
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [&](uint64_t pass) {
        if (pass != 3) return;
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface& s = *display->FrontSurface();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                COLORREF c = s.PixelToColour(s.GetPixel(x, y));
                // A box of 64 by 16 pixels. More than 20 of its 1024 pixels have to be pure white,
                // and each pixel around it has to be black.
                bool inside = x >= 288 && x < 352 && y >= 202 && y < 218;
                if (inside && c == 0xFFFFFF) ++whiteInside;
                if (!inside && c != 0) ++litOutside;
            }
    });
    CloseAt(3);
    KorrinMain(KorrinGameWithBody());
    EXPECT_GT(whiteInside, 20);
    EXPECT_EQ(litOutside, 0);
    EXPECT_GT(plat::headless::PicturesShown(), 0u);
}

TEST_F(Program, FullScreenDropsTheSystemKeysThatWouldLeaveTheGame) {
    // In full screen the logo keys never reach the window procedure; the quit key
    // sent with a logo key code is therefore never seen.
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput, [](uint64_t pass) {
        if (pass == 2) plat::PostWindowMessage(msg::KeyDown, vk::LWin, 1);
    });
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [](uint64_t pass) {
        // The quit key changes after pass 2, just before the posted message is handled. In a
        // window the message then matches and ends the run with 2 passes; in full screen it is
        // dropped and CloseAt ends the run with 6.
        if (pass == 2) appState.quitKey = vk::LWin;
    });
    CloseAt(6);
    KorrinMain(KorrinGameWithBody());
    EXPECT_EQ(LastRunReport().passes, display->IsFullScreen() ? 6u : 2u);
}

}  // namespace
