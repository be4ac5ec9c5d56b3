// replay_driver.cpp - a replay driven through the race's own phases, nothing
// shown or heard (see replay_driver.h).
#include "game/race/replay_driver.h"

#include <cstring>

#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_record.h"
#include "game/race/race_two_phases.h"
#include "game/race/record_list.h"
#include "game/race/step_trace.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

// The meshes of a driver live in slots of their own, one per course and one
// per car, above the slots the screens and races use.
constexpr int kFirstTrackSlot = 100;
constexpr int kFirstCarSlot = 120;
// Sound slots past the table: the driven car is never heard.
constexpr int kNoSoundSlot = -1;

// Sees every step of the car being driven.
struct StepWatch {
    std::FILE* trace = nullptr;
    bool traceFailed = false;
    bool countingLaps = true;      // until the race proper ends
    std::vector<int> lapSteps;     // indexed by lap, like the car's lapTimes
    uint64_t digest = 1469598103934665603ull;  // FNV-1a

    void Fold(const void* bytes, size_t n) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < n; ++i) digest = (digest ^ b[i]) * 1099511628211ull;
    }
};

void WatchStep(const FlyingCar& car, void* context) {
    auto* watch = static_cast<StepWatch*>(context);
    if (watch->trace != nullptr &&
        std::fprintf(watch->trace, "%s\n", FormatStepTrace(car).c_str()) < 0) {
        watch->traceFailed = true;
    }
    // What a trace line holds, as bits.
    const Vec3 p = car.body.GetPosition();
    const int figures[4] = {car.speed, car.durability, car.lapCounter, car.currentLap};
    watch->Fold(&p.x, sizeof p.x);
    watch->Fold(&p.y, sizeof p.y);
    watch->Fold(&p.z, sizeof p.z);
    watch->Fold(figures, sizeof figures);
    if (watch->countingLaps && car.currentLap >= 0) {
        // The step's time went to the lap the car is in after it (TickLapTime).
        const auto lap = static_cast<size_t>(car.currentLap);
        if (watch->lapSteps.size() <= lap) watch->lapSteps.resize(lap + 1, 0);
        ++watch->lapSteps[lap];
    }
}

// A car's figures as the race proper left them.
void FillFigures(const FlyingCar& car, const StepWatch& watch, CarFigures& f) {
    f.finished = car.HasFinished();
    f.wrecked = car.IsWrecked();
    f.currentLap = car.currentLap;
    f.lapCounter = car.lapCounter;
    f.durability = car.durability;
    f.lapsCompleted = car.currentLap - 1 + (f.finished ? 1 : 0);
    auto lapTime = [&](int lap) {
        return lap >= 0 && static_cast<size_t>(lap) < car.lapTimes.size() ? car.lapTimes[size_t(lap)] : 0.0f;
    };
    auto lapSteps = [&](int lap) {
        return lap >= 0 && static_cast<size_t>(lap) < watch.lapSteps.size() ? watch.lapSteps[size_t(lap)] : 0;
    };
    for (int lap = 1; lap <= f.lapsCompleted; ++lap) {
        f.lapTimes.push_back(lapTime(lap));
        f.lapSteps.push_back(lapSteps(lap));
        f.raceTime += f.lapTimes.back();
        if (f.bestLap == 0 || f.lapTimes.back() < f.lapTimes[size_t(f.bestLap - 1)]) f.bestLap = lap;
    }
    f.currentLapTime = lapTime(car.currentLap);
    const int drivenSteps = lapSteps(1) - (kSettlingSteps + kCountdownSteps);
    f.lap1Driven = static_cast<float>((drivenSteps > 0 ? drivenSteps : 0) * 0.05);
}

