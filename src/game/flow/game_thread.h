// game_thread.h - the game side of the frame handshake: the three shared flags,
// the per-frame wait of every game loop, and the game thread's entry.
#pragma once
#include <atomic>

extern std::atomic<bool> quitRequested;
extern std::atomic<bool> gameThreadFinished;
extern std::atomic<bool> frameBusy;

// Blocks until the main thread has released a frame; returns frames per second.
int WaitNextFrame();
void GameThreadMain();
