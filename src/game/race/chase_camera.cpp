// chase_camera.cpp - the chase camera of the four driving views and the car's
// ShowView / ShowStartView, which the races call once per frame.
#include "game/race/chase_camera.h"

#include "game/race/flying_car.h"
#include <unordered_map>

#include "scene/in_between.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

// The view each car was last seen in: a change of view is a cut, not a swing.
bool ViewChanged(const FlyingCar& car) {
    static std::unordered_map<const FlyingCar*, int> lastView;
    auto [it, made] = lastView.try_emplace(&car, car.viewMode);
    if (made || it->second == car.viewMode) return false;
    it->second = car.viewMode;
    return true;
}

}  // namespace

void ChaseCamera(FlyingCar& car) {
    if (ViewChanged(car)) MarkSceneCut();
    // T: -1 at full braking .. 1 at full throttle; S: the speed fraction.
    float t;
    if (car.accel > 0) {
        t = car.accel * (1 / car.accelMax);
    } else {
        t = -(1 / car.accelMin) * car.accel;
    }
    const float s = (1.0f / car.topSpeed) * car.speed;

    Vec3 dir, up;
    car.body.GetOrientation(&dir, &up);
    // The view swings after the car over about ten frames; the up vector is not smoothed.
    car.cameraDir.x = static_cast<float>(car.cameraDir.x * 0.9 + dir.x * 0.1);
    car.cameraDir.y = static_cast<float>(car.cameraDir.y * 0.9 + dir.y * 0.1);
    car.cameraDir.z = static_cast<float>(car.cameraDir.z * 0.9 + dir.z * 0.1);
    SetCameraOrientation(car.cameraDir.x, car.cameraDir.y, car.cameraDir.z, up.x, up.y, up.z);
    const Vec3 at = car.body.GetLocalPosition();
    SetCameraPosition(at.x, at.y, at.z);

    // Moves along the camera's own, already pitched axes.
    switch (car.viewMode) {
        case 1:
            PitchCamera(30 * s - 45);
            MoveCameraForward(-3 - t);
            MoveCameraUp(0.5f);
            break;
        case 2:
            PitchCamera(-25.0f);
            MoveCameraForward(-10.0f);
            MoveCameraUp(2.5f);
            break;
        case 3:
            PitchCamera(-15.0f);
            MoveCameraForward(-3.0f);
            MoveCameraUp(0.5f);
            break;
        default:
            break;  // view 4: at the car's origin, looking where it looks
    }
    RenderScene();
}

void FlyingCar::ShowView() {
    ChaseCamera(*this);
    DrawRaceDisplay(*this);
}

void FlyingCar::ShowStartView() {
    viewMode = 3;
    ChaseCamera(*this);
}
