// control_sources.h - what drives a car: a source of controls that the race's
// phases ask once per step. The keyboard and pads of a player, a replay record,
// the network peer (the lockstep's flags of the step) and the autopilot are
// sources; none of them writes into the car, whose step takes what they give.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/race/car_controls.h"

enum class RacePhase { Settling, Countdown, Race, RunOut };

class ControlSource {
public:
    virtual ~ControlSource() = default;
    // The controls of the car's next step in this phase; none: the car rolls on
    // under its last ones.
    virtual std::optional<CarControls> Next(RacePhase phase) = 0;
    // A record that has run out: a played-back race ends then.
    virtual bool Ended() const { return false; }
};

// A player's keys and pad (player 1 or 2; 0 counts as 1), read in the race
// proper only. The view keys are read with them and choose the chase view.
class KeyboardSource : public ControlSource {
public:
    KeyboardSource(int player, int& viewMode) : player_(player), viewMode_(viewMode) {}
    std::optional<CarControls> Next(RacePhase phase) override;
    // Reads the keys once: each key's four-state code advances once.
    CarControls Read();

private:
    int player_;
    int& viewMode_;
};

// A car's step lines of a record, one for every step of every phase; past the
// last line the car keeps its last controls.
class RecordSource : public ControlSource {
public:
    RecordSource() = default;
    explicit RecordSource(std::vector<std::string> steps) : steps_(std::move(steps)) {}
    std::optional<CarControls> Next(RacePhase phase) override;
    bool Ended() const override { return next_ >= steps_.size(); }

private:
    std::vector<std::string> steps_;
    size_t next_ = 0;
};

// Controls handed over step by step by the drive that has them (the network
// peer's flags of the step): given once, taken once in the race proper.
class HandedSource : public ControlSource {
public:
    void Hand(const CarControls& c) { handed_ = c; }
    std::optional<CarControls> Next(RacePhase phase) override;

private:
    std::optional<CarControls> handed_;
};
