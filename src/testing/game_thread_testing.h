// game_thread_testing.h - the game thread as tests and tools (playtest, autopilot)
// drive it: another body on the game thread, and the handshake started afresh
// between tests. Part of the ktesting library, which the program never links.
#pragma once
#include <functional>

#include "app/entry.h"

// What the game thread of KorrinGameWithBody and GameStartWithBody runs; empty:
// the mode loop. Set it before the program starts (see GameStartRunning).
extern std::function<void()> gameThreadBody;
// GameStart with gameThreadBody on the game thread.
int GameStartWithBody();
// The game as KorrinGame, started by GameStartWithBody.
GameCalls KorrinGameWithBody();

// Back to the state at program start (flags false, statistics 0); for tests that
// run the handshake more than once in one process. Joins a finished game thread.
void ResetGameThreadForTests();
