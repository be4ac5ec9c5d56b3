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
struct RaceRecord;

// One car's figures in a two-car race, as the one-car verdict keeps them.
struct CarFigures {
    int car = 0;
    std::string carName;
    bool finished = false, wrecked = false;
    int lapsCompleted = 0;
    std::vector<float> lapTimes;
    std::vector<int> lapSteps;
    int currentLap = 1;
    float currentLapTime = 0;
    int lapCounter = 1;
    int durability = 0;
    int bestLap = 0;
    float lap1Driven = 0;
    float raceTime = 0;
};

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

    // A two-car record: both cars' figures (the fields above hold car 1's, but
    // finished: the race ended by either car's finish) and the winner, 1 or 2,
    // or 0 for none.
    bool twoCar = false;
    int winner = 0;
    std::vector<CarFigures> cars;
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
    // A two-car record through the two-car race's phases (two laps); the trace
    // has both cars' steps in turn, as playtest --replay2 --trace writes them.
    ReplayVerdict DriveTwoCar(const RaceRecord& record, std::FILE* trace = nullptr);

private:
    Object3D* Track(int course, const std::string& trackFile, std::string& error);
    // The mesh of a car in its slot, loaded once; 0 with the reason when it does not load.
    int CarSlot(int car, const std::string& modelFile, std::string& error);
    std::map<int, std::unique_ptr<Object3D>> tracks_;
    std::set<int> carMeshes_;
};
