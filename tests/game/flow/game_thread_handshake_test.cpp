// The frame handshake between the main thread and the game thread: the first
// wait, unbuffered releases, the frame statistics, and the three ways the game
// thread ends (close while it waits, close with no thread, mode loop ending).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/app_state.h"
#include "app/engine.h"
#include "platform/frame_loop.h"
#include "app/shell.h"
#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

std::atomic<bool> finishedWhenClosed{false};

intptr_t TestProc(uint32_t m, uintptr_t, intptr_t) {
    if (m == msg::Close) {
        finishedWhenClosed = gameThreadFinished.load();
        if (appState.closeCallback && appState.closeCallback() == 0) return 0;
        plat::DestroyMainWindow();
    }
    return 0;
}

class Handshake : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::ResetWindow();
        plat::headless::SetVirtualClock(5000);
        BuildEngine();  // the display the game thread presents to, never set up
        appState.Reset();
        ResetGameThreadForTests();
        gameThreadBody = nullptr;
        finishedWhenClosed = false;
    }
    void TearDown() override {
        if (GameThreadStarted() && !gameThreadFinished.load()) GameCloseRequest();
        ResetGameThreadForTests();
        gameThreadBody = nullptr;
        plat::headless::ResetWindow();
    }
};

TEST_F(Handshake, TheFirstWaitReturnsAtOnceAndReportsOne) {
    // Whatever the tick counter reads at the first frame (the real one starts at 1000).
    for (uint32_t clock : {0u, 1000u, 1001u, 5000u}) {
        ResetGameThreadForTests();
        plat::headless::SetVirtualClock(clock);
        EXPECT_EQ(WaitNextFrame(), 1) << clock;
        EXPECT_TRUE(frameBusy.load());
    }
}

TEST_F(Handshake, ReleasesAreNotCounted) {
    WaitNextFrame();
    // The game's frame took three library frames: three releases.
    GameFrameTick();
    GameFrameTick();
    GameFrameTick();
    WaitNextFrame();  // returns at once: the flag is clear
    auto next = std::async(std::launch::async, [] { return WaitNextFrame(); });
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(60)), std::future_status::timeout);
    GameFrameTick();
    EXPECT_EQ(next.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    next.get();
}

TEST_F(Handshake, FramesPerSecondIsTheCountOfTheLastWindowOfMoreThanASecond) {
    EXPECT_EQ(WaitNextFrame(), 1);  // window from tick 0 closes at once
    int last = 0;
    for (int frame = 2; frame <= 21; ++frame) {
        plat::SleepMs(50);
        GameFrameTick();
        last = WaitNextFrame();
        EXPECT_EQ(last, 1) << frame;  // 1000 ms is not more than a second
    }
    plat::SleepMs(50);
    GameFrameTick();
    EXPECT_EQ(WaitNextFrame(), 21);  // 21 frames in 1050 ms
}

TEST_F(Handshake, CloseWithoutAGameThreadDoesNotWait) {
    auto close = std::async(std::launch::async, [] { return GameCloseRequest(); });
    ASSERT_EQ(close.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(close.get(), 1);
    EXPECT_TRUE(quitRequested.load());
}

TEST_F(Handshake, CloseWhileTheGameWaitsReleasesItUntilItEnds) {
    ASSERT_TRUE(plat::CreateMainWindow("Class Tessel", "Untitled", 640, 480, TestProc));
    std::atomic<int> frames{0};
    gameThreadBody = [&] {
        while (!quitRequested.load()) {
            WaitNextFrame();
            ++frames;
        }
    };
    GameStartWithBody();
    EXPECT_EQ(plat::GetWindowText(), "VELGRANE");
    EXPECT_EQ(appState.frameRate, 20u);
    EXPECT_EQ(appState.joystickPolling, 1);
    EXPECT_FALSE(plat::headless::CursorVisible());
    EXPECT_EQ(appState.closeCallback, &GameCloseRequest);
    // No frame loop runs: the game takes its first frame and then blocks.
    while (frames.load() < 1) std::this_thread::yield();
    EXPECT_EQ(GameCloseRequest(), 1);
    EXPECT_TRUE(gameThreadFinished.load());
    EXPECT_TRUE(plat::headless::CursorVisible());
}

TEST_F(Handshake, AModeLoopThatEndsByItselfClosesTheWindow) {
    ASSERT_TRUE(plat::CreateMainWindow("Class Tessel", "Untitled", 640, 480, TestProc));
    gameThreadBody = [] {
        for (int i = 0; i < 3 && !quitRequested.load(); ++i) WaitNextFrame();
    };
    GameStartWithBody();
    // The main thread's part: messages and releases until the window is gone.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (plat::MainWindowExists() && std::chrono::steady_clock::now() < giveUp) {
        plat::WindowMessage m;
        while (plat::PeekWindowMessage(m)) plat::DispatchWindowMessage(m);
        GameFrameTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(plat::MainWindowExists());
    EXPECT_TRUE(finishedWhenClosed.load());  // set before the thread asked to close
    EXPECT_TRUE(quitRequested.load());
    EXPECT_EQ(appState.closing.load(), 1);
}

}  // namespace
