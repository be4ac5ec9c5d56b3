// car_dynamics.cpp - the driving model: StepSpeed and StepMotion of FlyingCar.
// The car is a point carrying its 3D object; it finds the track by casting rays
// at the driving surface and turns with incremental rotations about its own
// axes. Replays store inputs only, so every float stays single precision, every
// constant keeps its precision ("f" = float, the others double), every
// conversion truncates toward zero, and the order below is the order of a step.
#include <cmath>
#include <cstdlib>

#include "audio/sound_table.h"
#include "game/race/car_math.h"
#include "game/race/flying_car.h"

using race::Distance;
using race::TruncToInt;

void FlyingCar::StepSpeed() {
    if (accel <= accelMin) accel = accelMin;
    if (accel >= accelMax) accel = accelMax;

    speed = TruncToInt(speed + accel);
    speed = TruncToInt(speed * speedRetention);

    // Decay: one step back toward +-1, then a tenth per step.
    if (accel > 1) {
        accel -= throttleStep;
    } else if (accel >= -1) {
        accel *= 0.9f;
    } else {
        accel += brakeStep;
    }

    if (-topSpeed * 0.5 >= speed) speed = TruncToInt(-topSpeed * 0.5);
    if (speed >= topSpeed) speed = topSpeed;

    // 100 Hz standing, 16100 Hz at a speed of 200.
    const long long pitch = std::llabs(static_cast<long long>(speed) * 80) + 100;
    SetWaveFrequency(static_cast<uint16_t>(engineSlot), static_cast<uint32_t>(pitch));
}

namespace {

// The front and side probes only ask whether the track is near (IsNear's box
// lies within 2 x sqrt(3) of the origin, and their directions are unit
// vectors), so they look no further along the ray than this.
constexpr float kProbeReach = 4.0f;

// A probe "meets the track close by" when the hit lies within 2 on every axis.
bool IsNear(const Vec3& hit, const Vec3& origin) {
    return std::abs(TruncToInt(hit.x - origin.x)) < 2 && std::abs(TruncToInt(hit.y - origin.y)) < 2 &&
           std::abs(TruncToInt(hit.z - origin.z)) < 2;
}

// The lap line spans -5 < x, y < 5, tested on the truncated coordinates.
bool WithinLapLine(float v) {
    const int t = TruncToInt(v);
    return t >= -4 && t <= 4;
}

}  // namespace

