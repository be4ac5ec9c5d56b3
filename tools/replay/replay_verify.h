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
#include "game/race/time_attack.h"

namespace replay {

// What driving a replay gives (replay_driver.h), and for a time-attack record
// file also whether it proves.
struct Verdict : ReplayVerdict {
    bool isRecord = false;
    RecordClaim claim;
    bool proven = false;
    std::string whyNot;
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
    // The same of lines already read (a time-attack record's replay).
    Verdict Verify(const RecordList& replay, int lapLimit, std::FILE* trace = nullptr);
    // Drives records once Start has run.
    ReplayDriver& Driver() { return *driver_; }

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

// One line of the records listing: a file of the records folder, proven or not.
struct RecordEntry {
    std::string file;   // its name in the folder
    RecordCheck check;
};
// Every regular "*.txt" file of the folder, in the order of their names, read
// and proven. False, with why, when the folder cannot be read.
bool ListRecords(const std::string& folder, ReplayDriver& driver, std::vector<RecordEntry>& out, std::string& why);
std::string FormatRecordText(const RecordEntry& e);
std::string FormatRecordJson(const RecordEntry& e);
// A JSON string literal of arbitrary bytes: quotes, backslashes and control
// characters escaped, bytes that are not UTF-8 replaced by U+FFFD.
std::string JsonString(const std::string& bytes);

}  // namespace replay
