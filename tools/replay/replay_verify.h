// replay_verify.h - what a replay file holds, learnt by driving it: the file is
// played back headless, with no window, pictures or sound, through the same
// phases and steps as the replay race (race_phases.h), and the race's figures are
// read off the car. Course meshes are loaded once per course and shared by every
// file of a run.
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/race/race_phases.h"

class Object3D;

namespace replay {

// The race a replay drives, with its figures as they stand when the race proper
// ends (the run-out that follows adds steps and lap time, not figures).
struct Verdict {
    std::string file;
    bool readable = false;
    std::string error;  // why the file could not be verified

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
};

class Verifier {
public:
    Verifier();
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Starts the scene (frames only) with dataDir as the working folder the
    // courses and cars are read from. False, with the reason, when it cannot.
    bool Start(const std::string& dataDir, std::string& error);

    // Drives one replay of lapLimit laps; with trace, writes one line per step as
    // playtest --trace does. file is taken as given (relative to the data folder
    // once Start has run: callers pass absolute names).
    Verdict Verify(const std::string& file, int lapLimit, std::FILE* trace = nullptr);

private:
    Object3D* Track(int course, const std::string& trackFile, std::string& error);
    std::map<int, std::unique_ptr<Object3D>> tracks_;
    std::set<int> carMeshes_;
    bool started_ = false;
};

// The folder that holds the game's courses: the first of the candidates in
// which course 1's track is found; "" when none.
std::string FindDataFolder(const std::vector<std::string>& candidates);

const char* EndName(RaceEnd end);
// Readable lines for people, one JSON object on one line for programs.
std::string FormatText(const Verdict& v);
std::string FormatJson(const Verdict& v);
// A JSON string literal of arbitrary bytes: quotes, backslashes and control
// characters escaped, bytes that are not UTF-8 replaced by U+FFFD.
std::string JsonString(const std::string& bytes);

}  // namespace replay
