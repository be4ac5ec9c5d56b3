// replay_driver.h - a replay driven through the race's own phases with nothing
// shown or heard, and the race's figures read off the car: what korrin-replay
// reports and what proves a time-attack record. The tracks and car meshes it
// needs go into slots of their own above the race's, each loaded once per
// driver and emptied when the driver goes. Its tracks stand in the scene while
// it lives: a screen keeps a driver only between two of its pictures.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/race/race_phases.h"
#include "scene/object3d.h"

class RecordList;

// The race a replay drives, with its figures as they stand when the race proper
// ends (the run-out that follows adds steps and lap time, not figures).
struct ReplayVerdict {
    std::string file;
    bool readable = false;
    std::string error;  // why the replay could not be driven

    int course = 0, car = 0;  // as the race brings them into range
    std::string carName;
    int lapLimit = 3;
    int steps = 0;       // every step, settling to run-out (the lines of its trace)
    int raceSteps = 0;   // steps of the race proper
    RaceEnd end = RaceEnd::Quit;
    bool finished = false, wrecked = false;
    int lapsCompleted = 0;
    std::vector<float> lapTimes;  // seconds of laps 1 .. lapsCompleted, as the race display keeps them
    std::vector<int> lapSteps;    // steps of those laps
    int currentLap = 1;
    float currentLapTime = 0;     // the running lap's (the last lap's when finished)
    int lapCounter = 1;
    int durability = 0;
    int bestLap = 0;              // number of the fastest completed lap, 0 when none
    // Lap 1 without the settling and countdown steps its timer also counts.
    float lap1Driven = 0;
    // The completed laps' times added in lap order, in single precision.
    float raceTime = 0;
    // Every step's position, speed, durability and laps folded into one number:
    // two drives with equal digests went the same way.
    uint64_t digest = 0;
};

class ReplayDriver {
public:
    ReplayDriver() = default;
    ~ReplayDriver();
    ReplayDriver(const ReplayDriver&) = delete;
    ReplayDriver& operator=(const ReplayDriver&) = delete;

    // Drives the replay's lines (two number lines, then one line per step) as
    // the replay race plays them, in a race of lapLimit laps; with trace, one
    // line per step as playtest --trace writes them. The car is never heard and
    // no step observer sees it.
    ReplayVerdict Drive(const RecordList& replay, int lapLimit, std::FILE* trace = nullptr);

private:
    Object3D* Track(int course, const std::string& trackFile, std::string& error);
    std::map<int, std::unique_ptr<Object3D>> tracks_;
    std::set<int> carMeshes_;
};
