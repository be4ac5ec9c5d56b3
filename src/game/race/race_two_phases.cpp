// race_two_phases.cpp - the drive of the two-car race (see race_two_phases.h).
#include "game/race/race_two_phases.h"

#include "game/race/flying_car.h"

// Drives both cars through a race by calling StepCar in fixed order, car 1 before car 2, with the
// TwoCarShow hooks called between steps. PlaceTwoCars comes first, then SettleAndCountDown,
// RaceProper and RunOut share one TwoCarRace. Car 2 is moved relative to where it already stands,
// so placing twice would shift it twice.
void PlaceTwoCars(FlyingCar& car1, FlyingCar& car2) {
    car1.lapLimit = kTwoCarLaps;
    const Vec3 start = car2.body.GetPosition();
    car2.body.SetPosition(start.x + 1.0f, start.y, start.z - 1.0f);
    car2.lapLimit = kTwoCarLaps;
}

void SettleAndCountDown(TwoCarRace& r, TwoCarShow& show) {
    // Settling: both cars drop onto the track; nothing is shown.
    for (int n = kSettlingSteps + 1; !show.QuitRequested();) {
        // Decrementing before the test makes the body see n from kSettlingSteps down to 1.
        if (--n <= 0) break;
        StepCar(r.car1, r.track, r.source1, RacePhase::Settling);
        StepCar(r.car2, r.track, r.source2, RacePhase::Settling);
    }
    for (int n = kCountdownSteps + 1; !show.QuitRequested();) {
        if (--n <= 0) break;
        StepCar(r.car1, r.track, r.source1, RacePhase::Countdown);
        show.CountdownHalf(r.car1, 1, n);
        StepCar(r.car2, r.track, r.source2, RacePhase::Countdown);
        show.CountdownHalf(r.car2, 2, n);
        show.CountdownFrameDone();
    }
}

TwoCarEnd RaceProper(TwoCarRace& r, TwoCarShow& show) {
    TwoCarEnd result;
    while (!show.QuitRequested()) {
        // Stopping here leaves both cars with equal step counts.
        if (!show.BeginRaceFrame()) {
            result.endedEarly = true;
            return result;
        }
        show.BeforeRaceStep(r.car1, 1);
        StepCar(r.car1, r.track, r.source1, RacePhase::Race);
        // Car 1 has already moved this frame; car 2 still stands where its last step left it.
        r.car1.CollideWith(r.car2);
        show.AfterRaceStep(r.car1, 1);
        show.BeforeRaceStep(r.car2, 2);
        StepCar(r.car2, r.track, r.source2, RacePhase::Race);
        show.AfterRaceStep(r.car2, 2);
        // Returning here skips the tests below, so a finish in this same frame gives no winner.
        if (!show.EndRaceFrame()) {
            result.endedEarly = true;
            return result;
        }
        // Tested in this order: when both cars finish in the same frame, player 1
        // wins; a wrecked car loses whatever the other's lap.
        if (r.car1.HasFinished() || r.car2.IsWrecked()) {
            result.winner = 1;
            // If both cars are wrecked in one frame, player 1 wins by Wrecked.
            result.end = r.car1.HasFinished() ? RaceEnd::Finished : RaceEnd::Wrecked;
            return result;
        }
        if (r.car2.HasFinished() || r.car1.IsWrecked()) {
            result.winner = 2;
            result.end = r.car2.HasFinished() ? RaceEnd::Finished : RaceEnd::Wrecked;
            return result;
        }
        if (show.PlayerEndsRace()) {
            result.end = RaceEnd::Player;
            return result;
        }
        // One record running out is not enough; the race goes on until both have.
        if (r.playedBack && r.source1.Ended() && r.source2.Ended()) {
            result.end = RaceEnd::RecordsEnded;
            return result;
        }
    }
    // Reached only on a quit: end stays Quit, winner 0 and endedEarly false.
    return result;
}

void RunOut(TwoCarRace& r, TwoCarShow& show) {
    // The result in place of the one-car run-out: both roll on.
    for (int n = kResultSteps + 1; !show.QuitRequested();) {
        // With kResultSteps at 59, n starts at 60 and the body runs for 59 to 1.
        if (--n <= 0) break;
        StepCar(r.car1, r.track, r.source1, RacePhase::RunOut);
        show.ResultHalf(r.car1, 1);
        StepCar(r.car2, r.track, r.source2, RacePhase::RunOut);
        show.ResultHalf(r.car2, 2);
        show.ResultFrameDone();
    }
}