void FlyingCar::StepMotion(Object3D& track) {
    // 1. Advance.
    const Vec3 old = body.GetPosition();
    const Vec3 moved{old.x + velocity.x, old.y + velocity.y, old.z + velocity.z};
    body.SetPosition(moved.x, moved.y, moved.z);

    // 2. Lap line, on the advanced position and before the ground probe, so a
    // crossing counts even when this step ends at a wall.
    if (WithinLapLine(moved.x) && WithinLapLine(moved.y)) {
        if (old.z < 0 && moved.z >= 0) {
            LapForward();
        } else if (old.z > 0 && moved.z <= 0) {
            LapBackward();
        }
    }

    // 3.
    TickLapTime();

    // 4. Ground probe: from 0.5 above the car along its own up axis, straight
    // down its own down axis.
    body.MoveUp(0.5f);
    const Vec3 probe = body.GetPosition();
    body.MoveUp(-0.5f);
    Vec3 down, up;
    body.Pitch(90.0f);
    body.GetOrientation(&down, &up);
    body.Pitch(-90.0f);
    Ray ray{down, probe};
    Vec3 hit;
    if (track.RayPick(&ray, &hit)) {
        // 5. Height above the surface along the car's up axis.
        const double h = Distance(probe, hit) - 0.5f;
        if (h > 0.1f) {
            // Airborne: only gravity; no grip, no turn, no probes.
            velocity.y -= 0.01f;
            return;
        }
        body.SetPosition(hit.x, hit.y, hit.z);
    } else {
        // 6. No track under the car: a wall contact.
        PlayWave(static_cast<uint16_t>(crashSlot), 0);
        durability = TruncToInt(durability - std::abs(speed) * 0.1f - 10.0f);
        velocity.x = static_cast<float>(std::copysign(0.05, -velocity.x));
        velocity.y = static_cast<float>(std::copysign(0.05, -velocity.y));
        velocity.z = static_cast<float>(std::copysign(0.05, -velocity.z));
        speed = TruncToInt(speed * 0.8f);
        body.SetPosition(old.x, old.y, old.z);
        return;
    }

    // 7. Grip: blend the velocity toward where the car points.
    Vec3 dir;
    body.GetOrientation(&dir, &up);
    const float wanted = speed * 0.002f;
    const Vec3 want{dir.x * wanted, dir.y * wanted, dir.z * wanted};
    const double slip = Distance(want, velocity);
    float blend;
    int skidVolume;
    if (slip < skidSlip) {
        blend = grip;
        skidVolume = 0;
    } else if (slip < slideSlip) {
        blend = grip;
        skidVolume = 50;
    } else {
        blend = slideGrip;
        skidVolume = 100;
    }
    velocity.x = (1 - blend) * velocity.x + dir.x * blend * (speed * 0.002f);
    velocity.y = (1 - blend) * velocity.y + dir.y * blend * (speed * 0.002f);
    velocity.z = (1 - blend) * velocity.z + dir.z * blend * (speed * 0.002f);
    SetWaveVolume(static_cast<uint16_t>(skidSlot), skidVolume);

    // 8. Damping and self-centring.
    pitchRate = TruncToInt(pitchRate * 0.95);
    if (std::abs(steer) < std::abs(TruncToInt(steerStep))) {
        steer = TruncToInt(steer * 0.9);
    } else {
        steer = TruncToInt(steer - std::copysign(steerStep, static_cast<float>(steer)));
    }
    rollRate = TruncToInt(rollRate * 0.95);

    // 9. Clamps.
    if (pitchRate < -5000) pitchRate = -5000;
    if (pitchRate > 5000) pitchRate = 5000;
    if (rollRate < -7000) rollRate = -7000;
    if (rollRate > 7000) rollRate = 7000;
    if (steer > steerLimit) {
        steer = TruncToInt(steerLimit);
    } else if (steer < -steerLimit) {
        steer = TruncToInt(-steerLimit);
    }

    // 10. Attitude.
    body.Pitch(pitchRate * 0.001f);
    body.Roll(rollRate * 0.001f);

    // 11. Steering factor: 1 at rest, steerFactorThrottle at full throttle,
    // steerFactorBrake at full braking.
    float factor;
    if (accel > 0) {
        const float r = accel * (1 / accelMax);
        factor = (1 - r) * 1 + r * steerFactorThrottle;
    } else {
        const float r = accel * (1 / accelMin);
        factor = (1 - r) + r * steerFactorBrake;
    }

    // 12. Turn; below a speed of 100 in proportion to the speed.
    if (speed > 100) {
        body.Yaw(steer * 0.001f * factor);
    } else {
        body.Yaw(steer * 0.001f * factor * (speed * 0.01f));
    }

    // 13. Front probe: nose down until the track rises close ahead, then back.
    body.MoveUp(0.01f);
    Vec3 p = body.GetPosition();
    body.MoveUp(-0.01f);
    body.GetOrientation(&dir, &up);
    ray = Ray{dir, p};
    if (track.RayPickWithin(&ray, kProbeReach, &hit) && IsNear(hit, p)) {
        pitchRate -= std::abs(pitchRate) <= 500 ? 100 : 500;
    } else {
        pitchRate += std::abs(pitchRate) <= 500 ? 100 : 500;
    }

    // 14. Side probe: the same for the banking on the car's left.
    body.MoveUp(0.01f);
    p = body.GetPosition();
    body.MoveUp(-0.01f);
    Vec3 left;
    body.Yaw(-90.0f);
    body.GetOrientation(&left, &up);
    body.Yaw(90.0f);
    ray = Ray{left, p};
    if (track.RayPickWithin(&ray, kProbeReach, &hit) && IsNear(hit, p)) {
        rollRate -= std::abs(rollRate) <= 200 ? 40 : 400;
    } else {
        rollRate += std::abs(rollRate) <= 200 ? 40 : 400;
    }
}
