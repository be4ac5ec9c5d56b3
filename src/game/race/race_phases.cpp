// race_phases.cpp - the drive of a one-car race (see race_phases.h).
#include "game/race/race_phases.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "game/race/flying_car.h"
#include "game/race/record_list.h"

namespace {

// A number line of a replay file, read as atol reads it (not a number gives 0),
// kept within int.
int ParseNumberLine(const std::string& line) {
    long value = std::strtol(line.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

void StepCar(FlyingCar& car, Object3D& track, ControlSource& source, RacePhase phase) {
    if (const std::optional<CarControls> next = source.Next(phase)) {
        car.DriveStep(track, *next);
    } else {
        car.CoastStep(track);
    }
}

void SettleAndCountDown(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show) {
    // Settling: nothing is shown and no frame is waited for.
    for (int n = kSettlingSteps + 1; !show.QuitRequested();) {
        if (--n <= 0) break;
        StepCar(car, track, source, RacePhase::Settling);
        show.AfterCarStep(car);
    }
    // Countdown: 29 frames; a player's car still only coasts.
    for (int n = kCountdownSteps + 1; !show.QuitRequested();) {
        if (--n <= 0) break;
        StepCar(car, track, source, RacePhase::Countdown);
        show.AfterCarStep(car);
        show.CountdownFrame(car, n);
    }
}

RaceEnd RaceProper(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show) {
    const bool playedBack = car.replayMode == kReplayPlayBack;
    while (!show.QuitRequested()) {
        show.BeforeRaceStep(car);
        StepCar(car, track, source, RacePhase::Race);
        show.AfterCarStep(car);
        show.AfterRaceStep(car);
        // Tested in this order.
        if (car.HasFinished()) return RaceEnd::Finished;
        if (car.IsWrecked()) return RaceEnd::Wrecked;
        if (show.PlayerEndsRace(playedBack)) return RaceEnd::Player;
        if (playedBack && source.Ended()) return RaceEnd::RecordsEnded;
    }
    return RaceEnd::Quit;
}

void RunOut(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show) {
    for (int n = kRunOutSteps + 1; !show.QuitRequested();) {
        if (--n <= 0) break;
        StepCar(car, track, source, RacePhase::RunOut);
        show.AfterCarStep(car);
        show.RunOutFrame(car);
    }
}

void ReadReplayHeader(const std::string& file, int& courseNumber, int& carNumber) {
    RecordList header;
    header.SetFileName(file);
    header.Load();
    ReplayHeaderOf(header, courseNumber, carNumber);
}

void ReplayHeaderOf(const RecordList& replay, int& courseNumber, int& carNumber) {
    RecordList header;
    header.lines.assign(replay.lines.begin(), replay.lines.begin() + std::min<size_t>(2, replay.lines.size()));
    header.Seek(0);
    std::string line;  // stays empty for a missing line: 0
    header.Get(line);
    courseNumber = ParseNumberLine(line);
    line.clear();
    header.Next();
    header.Get(line);
    carNumber = ParseNumberLine(line);
}

void AttachReplay(FlyingCar& car, int replayMode, const std::string& file, int courseNumber, int carNumber) {
    car.replayMode = replayMode;
    if (replayMode != kReplayNone) car.records.SetFileName(file);
    if (replayMode == kReplayRecord) {
        car.records.Append(std::to_string(courseNumber));
        car.records.Append(std::to_string(carNumber));
    }
}

std::vector<std::string> ReplaySteps(const std::string& file) {
    RecordList records;
    records.SetFileName(file);
    records.Load();
    if (records.lines.size() <= 2) return {};
    return std::vector<std::string>(records.lines.begin() + 2, records.lines.end());
}
