// game_thread.h - the game side of the frame handshake: the three shared flags,
// the per-frame wait of every game loop, and the game thread's entry.
#pragma once
#include <atomic>
#include <functional>

#include "app/entry.h"

// Set by GameCloseRequest (main thread), tested at the head of every game loop.
extern std::atomic<bool> quitRequested;
// Set by GameThreadMain (game thread) once the mode loop has returned.
extern std::atomic<bool> gameThreadFinished;
// Set by WaitNextFrame (game thread) when it takes a frame, cleared by the main
// thread's frame pass and close request.
extern std::atomic<bool> frameBusy;

// What the library calls (the program hands them to KorrinMain).
int GameStart();
// GameStart with something else than the mode loop on the game thread (empty: the
// mode loop), e.g. playtest's --race runs one race. The body must behave like the
// mode loop: call WaitNextFrame once per frame, test quitRequested at the head of
// each loop, and return once it is set (or when it is done: the game thread then
// closes the window itself). gameThreadFinished is set after it returns.
int GameStartRunning(std::function<void()> body);
void GameFrameTick();
int GameCloseRequest();
// Instead of GameStart in a screen-saver build started for configuration; this
// game is not built so, and it does nothing.
void GameConfigure();
// After the frame loop has ended, before the program's static objects go: waits
// for the game thread to return (it has set its finished flag).
void GameJoinThread();
// The game as the program hands it to the library's entry.
inline GameCalls KorrinGame() { return GameCalls{GameStart, GameFrameTick, GameJoinThread}; }

// Blocks until the main thread has released a frame; returns frames per second.
int WaitNextFrame();

// Whether GameStart managed to start the game thread.
bool GameThreadStarted();
