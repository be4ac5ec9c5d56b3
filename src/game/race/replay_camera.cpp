// replay_camera.cpp - the director that films a played-back race in thirteen
// shots: three chase views, fixed and circling cameras, front, overhead and
// rolling views. Each shot lasts 101 frames unless it reports done sooner.
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "scene/in_between.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

void CameraToCar(const FlyingCar& car) {
    const Vec3 at = car.body.GetLocalPosition();
    SetCameraPosition(at.x, at.y, at.z);
}

void CameraAlongCar(const FlyingCar& car) {
    Vec3 dir, up;
    car.body.GetOrientation(&dir, &up);
    SetCameraOrientation(dir.x, dir.y, dir.z, up.x, up.y, up.z);
}

// The fixed camera of shots 8, 10 and 12: 10 units ahead of where the car was.
void PlaceAheadOfCar(const FlyingCar& car) {
    CameraToCar(car);
    CameraAlongCar(car);
    MoveCameraUp(1.0f);
    MoveCameraForward(10.0f);
}

// Runs shot `shot` at frame f (1, 2, ...); true when the shot is done.
bool RunShot(FlyingCar& car, int shot, int f) {
    if (f == 1) MarkSceneCut();  // a new shot is not reached by a swing from the last
    switch (shot) {
        case 1:
        case 2:
        case 3:
            ChaseCamera(car);  // viewMode is 1, 2 or 3 here
            return false;
        case 4:
            // A fixed camera where the car was, rising slowly and turning after it.
            if (f == 1) CameraToCar(car);
            CameraLookAt(&car.body);
            MoveCameraUp(0.05f);
            RenderScene();
            return false;
        case 5:
            // Circles the car once a second at 3 units. It starts from a level
            // view along +z (the shot names no direction of its own).
            if (f == 1) SetCameraOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
            CameraToCar(car);
            YawCamera(18.0f);
            MoveCameraUp(0.5f);
            MoveCameraForward(-3.0f);
            RenderScene();
            return false;
        case 6:
            // Straight down, climbing away from the car.
            CameraAlongCar(car);
            CameraToCar(car);
            MoveCameraUp(f * 0.5f + 1);
            PitchCamera(-90.0f);
            RenderScene();
            return f > 50;
        case 7:
            // From ahead, looking back at the car.
            CameraAlongCar(car);
            CameraToCar(car);
            MoveCameraUp(0.5f);
            YawCamera(180.0f);
            MoveCameraForward(-3.0f);
            RenderScene();
            return false;
        case 8:
            if (f == 1) PlaceAheadOfCar(car);
            CameraLookAt(&car.body);
            RenderScene();
            return f > 50;
        case 9:
            // A front view sliding sideways across the car.
            CameraAlongCar(car);
            CameraToCar(car);
            MoveCameraUp(0.5f);
            YawCamera(180.0f);
            MoveCameraForward(-3.0f);
            MoveCameraRight((f - 15) * 0.1f);
            if (f > 30) return true;  // nothing rendered in this frame
            RenderScene();
            return false;
        case 10:
            if (f == 1) PlaceAheadOfCar(car);
            CameraLookAt(&car.body);
            RollCamera(static_cast<float>(f));
            RenderScene();
            return f > 50;
        case 11:
            // High, tilted front-side view.
            CameraAlongCar(car);
            CameraToCar(car);
            MoveCameraUp(3.0f);
            YawCamera(150.0f);
            MoveCameraForward(-5.0f);
            CameraLookAt(&car.body);
            RollCamera(30.0f);
            RenderScene();
            return false;
        case 12:
            if (f == 1) PlaceAheadOfCar(car);
            CameraLookAt(&car.body);
            RollCamera(-10.0f * f);
            RenderScene();
            return f > 50;
        case 13:
            // Tilted chase view from behind and to one side.
            CameraAlongCar(car);
            CameraToCar(car);
            MoveCameraRight(-0.9f);
            MoveCameraUp(1.0f);
            MoveCameraForward(-3.0f);
            RollCamera(20.0f);
            RenderScene();
            return false;
        default:
            return false;  // not a shot: runs out after 101 frames like the others
    }
}

}  // namespace

void FlyingCar::ShowReplayView() {
    shotFrame += 1;
    const bool done = RunShot(*this, viewMode, shotFrame);
    if (done || shotFrame > 100) {
        shotFrame = 0;
        viewMode = viewMode + 1;
        if (viewMode > 13) viewMode = 1;
    }
}
