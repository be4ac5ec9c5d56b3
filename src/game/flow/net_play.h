// net_play.h - "Sumple VS" across two machines: korrin --net opens the session
// choosers before the game (create a session, or join one found on the LAN),
// korrin --net HOST[:PORT] joins a host by address; in the main menu "Sumple VS"
// then runs the networked race. The host chooses course and music, each player
// his own car with player 1's keys; both see the same selection before the race.
#pragma once
#include <string>

// The host's session port when none is given: what --net HOST joins.
constexpr int kNetPlayPort = 28764;
// The record of the last networked race, beside the program (or in the user's
// data folder when the game's folder is not writable); "RePlay" plays it back
// while a session is open.
inline constexpr const char* kNetRaceRecord = "zzz_vs.txt";

// From the command line, before the program starts: address empty for the
// choosers, else "HOST" or "HOST:PORT". inputDelay in steps (0: the default).
void RequestNetPlay(const std::string& address, int inputDelay);
// The lockstep's input delay for the networked race (0: the default), in either
// order with --net.
void SetNetPlayInputDelay(int steps);
int NetPlayInputDelay();

// At start-up on the main thread, with the main window there (the choosers pump
// its messages). Cancelled or failed: the game starts as without --net.
void OpenNetPlaySession();
// A session is open: mode 4 runs the networked race.
bool NetPlayActive();

// Game thread: mode 4 over the session, from the selections to the race's end.
void RunNetVersus();
// Game thread: the last networked race played back; false when there is none.
bool RunNetReplay(const std::string& music);
