// game_thread.h - the game thread's entry and its calls from the library; the
// frame handshake every game loop keeps is game/frame_handshake.h.
#pragma once
#include <functional>

#include "app/entry.h"
#include "game/frame_handshake.h"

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

// Whether GameStart managed to start the game thread.
bool GameThreadStarted();
