// ghost_car.h - the ghost of a one-player race: the best race's replay driven
// beside the player as a second car. Its controls come from its record alone (a
// record source),
// one step for each of the player's; it is see-through, never heard, touches
// nothing (the cars only probe the track) and no trace sees it, so the player's
// steps are those of a race without it.
#pragma once
#include <memory>

#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/flying_car.h"
#include "game/race/time_attack.h"

class GhostCar {
public:
    explicit GhostCar(const Record& record);
    ~GhostCar();
    GhostCar(const GhostCar&) = delete;
    GhostCar& operator=(const GhostCar&) = delete;

    // One step, after each of the player's; once its record has run out the
    // ghost's race is over and it is no longer drawn.
    void Step(Object3D& track);
    // Drawn or not; it drives on either way, so that it stays in step.
    void SetShown(bool shown);
    bool Shown() const { return shown_; }
    const FlyingCar& Car() const { return car_; }

private:
    void ApplyLook();
    CarCatalogue cars_;
    FlyingCar car_;
    RecordSource source_;  // the ghost's source of controls
    bool shown_ = true;
    bool ended_ = false;
};

// The ghost of a one-player race on this course with this car: the best race
// of this car, else the best on the course with any car; none when the ghost is
// switched off or there is no proven record.
std::unique_ptr<GhostCar> MakeGhost(int course, int car);
