// race_options.cpp - playtest's race options: --race COURSE,CAR drives one race
// without the menus, --replay FILE plays a replay back (--laps N, default 3),
// --record FILE records the --race drive, --trace FILE writes one line per car
// step. Relative file names are taken from the folder playtest was started in.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "game/race/flying_car.h"
#include "game/race/race_one_player.h"
#include "game/race/step_trace.h"
#include "playtest_options.h"
#include "race_trace.h"

namespace {

// Runs a single race, records it, plays a replay back or traces its steps, as the command line
// asks. The option handlers only store values in one shared settings object and register a pair of
// hooks, so conflicts between options are judged in StartRace, once all are known. StartRace also
// opens the trace and puts the chosen race into gameThreadBody as a closure. FinishRace closes the
// trace and checks that the record file was really saved.
struct RaceSettings {
    bool race = false;
    int course = 1, car = 1;
    std::string replayFile;
    std::string recordFile;
    std::string traceFile;
    int laps = 3;
    bool lapsGiven = false;
};
RaceSettings settings;

std::FILE* traceOut = nullptr;
bool traceCarColumn = false;
bool traceFailed = false;
// The record file before the race: a save replaces it (a new inode) or creates it.
bool recordExisted = false;
// Meaningful only while recordExisted is true.
ino_t recordInode = 0;

void TraceStep(const FlyingCar& car, void*) {
    if (traceOut == nullptr) return;
    const std::string line = FormatStepTrace(car);
    const int written = traceCarColumn ? std::fprintf(traceOut, "%d %s\n", car.controller, line.c_str())
                                       : std::fprintf(traceOut, "%s\n", line.c_str());
    // A failed write is only remembered here; FinishRace reports it once, after the race.
    if (written < 0) traceFailed = true;
}

int StartRace() {
    if (settings.race && !settings.replayFile.empty()) {
        std::fprintf(stderr, "playtest: --race and --replay cannot be combined\n");
        return 2;
    }
    // --race2 reads the same file name through RecordFileOption, so it satisfies --record as well.
    if (!settings.recordFile.empty() && !settings.race && !Race2Given()) {
        std::fprintf(stderr, "playtest: --record needs --race COURSE,CAR or --race2 COURSE,CAR1,CAR2\n");
        return 2;
    }
    // laps already holds 3 by default, so only lapsGiven can tell an explicit "--laps 3" from no
    // option.
    if (settings.lapsGiven && settings.replayFile.empty()) {
        std::fprintf(stderr, "playtest: --laps applies to --replay only\n");
        return 2;
    }
    if (!settings.traceFile.empty()) {
        traceOut = std::fopen(settings.traceFile.c_str(), "w");
        if (traceOut == nullptr) {
            std::fprintf(stderr, "playtest: --trace: cannot write %s: %s\n", settings.traceFile.c_str(),
                         std::strerror(errno));
            return 1;
        }
        FlyingCar::SetStepObserver(TraceStep, nullptr);
    }
    struct stat before;
    // The inode is taken before the race so that FinishRace can tell a new save from an old file
    // left in place.
    if (!settings.recordFile.empty() && stat(settings.recordFile.c_str(), &before) == 0) {
        recordExisted = true;
        recordInode = before.st_ino;
    }
    const RaceSettings s = settings;
    // Another option (--race2) already chose what the game runs.
    if ((s.race || !s.replayFile.empty()) && gameThreadBody) {
        // Reached when the --race2 hook ran first; when this hook runs first, StartRace2 finds
        // gameThreadBody set and refuses instead.
        std::fprintf(stderr, "playtest: --race2 cannot be combined with --race or --replay\n");
        return 2;
    }
    if (s.race && !s.recordFile.empty()) {
        gameThreadBody = [s] { RunReplayRace("", s.course, s.car, 3, kReplayRecord, s.recordFile); };
    } else if (s.race) {
        gameThreadBody = [s] {
            int course = s.course, car = s.car;
            RunOnePlayerRace("", course, car);
        };
    } else if (!s.replayFile.empty()) {
        gameThreadBody = [s] { RunReplayRace("", 0, 0, s.laps, kReplayPlayBack, s.replayFile); };
    }
    // With --race2, a --record or --trace option still brings control here, but no branch above
    // matches and gameThreadBody stays as it was.
    return 0;
}

int FinishRace() {
    int result = 0;
    // The observer goes first, so no step is sent to TraceStep once the file is being closed.
    FlyingCar::SetStepObserver(nullptr, nullptr);
    if (traceOut != nullptr) {
        // fclose stands first in the test so the file is closed even after an earlier write error;
        // it also reports buffered lines that could not be flushed.
        if (std::fclose(traceOut) != 0 || traceFailed) {
            std::fprintf(stderr, "playtest: --trace: writing %s failed\n", settings.traceFile.c_str());
            result = 1;
        }
        traceOut = nullptr;
    }
    struct stat after;
    // If the file had inode 41 before the race and still has 41, nothing replaced it and the save
    // counts as failed. A file that did not exist before only has to exist now.
    if (!settings.recordFile.empty() && (stat(settings.recordFile.c_str(), &after) != 0 ||
                                         (recordExisted && after.st_ino == recordInode))) {
        std::fprintf(stderr, "playtest: --record: %s was not written\n", settings.recordFile.c_str());
        result = 1;
    }
    return result;
}

bool hooksAdded = false;
// Several options may call this in one run. A second StartRace would find gameThreadBody set by
// the first and refuse a plain --race.
void AddHooksOnce() {
    if (hooksAdded) return;
    hooksAdded = true;
    AddPlaytestStartHook(StartRace);
    AddPlaytestFinishHook(FinishRace);
}

PlaytestOptionRegistrar raceOption({
    "--race", true, "COURSE,CAR  drive one race (three laps) instead of the mode loop",
    [](const std::string& value, std::string& error) {
        const size_t comma = value.find(',');
        // For "1,3" the comma is at 1, giving course "1" and car "3"; race is set only when both
        // parse.
        if (comma == std::string::npos || !ParseOptionInt(value.substr(0, comma), settings.course) ||
            !ParseOptionInt(value.substr(comma + 1), settings.car)) {
            error = "expected COURSE,CAR, e.g. 1,3";
            return false;
        }
        settings.race = true;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar replayOption({
    "--replay", true, "FILE  play a replay file back (three laps unless --laps)",
    [](const std::string& value, std::string& error) {
        if (value.empty()) {
            error = "expected a file name";
            return false;
        }
        settings.replayFile = FromStartFolder(value);
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar lapsOption({
    "--laps", true, "N  laps of the --replay race",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, settings.laps) || settings.laps < 1) {
            error = "expected a number of laps from 1";
            return false;
        }
        settings.lapsGiven = true;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar recordOption({
    "--record", true, "FILE  record the --race (or --race2) drive into a replay file",
    [](const std::string& value, std::string& error) {
        if (value.empty()) {
            error = "expected a file name";
            return false;
        }
        settings.recordFile = FromStartFolder(value);
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar traceOption({
    "--trace", true, "FILE  write one line per car step: frame x y z speed durability lapCounter currentLap",
    [](const std::string& value, std::string& error) {
        if (value.empty()) {
            error = "expected a file name";
            return false;
        }
        settings.traceFile = FromStartFolder(value);
        AddHooksOnce();
        return true;
    }});

}  // namespace

void SetTraceCarColumn(bool on) { traceCarColumn = on; }
// Empty until --record has been parsed, so read it from a start hook rather than from an option
// handler.
const std::string& RecordFileOption() { return settings.recordFile; }
