// replay_verify.h - what a replay file holds, learnt by driving it: the file is
// played back headless, with no window, pictures or sound, through the same
// phases and steps as the replay race (race_phases.h), and the race's figures are
// read off the car. Course meshes are loaded once per course and shared by every
// file of a run.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/race/replay_driver.h"

namespace replay {

// What driving a replay gives (replay_driver.h).
using Verdict = ReplayVerdict;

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
    // The same of lines already read (a time-attack record's replay).
    Verdict Verify(const RecordList& replay, int lapLimit, std::FILE* trace = nullptr);

private:
    std::unique_ptr<ReplayDriver> driver_;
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
