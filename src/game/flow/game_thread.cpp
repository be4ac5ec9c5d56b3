// game_thread.cpp - the game thread and its frame handshake with the main thread:
// GameStart, GameFrameTick, GameCloseRequest, GameThreadMain, WaitNextFrame.
// frameBusy is a one-slot handshake (the main thread clears it, the game thread
// waits for the clear and sets it). The wait blocks on the atomic itself (C++20
// wait/notify) instead of spinning: it is released by exactly the same clears, so
// there is still no backlog, but a waiting game burns no processor.
#include "game/flow/game_thread.h"
#include "game/flow/game_thread_local.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

#include "app/input.h"
#include "app/shell.h"
#include "base/diagnostics.h"
#include "display/present.h"
#include "game/flow/game_mode_loop.h"
#include "game/flow/net_play.h"
#include "platform/backend.h"
#include "platform/frame_loop.h"
#include "scene/in_between.h"

std::atomic<bool> quitRequested{false};
std::atomic<bool> gameThreadFinished{false};
std::atomic<bool> frameBusy{false};
FrameStatistics frameStatistics;
std::thread gameThread;
std::atomic<bool> gameThreadStarted{false};

namespace {

void ReleaseFrame() {
    frameBusy.store(false);
    frameBusy.notify_all();
}

// A process that exits while the game thread still runs (a library calling
// exit(), say) must not destroy the thread object joinable, which aborts: the
// thread is asked to quit and given a moment to end, then joined, or else let go.
void SettleGameThreadAtExit() {
    if (!gameThread.joinable()) return;
    if (gameThread.get_id() == std::this_thread::get_id()) {
        gameThread.detach();
        return;
    }
    quitRequested.store(true);
    for (int i = 0; i < 40 && !gameThreadFinished.load(); ++i) {
        ReleaseFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (gameThreadFinished.load()) gameThread.join();
    else gameThread.detach();
}

// The game thread: the body (the mode loop when empty), then its end.
void GameThreadMain(const std::function<void()>& body) {
    if (body) body();
    else GameModeLoop();
    gameThreadFinished.store(true);
    plat::NoteGameThreadRunning(false);
    if (!quitRequested.load()) RequestClose();
    DebugLog("サブスレッド終了\n");
}

}  // namespace

int GameStart() { return GameStartRunning(nullptr); }

int GameStartRunning(std::function<void()> body) {
    DebugLog("開始\n");
    ShowMouseCursor(0);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    SetWindowTitle("VELGRANE");
    SetFrameRate(20);
    EnableJoystick(1);
    // korrin --net: the session before the game, on this thread, which owns the window.
    OpenNetPlaySession();
    SetCloseCallback(GameCloseRequest);
    plat::NoteGameThreadRunning(true);
    static const bool settleAtExit = std::atexit(SettleGameThreadAtExit) == 0;
    (void)settleAtExit;
    try {
        gameThread = std::thread(GameThreadMain, std::move(body));
        gameThreadStarted.store(true);
        return 1;
    } catch (const std::system_error&) {
        // Not started: GameCloseRequest treats it as finished (below).
        plat::NoteGameThreadRunning(false);
        DebugLog("ゲームスレッドを開始できません\n");
        return 0;
    }
}

void GameFrameTick() { ReleaseFrame(); }

int GameCloseRequest() {
    quitRequested.store(true);
    // A thread that never started will never finish: do not wait for it.
    while (gameThreadStarted.load() && !gameThreadFinished.load()) {
        ReleaseFrame();
        plat::SleepMs(50);
    }
    ShowMouseCursor(1);
    DebugLog("メインスレッド終了関数終端\n");
    return 1;
}

void GameConfigure() {}

int WaitNextFrame() {
    // The frame's drawing is done: what it presented (both halves of a split
    // screen) goes to the window as one picture.
    ShowComposedFrame();
    // A modern display shows the pictures between this step and the next while
    // the frame waits for its release.
    DrawInBetweenPictures(frameStatistics.lastFrameTick, [] { return !frameBusy.load(); });
    plat::NoteGameFrameWait();
    frameBusy.wait(true);  // returns once frameBusy is false (at once if it already is)
    frameBusy.store(true);
    plat::YieldThread();
    const uint32_t now = plat::NowMs();
    plat::YieldThread();
    // The game thread has no message queue of its own on this platform, so there is
    // no message to pump here.
    FrameStatistics& stats = frameStatistics;
    stats.lastFrameTick = now;
    ++stats.framesThisSecond;
    // The first counting window runs from tick 0, so the first call closes it
    // whatever the clock reads (the system tick counter starts at 1000 here).
    if (!stats.firstWindowClosed || now - stats.secondStartTick > 1000) {
        stats.firstWindowClosed = true;
        stats.secondStartTick = now;
        stats.framesPerSecond = stats.framesThisSecond;
        stats.framesThisSecond = 0;
    }
    return stats.framesPerSecond;
}

void GameJoinThread() {
    if (!gameThread.joinable()) return;
    // The thread has set its finished flag and is returning; a thread that has not
    // (no close request ever ran) is left to end with the process.
    if (gameThreadFinished.load()) gameThread.join();
    else gameThread.detach();
}

bool GameThreadStarted() { return gameThreadStarted.load(); }
