// step_log.h - a developer's read-only window on a race: with KORRIN_STEP_LOG
// naming a file, the game writes there one line per step of every car a player
// drives (cars played back from a record, such as the attract demo's, are left
// out), so that an outside tool can follow the car while it is driven by keys.
// The line: step x y z dx dy dz speed durability lapCounter currentLap lapTime
// steer accel vx vy vz player, where (dx, dy, dz) is where the car points,
// lapTime the seconds of the current lap, steer and accel what the wheel and the
// pedals have built up, (vx, vy, vz) the motion of a step and player 0 in the
// one-player races, 1 or 2 in the two-player race (both cars' lines in turn).
// Only read from the car: no step and no picture changes with it.
#pragma once
#include <cstdio>
#include <string>

class FlyingCar;

std::string FormatStepLogLine(const FlyingCar& car);

// Opens the file that KORRIN_STEP_LOG names (truncating it) and installs the
// step observer that writes to it (the game's; the tools keep their own).
// Unset or empty: nothing. A file that cannot be opened is reported on
// standard error and the game runs on without it.
void StartStepLogFromEnvironment();

// The same with an open stream (the game's own after the above; tests).
// nullptr stops it.
void StartStepLog(FILE* out);
