// race_two_player.h - the two-player race on a split screen.
#pragma once
#include <string>

// Course and car numbers are brought into range and written back.
void RunTwoPlayerRace(const std::string& music, int& course, int& car1, int& car2);
