// game_mode_loop.h - the game thread's mode loop: screen after screen until the
// program closes.
#pragma once

// Returns only after quitRequested is set.
void GameModeLoop();
