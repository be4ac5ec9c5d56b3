// race_phases.cpp - the drive of a one-car race (see race_phases.h).
#include "game/race/race_phases.h"

#include "game/race/flying_car.h"
#include "platform/language.h"

const char* CountdownCaption(int n) {
    // TRANSLATORS: the caption is centred by its cells; a full-width digit stands
    // in the middle, a half-width one left of it.
    if (n >= 21) return plat::Tr("countdown", "３");
    if (n >= 11) return plat::Tr("countdown", "２");
    return plat::Tr("countdown", "１");
}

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

void AttachReplay(FlyingCar& car, int replayMode, const std::string& file, int courseNumber, int carNumber) {
    car.replayMode = replayMode;
    if (replayMode != kReplayNone) car.records.SetFileName(file);
    if (replayMode == kReplayRecord) {
        car.records.Append(std::to_string(courseNumber));
        car.records.Append(std::to_string(carNumber));
    }
}