// A car's figures where a one-car verdict keeps them.
void KeepAsCarOne(const CarFigures& f, ReplayVerdict& v) {
    v.finished = f.finished;
    v.wrecked = f.wrecked;
    v.lapsCompleted = f.lapsCompleted;
    v.lapTimes = f.lapTimes;
    v.lapSteps = f.lapSteps;
    v.currentLap = f.currentLap;
    v.currentLapTime = f.currentLapTime;
    v.lapCounter = f.lapCounter;
    v.durability = f.durability;
    v.bestLap = f.bestLap;
    v.lap1Driven = f.lap1Driven;
    v.raceTime = f.raceTime;
}

}  // namespace

ReplayDriver::~ReplayDriver() {
    for (auto& [course, track] : tracks_) {
        // Out of the scene first: the scene's root holds the frame too.
        track->Hide();
        track->Release();
        LoadMesh(kFirstTrackSlot + course, "", 1.0f, kRenderEmptySlot, 1);
    }
    tracks_.clear();
    for (int car : carMeshes_) LoadMesh(kFirstCarSlot + car, "", 1.0f, kRenderEmptySlot, 1);
}

Object3D* ReplayDriver::Track(int course, const std::string& trackFile, std::string& error) {
    auto found = tracks_.find(course);
    if (found != tracks_.end()) return found->second.get();
    const int slot = kFirstTrackSlot + course;
    auto track = std::make_unique<Object3D>();
    if (!LoadCourseMesh(slot, trackFile) || !track->Create(slot, 0.0f, 0.0f, 0.0f, nullptr)) {
        error = "the track of course " + std::to_string(course) + " (" + trackFile +
                ") does not load from the data folder";
        return nullptr;
    }
    return tracks_.emplace(course, std::move(track)).first->second.get();
}

ReplayVerdict ReplayDriver::Drive(const RecordList& replay, int lapLimit, std::FILE* trace) {
    ReplayVerdict v;
    v.lapLimit = lapLimit;

    // Set up as the replay race does.
    RaceRecord played = ReadOneCarRecord(replay);
    int courseNumber = played.course, carNumber = played.car1;
    CarCatalogue cars;
    CourseCatalogue courses;
    cars.SelectCar(carNumber);
    courses.SelectCourse(courseNumber);
    v.course = courseNumber;
    v.car = carNumber;
    v.carName = cars.displayName;
    Object3D* track = Track(courseNumber, courses.trackModelFile, v.error);
    if (track == nullptr) return v;

    const int carSlot = kFirstCarSlot + carNumber;
    if (carMeshes_.count(carNumber) == 0) {
        if (!FlyingCar::LoadCarMesh(carSlot, cars.modelFile)) {
            v.error = "the model of car " + std::to_string(carNumber) + " (" + cars.modelFile +
                      ") does not load from the data folder";
            return v;
        }
        carMeshes_.insert(carNumber);
    }
    FlyingCar car(0, kEngineSound, kNoSoundSlot, kSkidSound, kNoSoundSlot, kCrashSound, kNoSoundSlot,
                  cars.modelFile, carSlot, FlyingCar::MeshInSlot::Loaded);
    cars.CopyParametersTo(car);
    car.lapLimit = lapLimit;
    car.replayMode = kReplayPlayBack;
    // Its controls: the step lines past the two number lines.
    RecordSource record(std::move(played.steps1));

    StepWatch watch;
    watch.trace = trace;
    car.SetOwnStepObserver(WatchStep, &watch);
    RaceShow nothingShown;
    SettleAndCountDown(car, *track, record, nothingShown);
    const int stepsBefore = car.stepCount;
    v.end = RaceProper(car, *track, record, nothingShown);
    v.raceSteps = car.stepCount - stepsBefore;

    // The figures of the race.
    CarFigures figures;
    FillFigures(car, watch, figures);
    KeepAsCarOne(figures, v);

    watch.countingLaps = false;
    RunOut(car, *track, record, nothingShown);
    v.steps = car.stepCount;
    car.body.Hide();  // its mesh stays for the next replay with this car
    v.digest = watch.digest;
    if (watch.traceFailed) {
        v.error = "writing the trace failed";
        return v;
    }
    v.readable = true;
    return v;
}

