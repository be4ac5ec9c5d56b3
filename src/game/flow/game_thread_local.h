// game_thread_local.h - the game thread's own state (game_thread.cpp), named
// here so that the test support (src/testing) can start a process's handshake
// afresh between tests; nothing of the game reads it.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

// Frame statistics: the game thread's alone (WaitNextFrame).
struct FrameStatistics {
    uint32_t lastFrameTick = 0;
    uint32_t secondStartTick = 0;
    int32_t framesThisSecond = 0;
    int32_t framesPerSecond = 0;
    bool firstWindowClosed = false;
};
extern FrameStatistics frameStatistics;

// The main thread starts, joins or lets go of the game thread; gameThreadStarted
// is read by the close request.
extern std::thread gameThread;
extern std::atomic<bool> gameThreadStarted;
