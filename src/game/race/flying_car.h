// flying_car.h - the one class behind every car on the track, whether a player,
// a replay or the countdown drives it: its 3D object, sounds, the controls of its
// last step, motion state, lap counting and its recording. The motion itself lives in
// car_dynamics.cpp, the views in chase_camera.cpp and replay_camera.cpp.
#pragma once
#include <string>
#include <vector>

#include "game/race/car_controls.h"
#include "game/race/handling.h"
#include "game/race/record_list.h"
#include "game/race/replay_mode.h"
#include "platform/types.h"
#include "scene/object3d.h"

class FlyingCar : public HandlingParameters {
public:
    // player: 0 for the one-player races, 1 or 2 in the two-player race (whose
    // controls drive the car, and the stereo side of its sounds).
    FlyingCar(int player, const char* engineWave, int engineSlot, const char* skidWave, int skidSlot,
              const char* crashWave, int crashSlot, const std::string& modelFile, int meshSlot);
    // The same with the car's mesh already in meshSlot (LoadCarMesh of modelFile):
    // for a caller that sets many cars of one model on the track in turn.
    enum class MeshInSlot { Loaded };
    FlyingCar(int player, const char* engineWave, int engineSlot, const char* skidWave, int skidSlot,
              const char* crashWave, int crashSlot, const std::string& modelFile, int meshSlot, MeshInSlot);
    // A car's mesh into a slot as the car is drawn: lit, flat-shaded, half the
    // size of its file. 1 when it loaded.
    static int LoadCarMesh(int slot, const std::string& modelFile);
    ~FlyingCar();
    FlyingCar(const FlyingCar&) = delete;
    FlyingCar& operator=(const FlyingCar&) = delete;

    // One step under new controls, from whatever drives the car (a source of
    // controls): they are taken, then StepReplay, ApplyControls, StepMotion, StepSpeed.
    void DriveStep(Object3D& track, const CarControls& next);
    // The same under the controls of the last step.
    void CoastStep(Object3D& track);

    void ApplyControls();
    // A recording car (replayMode kReplayRecord) appends the step's controls.
    void StepReplay();
    void StepMotion(Object3D& track);
    void StepSpeed();

    // Chase camera of viewMode and render, then the race display.
    void ShowView();
    // View 3, chase camera and render, no race display.
    void ShowStartView();
    // The replay camera director: thirteen shots in turn.
    void ShowReplayView();

    bool HasFinished() const;
    bool IsWrecked() const;
    void RemoveFromScene();

    void LapForward();
    void LapBackward();
    void TickLapTime();

    // Contact between two cars: they exchange their motion when closer than 0.5.
    void CollideWith(FlyingCar& other);

    // A hook that sees every step of every car (developer traces). Unset, it costs
    // one test per step.
    using StepObserver = void (*)(const FlyingCar& car, void* context);
    static void SetStepObserver(StepObserver observer, void* context);
    // This car's own observer, in place of the one above: a car that no player
    // drives (a ghost, a record being checked) stays out of the traces. A null
    // observer then sees nothing of it.
    void SetOwnStepObserver(StepObserver observer, void* context);

    std::vector<float> lapTimes;
    int lapTimesCount = 1;
    CarControls controls;
    Vec3 velocity;
    int pitchRate = 0;
    int steer = 0;
    int rollRate = 0;
    int speed = 0;
    float accel = 0.0f;
    Vec3 cameraDir;
    int viewMode = 3;
    int shotFrame = 0;
    int soundPan = 0;
    int engineSlot = 0;
    int skidSlot = 0;
    int crashSlot = 0;
    std::string modelFile;
    int meshSlot = 0;
    int lapCounter = 1;
    int currentLap = 1;
    int lapLimit = 30;
    int replayMode = kReplayNone;
    RecordList records;
    Object3D body;
    int controller = 0;

    // Steps taken since construction (both kinds), for the step observer.
    int stepCount = 0;

private:
    void Construct(int player, const char* engineWave, int engineSlot, const char* skidWave, int skidSlot,
                   const char* crashWave, int crashSlot, const std::string& modelFile, int meshSlot,
                   bool loadMesh);
    void StartSounds();
    void NotifyStep();
    bool ownObserverSet_ = false;
    StepObserver ownObserver_ = nullptr;
    void* ownContext_ = nullptr;
};
