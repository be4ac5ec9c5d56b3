// flying_car.cpp - the car's life cycle (mesh, body, sounds), the step
// sequences, the lap bookkeeping and car-to-car contact.
#include "game/race/flying_car.h"

#include <cmath>

#include "audio/sound_table.h"
#include "base/diagnostics.h"
#include "game/race/car_math.h"
#include "scene/scene3d.h"

namespace {

// What SetStepObserver installed: set by a test or a tool before a race, called
// after each step on the thread that runs the race (the game thread in the game).
struct {
    FlyingCar::StepObserver observer = nullptr;
    void* context = nullptr;
} stepObserver;

// Five times a rotation rate. Cars that stay in contact in the air multiply their
// rates every frame with no clamp between; saturate rather than overflow.
int TimesFive(int rate) {
    const long long r = static_cast<long long>(rate) * 5;
    if (r > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (r < -0x7FFFFFFFLL - 1) return static_cast<int>(-0x7FFFFFFFLL - 1);
    return static_cast<int>(r);
}

}  // namespace

void FlyingCar::SetStepObserver(StepObserver observer, void* context) {
    stepObserver.observer = observer;
    stepObserver.context = context;
}

FlyingCar::FlyingCar(int player, const char* engineWave, int engineSlot_, const char* skidWave,
                     int skidSlot_, const char* crashWave, int crashSlot_,
                     const std::string& modelFile_, int meshSlot_) {
    Construct(player, engineWave, engineSlot_, skidWave, skidSlot_, crashWave, crashSlot_, modelFile_, meshSlot_,
              true);
}

FlyingCar::FlyingCar(int player, const char* engineWave, int engineSlot_, const char* skidWave,
                     int skidSlot_, const char* crashWave, int crashSlot_,
                     const std::string& modelFile_, int meshSlot_, MeshInSlot) {
    Construct(player, engineWave, engineSlot_, skidWave, skidSlot_, crashWave, crashSlot_, modelFile_, meshSlot_,
              false);
}

int FlyingCar::LoadCarMesh(int slot, const std::string& modelFile) {
    return LoadMesh(slot, modelFile.c_str(), 0.5f, kRenderFlat, 1);
}

void FlyingCar::Construct(int player, const char* engineWave, int engineSlot_, const char* skidWave,
                          int skidSlot_, const char* crashWave, int crashSlot_,
                          const std::string& modelFile_, int meshSlot_, bool loadMesh) {
    // velocity, rates, cameraDir, viewMode 3 and shotFrame 0 come from the member defaults.
    engineSlot = engineSlot_;
    skidSlot = skidSlot_;
    crashSlot = crashSlot_;
    LoadWave(static_cast<uint16_t>(engineSlot), engineWave);
    LoadWave(static_cast<uint16_t>(skidSlot), skidWave);
    LoadWave(static_cast<uint16_t>(crashSlot), crashWave);

    controller = player;
    soundPan = player;
    meshSlot = meshSlot_;
    modelFile = modelFile_;

    if (loadMesh) LoadCarMesh(meshSlot, modelFile);
    // The start position of every car, facing +z, beyond the lap line.
    body.Create(meshSlot, 0.0f, 0.6f, 3.0f, nullptr);

    lapCounter = 1;
    currentLap = 1;
    lapLimit = 30;
    lapTimesCount = 1;
    lapTimes.assign(30, 0.0f);

    StartSounds();

    speed = 0;
    accel = 0.0f;
    controls = CarControls();
    records.SetFileName("");
    replayMode = kReplayNone;
}

void FlyingCar::StartSounds() {
    if (engineSlot <= 0) return;
    const auto engine = static_cast<uint16_t>(engineSlot);
    const auto skid = static_cast<uint16_t>(skidSlot);
    const auto crash = static_cast<uint16_t>(crashSlot);
    SetWaveVolume(engine, 70);
    SetWaveFrequency(engine, 100);
    SetWaveVolume(skid, 1);
    SetWaveVolume(crash, 100);
    int pan = 0;
    bool setPan = true;
    if (soundPan == 0) pan = 0;
    else if (soundPan == 1) pan = -100;
    else if (soundPan == 2) pan = 100;
    else setPan = false;
    if (setPan) {
        SetWavePan(engine, pan);
        SetWavePan(skid, pan);
        SetWavePan(crash, pan);
    }
    // The engine runs for the whole race; the skid loops too and is heard only
    // through its volume.
    PlayWave(engine, 1);
    PlayWave(skid, 1);
}

FlyingCar::~FlyingCar() {
    if (engineSlot > 0) {
        StopWave(static_cast<uint16_t>(engineSlot));
        StopWave(static_cast<uint16_t>(skidSlot));
        StopWave(static_cast<uint16_t>(crashSlot));
    }
    DebugLog("フライングクラス終了\n");
    body.Release();
}

void FlyingCar::ApplyControls() {
    if (controls.throttle) accel += 2 * throttleStep;
    if (controls.brake) accel -= 2 * brakeStep;
    if (controls.left) steer = race::TruncToInt(steer - 2 * steerStep);
    if (controls.right) steer = race::TruncToInt(steer + 2 * steerStep);
}

void FlyingCar::DriveStep(Object3D& track, const CarControls& next) {
    controls = next;
    StepReplay();
    ApplyControls();
    StepMotion(track);
    StepSpeed();
    NotifyStep();
}

void FlyingCar::CoastStep(Object3D& track) {
    StepReplay();
    ApplyControls();
    StepMotion(track);
    StepSpeed();
    NotifyStep();
}

void FlyingCar::SetOwnStepObserver(StepObserver observer, void* context) {
    ownObserverSet_ = true;
    ownObserver_ = observer;
    ownContext_ = context;
}

void FlyingCar::NotifyStep() {
    ++stepCount;
    if (ownObserverSet_) {
        if (ownObserver_ != nullptr) ownObserver_(*this, ownContext_);
    } else if (stepObserver.observer != nullptr) {
        stepObserver.observer(*this, stepObserver.context);
    }
}

bool FlyingCar::HasFinished() const { return currentLap == lapLimit && lapCounter > lapLimit; }

bool FlyingCar::IsWrecked() const { return durability <= 0; }

void FlyingCar::RemoveFromScene() {
    body.Hide();
    LoadMesh(meshSlot, "", 1.0f, kRenderEmptySlot, 1);
}

namespace {

// currentLap never goes down and stays within 1 .. lapLimit.
int RaiseLap(int currentLap, int lapCounter, int lapLimit) {
    if (lapCounter > currentLap) currentLap = lapCounter;
    if (currentLap < 1) currentLap = 1;
    if (currentLap > lapLimit) currentLap = lapLimit;
    return currentLap;
}

}  // namespace

void FlyingCar::LapForward() {
    lapCounter += 1;
    currentLap = RaiseLap(currentLap, lapCounter, lapLimit);
}

void FlyingCar::LapBackward() {
    lapCounter -= 1;
    currentLap = RaiseLap(currentLap, lapCounter, lapLimit);
}

void FlyingCar::TickLapTime() {
    while (currentLap >= lapTimesCount) {
        lapTimes.push_back(0.0f);
        lapTimesCount += 1;
    }
    // One frame at 20 frames per second.
    lapTimes[static_cast<size_t>(currentLap)] =
        static_cast<float>(lapTimes[static_cast<size_t>(currentLap)] + 0.05);
}

void FlyingCar::CollideWith(FlyingCar& other) {
    if (race::Distance(body.GetPosition(), other.body.GetPosition()) >= 0.5) return;

    PlayWave(static_cast<uint16_t>(crashSlot), 0);
    const Vec3 keptVelocity = velocity;
    const int keptPitch = pitchRate, keptSteer = steer, keptRoll = rollRate, keptSpeed = speed;

    // Each car takes the other's motion, pushed on by 0.02 per axis, and five
    // times the other's rotation rates.
    velocity.x = static_cast<float>(other.velocity.x + std::copysign(0.02, other.velocity.x));
    velocity.y = static_cast<float>(other.velocity.y + std::copysign(0.02, other.velocity.y));
    velocity.z = static_cast<float>(other.velocity.z + std::copysign(0.02, other.velocity.z));
    pitchRate = TimesFive(other.pitchRate);
    steer = TimesFive(other.steer);
    rollRate = TimesFive(other.rollRate);
    speed = other.speed;

    other.velocity.x = static_cast<float>(keptVelocity.x + std::copysign(0.02, keptVelocity.x));
    other.velocity.y = static_cast<float>(keptVelocity.y + std::copysign(0.02, keptVelocity.y));
    other.velocity.z = static_cast<float>(keptVelocity.z + std::copysign(0.02, keptVelocity.z));
    other.pitchRate = TimesFive(keptPitch);
    other.steer = TimesFive(keptSteer);
    other.rollRate = TimesFive(keptRoll);
    other.speed = keptSpeed;
}
