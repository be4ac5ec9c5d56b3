// frame_handshake.h - the game side of the frame handshake that every game loop
// (screens and races alike) keeps: the three shared flags and the per-frame
// wait. The game thread that owns them is flow/game_thread.cpp.
#pragma once
#include <atomic>

// Set by GameCloseRequest (main thread), tested at the head of every game loop.
extern std::atomic<bool> quitRequested;
// Set by GameThreadMain (game thread) once the mode loop has returned.
extern std::atomic<bool> gameThreadFinished;
// Set by WaitNextFrame (game thread) when it takes a frame, cleared by the main
// thread's frame pass and close request.
extern std::atomic<bool> frameBusy;

// Blocks until the main thread has released a frame; returns frames per second.
int WaitNextFrame();
