// ghost_car.cpp - the ghost of a one-player race (see ghost_car.h).
#include "game/race/ghost_car.h"

#include "app/game_settings.h"
#include "game/data_files.h"
#include "game/mesh_slots.h"
#include "game/race/race_phases.h"
#include "game/race/race_record.h"
#include "scene/scene3d.h"

namespace {

// Sound slots past the table: the ghost is never heard.
constexpr int kNoSoundSlot = -1;
// See-through enough to show the road behind it, solid enough to follow.
constexpr int kGhostOpacity = 0x70;

CarCatalogue CarOf(const Record& record) {
    CarCatalogue cars;
    int number = record.car;
    cars.SelectCar(number);
    return cars;
}

}  // namespace

GhostCar::GhostCar(const Record& record)
    : cars_(CarOf(record)),
      car_(0, kEngineSound, kNoSoundSlot, kSkidSound, kNoSoundSlot, kCrashSound, kNoSoundSlot, cars_.modelFile,
           kGhostCarSlot) {
    cars_.CopyParametersTo(car_);
    car_.lapLimit = kRecordLaps;
    car_.SetOwnStepObserver(nullptr, nullptr);
    car_.replayMode = kReplayPlayBack;
    // Its controls: the record's step lines, past the course and car lines.
    source_ = RecordSource(ReadOneCarRecord(record.replay).steps1);
    SetMeshOpacity(kGhostCarSlot, kGhostOpacity);
    ApplyLook();
}

GhostCar::~GhostCar() { car_.RemoveFromScene(); }

void GhostCar::Step(Object3D& track) {
    if (ended_) return;
    StepCar(car_, track, source_, RacePhase::Race);
    if (source_.Ended()) {
        ended_ = true;
        ApplyLook();
    }
}

void GhostCar::SetShown(bool shown) {
    shown_ = shown;
    ApplyLook();
}

void GhostCar::ApplyLook() { car_.body.SetDrawn(shown_ && !ended_); }

std::unique_ptr<GhostCar> MakeGhost(int course, int car) {
    if (!CurrentGameSettings().ghost) return nullptr;
    RecordBook& book = GameRecords();
    std::optional<Record> best = book.Best(course, car, RecordKind::Race);
    if (!best) best = book.BestRaceOnCourse(course);
    if (!best) return nullptr;
    return std::make_unique<GhostCar>(*best);
}