int ReplayDriver::CarSlot(int carNumber, const std::string& modelFile, std::string& error) {
    const int slot = kFirstCarSlot + carNumber;
    if (carMeshes_.count(carNumber) == 0) {
        if (!FlyingCar::LoadCarMesh(slot, modelFile)) {
            error = "the model of car " + std::to_string(carNumber) + " (" + modelFile +
                    ") does not load from the data folder";
            return 0;
        }
        carMeshes_.insert(carNumber);
    }
    return slot;
}

ReplayVerdict ReplayDriver::DriveTwoCar(const RaceRecord& record, std::FILE* trace) {
    ReplayVerdict v;
    v.twoCar = true;
    v.lapLimit = kTwoCarLaps;
    // Set up as the two-player race does: one catalogue for each player.
    int courseNumber = record.course, carNumber1 = record.car1, carNumber2 = record.car2;
    CourseCatalogue courses;
    CarCatalogue cars1, cars2;
    cars1.SelectCar(carNumber1);
    cars2.SelectCar(carNumber2);
    courses.SelectCourse(courseNumber);
    v.course = courseNumber;
    Object3D* track = Track(courseNumber, courses.trackModelFile, v.error);
    if (track == nullptr) return v;
    const int slot1 = CarSlot(carNumber1, cars1.modelFile, v.error);
    const int slot2 = slot1 == 0 ? 0 : CarSlot(carNumber2, cars2.modelFile, v.error);
    if (slot2 == 0) return v;

    FlyingCar car1(1, kEngineSound, kNoSoundSlot, kSkidSound, kNoSoundSlot, kCrashSound, kNoSoundSlot,
                   cars1.modelFile, slot1, FlyingCar::MeshInSlot::Loaded);
    cars1.CopyParametersTo(car1);
    FlyingCar car2(2, kEngineSound, kNoSoundSlot, kSkidSound, kNoSoundSlot, kCrashSound, kNoSoundSlot,
                   cars2.modelFile, slot2, FlyingCar::MeshInSlot::Loaded);
    cars2.CopyParametersTo(car2);
    PlaceTwoCars(car1, car2);
    car1.replayMode = car2.replayMode = kReplayPlayBack;
    RecordSource source1(record.steps1), source2(record.steps2);

    StepWatch watch1, watch2;
    watch1.trace = watch2.trace = trace;
    car1.SetOwnStepObserver(WatchStep, &watch1);
    car2.SetOwnStepObserver(WatchStep, &watch2);
    TwoCarRace race{car1, car2, source1, source2, *track, true};
    TwoCarShow nothingShown;
    SettleAndCountDown(race, nothingShown);
    const int stepsBefore = car1.stepCount;
    const TwoCarEnd end = RaceProper(race, nothingShown);
    v.raceSteps = car1.stepCount - stepsBefore;
    v.end = end.end;
    v.winner = end.winner;

    v.cars.resize(2);
    FillFigures(car1, watch1, v.cars[0]);
    FillFigures(car2, watch2, v.cars[1]);
    v.cars[0].car = carNumber1;
    v.cars[0].carName = cars1.displayName;
    v.cars[1].car = carNumber2;
    v.cars[1].carName = cars2.displayName;
    // Car 1's figures also where a one-car verdict keeps them.
    KeepAsCarOne(v.cars[0], v);
    v.car = carNumber1;
    v.carName = cars1.displayName;
    v.finished = v.end == RaceEnd::Finished;  // by either car: the race has its result

    watch1.countingLaps = watch2.countingLaps = false;
    RunOut(race, nothingShown);
    v.steps = car1.stepCount + car2.stepCount;
    car1.body.Hide();
    car2.body.Hide();
    v.digest = watch1.digest ^ (watch2.digest * 1099511628211ull);
    if (watch1.traceFailed || watch2.traceFailed) {
        v.error = "writing the trace failed";
        return v;
    }
    v.readable = true;
    return v;
}
