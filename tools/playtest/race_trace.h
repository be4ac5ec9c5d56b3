// race_trace.h - how other race options of playtest shape the --trace lines.
#pragma once

// With the car column, every line starts with the car's player (1 or 2): the
// networked race's form "car frame x y z speed durability lapCounter currentLap".
void SetTraceCarColumn(bool on);
