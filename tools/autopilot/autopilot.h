// autopilot.h - a driver for the real FlyingCar of the race: it works the four
// controls (throttle, brake, left, right) as a player would, following a
// course's centre line. It is a source of controls run through the race's own
// phases (race_phases.h) on the course as the race loads it. Its drive is written
// as a replay, so "zdemo.txt" is one of its laps.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"

namespace autopilot {

struct DriveResult {
    bool finished = false;
    bool wrecked = false;
    int durability = 0;
    int wallContacts = 0;
    int raceSteps = 0;
    int brakeSteps = 0;            // race steps with the brake held
    int fastSteps = 0;             // race steps at 95 % of top speed or more
    std::vector<float> lapTimes;   // seconds of laps 1..lapLimit
    std::vector<std::string> replay;  // the replay file's lines
    std::vector<Vec3> trace;       // the car's position after every step
    double caution = 0;            // the corner-speed factor that drove this
};

// Drives `laps` laps of course 1..5 with car 1..11. The working directory must
// hold the course's driving surface and the car's mesh (the caller sets it).
// Tries ever more careful corner speeds until a drive finishes without touching
// a wall (or, failing that, without being wrecked).
DriveResult Drive(int course, int car, int laps);

// One drive at a given corner-speed factor (1 = the car's full steering).
DriveResult DriveWithCaution(int course, int car, int laps, double caution);

// Makes `dir` a working folder for a drive: links the course files and car
// meshes found in `dataDir`, and writes a plain box mesh for any car mesh that
// is missing (the mesh does not take part in the driving).
bool PrepareFolder(const std::string& dir, const std::string& dataDir);

// Developer trace: wall contacts (and with everyStep every decision) go to out;
// nullptr turns it off.
void SetTrace(FILE* out, bool everyStep);

// Writes the replay lines as the race's RecordList does (no newline after the last).
bool WriteReplay(const std::string& path, const std::vector<std::string>& lines);

}  // namespace autopilot
