// race_one_player.h - the races with one car: the plain one-player race and the
// replay race, which records the player's drive or plays a recorded one back.
#pragma once
#include <string>

#include "game/race/replay_mode.h"

// Course and car numbers are brought into range and written back.
void RunOnePlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber);

// replayMode (replay_mode.h): none (a plain race of lapCount laps), record into
// replayFile, or play replayFile back (course and car then come from the file).
// False when the recorded drive could not be saved (logged); a race left before
// its first step records nothing and leaves the file as it was.
bool RunReplayRace(std::string musicPath, int courseNumber, int carNumber, int lapCount,
                   int replayMode, std::string replayFile);
