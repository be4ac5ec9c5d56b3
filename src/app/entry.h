// entry.h - the library's program entry: start-up in its fixed order, the frame
// loop until the window is destroyed, then shutdown. Returns the exit code (below).
#pragma once
#include <cstdint>

// The game the library runs: the functions it calls, handed over by the program
// (the library knows no game of its own).
struct GameCalls {
    int (*start)() = nullptr;       // after start-up, before the frame loop (GameStart)
    void (*frameTick)() = nullptr;  // the frame callback (GameFrameTick)
    // After the frame loop has ended, before the program's static objects go:
    // waits for the game thread to return (GameJoinThread).
    void (*joinThread)() = nullptr;
};

int KorrinMain(const GameCalls& game);

// The exit status of a run that could not start (no display, no window, a device
// that failed), and of one that ended because the display connection was lost (the
// program then ends itself, after the shutdown of a close). Every end a player
// chooses is 0; a usage error on the command line is 2.
constexpr int kExitCannotStart = 1;
constexpr int kExitDisplayLost = 1;

// What the last KorrinMain did, for the tools that run the whole program.
struct RunReport {
    bool reachedLoop = false;   // start-up succeeded and the frame loop ran
    bool endedByQuit = false;   // the loop ended on the quit message (window destroyed)
    uint64_t passes = 0;        // frame passes made (active passes only)
};
const RunReport& LastRunReport();

// From the next KorrinMain on: the window is closed after this many frame passes,
// as a user would close it (0, the default: never).
void SetCloseAfterPasses(uint64_t passes);
