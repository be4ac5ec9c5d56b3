// race_two_phases.h - the drive of the two-car race, apart from what it shows:
// both cars settle (19 steps) and count down (29), race until an end with the
// contact tested once a frame between car 1's step and car 2's, then roll on
// through 59 result steps. Each car's controls come from its source. The game's
// drives (one keyboard, networked, replayed: race_two_player.cpp) and the replay
// driver call these same phases, so a record drives the same race everywhere.
#pragma once
#include "game/race/control_sources.h"
#include "game/race/race_phases.h"

class FlyingCar;
class Object3D;

constexpr int kResultSteps = 59;
constexpr int kTwoCarLaps = 2;

// Both cars on the start: two laps each, player 2 one unit to the right of
// player 1 and one behind, both facing +z (sqrt(2) apart, clear of each other).
void PlaceTwoCars(FlyingCar& car1, FlyingCar& car2);

// What the two-car race does between the cars' steps; every hook does nothing
// by default. player is 1 (the left half) or 2 (the right half).
class TwoCarShow {
public:
    virtual ~TwoCarShow() = default;
    // Tested at the head of every phase loop: true ends the loop.
    virtual bool QuitRequested() { return false; }
    // After each car's countdown step (n from 29 down to 1), and after both.
    virtual void CountdownHalf(FlyingCar& /*car*/, int /*player*/, int /*n*/) {}
    virtual void CountdownFrameDone() {}
    // At the head of each race frame, before either car steps: false ends the
    // race early (the networked drive's lost peer).
    virtual bool BeginRaceFrame() { return true; }
    // Around each car's race step (its picture before, its half presented after).
    virtual void BeforeRaceStep(FlyingCar& /*car*/, int /*player*/) {}
    virtual void AfterRaceStep(FlyingCar& /*car*/, int /*player*/) {}
    // After both cars' steps: false ends the race early (a failed state check).
    virtual bool EndRaceFrame() { return true; }
    // The players' key that leaves the race, tested after the cars' own ends.
    virtual bool PlayerEndsRace() { return false; }
    // After each car's result step, and after both.
    virtual void ResultHalf(FlyingCar& /*car*/, int /*player*/) {}
    virtual void ResultFrameDone() {}
};

struct TwoCarRace {
    FlyingCar& car1;
    FlyingCar& car2;
    ControlSource& source1;
    ControlSource& source2;
    Object3D& track;
    bool playedBack = false;  // the race also ends when both records have run out
};

struct TwoCarEnd {
    RaceEnd end = RaceEnd::Quit;  // Finished or Wrecked with a winner; Player, RecordsEnded, Quit without
    int winner = 0;               // 1 or 2, 0 for none
    bool endedEarly = false;      // the show ended it (BeginRaceFrame or EndRaceFrame)
};

void SettleAndCountDown(TwoCarRace& race, TwoCarShow& show);
TwoCarEnd RaceProper(TwoCarRace& race, TwoCarShow& show);
void RunOut(TwoCarRace& race, TwoCarShow& show);
