// race_trace.h - what the race options of playtest share: the shape of the --trace
// lines and the --record file, which --race2 records too.
#pragma once
#include <string>

// With the car column, every line starts with the car's player (1 or 2): the
// networked race's form "car frame x y z speed durability lapCounter currentLap".
void SetTraceCarColumn(bool on);

// --race2 is on the command line (race2_options.cpp).
bool Race2Given();
// The --record file ("" when none), taken from the start folder.
const std::string& RecordFileOption();
