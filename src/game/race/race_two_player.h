// race_two_player.h - the two-player race ("Sumple VS") on a split screen: player
// 1's view in the left half, player 2's in the right, and a result of "Ｗｉｎ" and
// "Ｌｏｏｓ" in the two halves at the end.
#pragma once
#include <string>

// Course and car numbers are brought into range and written back.
//
// The outcome is noted for watching tools (flow_trace.h) as the event
// "race-two-player-result" with the value "1" or "2" (the winning player) or "0"
// (the race was left with "A" or by closing the program: no winner).
void RunTwoPlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2);
