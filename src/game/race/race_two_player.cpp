// race_two_player.cpp - the two-player race is not built yet: its call only says
// so, and the mode loop goes back to the title.
#include "game/race/race_two_player.h"

#include "app/diagnostics.h"

void RunTwoPlayerRace(const std::string& music, int& course, int& car1, int& car2) {
    DebugLog("two-player race not built yet (course %d, cars %d and %d, music %s)\n", course, car1, car2,
             music.c_str());
}
