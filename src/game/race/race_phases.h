// race_phases.h - the drive of a one-car race, apart from what it shows: 19
// settling steps, 29 countdown steps, the race proper until an end, 19 run-out
// steps, each step's controls asked of the car's source (control_sources.h), and
// how a replay file is attached to the car. The replay race calls
// these with its pictures, caption and frame waits (RaceShow); the replay
// verifier calls the very same steps with nothing shown, so both drive the car
// identically step for step.
#pragma once
#include <string>
#include <vector>

#include "game/race/control_sources.h"

class FlyingCar;
class Object3D;

// What a race does between the car's steps. Every hook does nothing by default:
// a drive with a bare RaceShow runs the steps alone.
class RaceShow {
public:
    virtual ~RaceShow() = default;
    // Tested at the head of every phase loop: true ends the loop.
    virtual bool QuitRequested() { return false; }
    // After each countdown step; n runs from 29 down to 1.
    virtual void CountdownFrame(FlyingCar& /*car*/, int /*n*/) {}
    // Before each step of the race proper (its picture: a frame lags the car by
    // one step), and after it (overlays, present, frame wait).
    virtual void BeforeRaceStep(FlyingCar& /*car*/) {}
    virtual void AfterRaceStep(FlyingCar& /*car*/) {}
    // The player's keys that end the race, tested after the car's own ends. Each
    // key is polled only when reached, as the four-state key code demands.
    virtual bool PlayerEndsRace(bool /*playedBack*/) { return false; }
    // After each run-out step.
    virtual void RunOutFrame(FlyingCar& /*car*/) {}
    // Right after every step of the car, in all four phases, before the hooks
    // above: what else moves in step with it (a ghost).
    virtual void AfterCarStep(FlyingCar& /*car*/) {}
};

// Steps before the first one the player drives.
constexpr int kSettlingSteps = 19;
constexpr int kCountdownSteps = 29;
// The countdown's caption at step n (29 down to 1): 9 steps of "３", 10 of "２",
// 10 of "１"; both races show it.
const char* CountdownCaption(int n);
constexpr int kRunOutSteps = 19;

enum class RaceEnd { Quit, Finished, Wrecked, Player, RecordsEnded };

// One step of the car in a phase: under what its source gives, or its last controls.
void StepCar(FlyingCar& car, Object3D& track, ControlSource& source, RacePhase phase);

// Phases 1 and 2: the car drops onto the track, then the countdown.
void SettleAndCountDown(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show);
// Phase 3 until an end. A played-back race (the car's replayMode kReplayPlayBack)
// also ends when its source's record runs out.
RaceEnd RaceProper(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show);
// Phase 4: the car rolls on (under its last controls unless its source says otherwise).
void RunOut(FlyingCar& car, Object3D& track, ControlSource& source, RaceShow& show);

// Gives the car its replayMode: kReplayRecord starts a recording with the two
// number lines. A played-back car's controls come from the file's step lines
// (race_record.h reads it).
void AttachReplay(FlyingCar& car, int replayMode, const std::string& file, int courseNumber, int carNumber);
