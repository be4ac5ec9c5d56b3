// game_thread_testing.cpp - the game thread driven by tests and tools (see
// game_thread_testing.h).
#include "testing/game_thread_testing.h"

#include "game/flow/game_thread.h"
#include "game/flow/game_thread_local.h"

// Puts a replaceable body on the game thread through the normal start path, and resets the
// handshake between runs.
std::function<void()> gameThreadBody;

int GameStartWithBody() { return GameStartRunning(gameThreadBody); }

GameCalls KorrinGameWithBody() { return GameCalls{GameStartWithBody, GameFrameTick, GameJoinThread}; }

void ResetGameThreadForTests() {
    if (gameThread.joinable()) {
        // Joining a thread that still runs could block without end, so that one is detached;
        // either way the handle is no longer joinable.
        if (gameThreadFinished.load()) gameThread.join();
        else gameThread.detach();
    }
    quitRequested.store(false);
    gameThreadFinished.store(false);
    frameBusy.store(false);
    gameThreadStarted.store(false);
    frameStatistics = {};
}
