// replay.cpp - one step of recording a car's controls: a step line as
// car_controls.h writes it. Nothing but these inputs is stored; a record is
// played back by a source of controls (control_sources.h).
#include "game/race/flying_car.h"

void FlyingCar::StepReplay() {
    if (replayMode == kReplayRecord) records.Append(ToRecordLine(controls));
}
