// handling.h - the fifteen handling parameters of a car: the car table holds
// one set per car, and the driving model runs on the set copied into the car.
#pragma once

struct HandlingParameters {
    float accelMax = 0.0f;
    float accelMin = 0.0f;
    float throttleStep = 0.0f;
    float brakeStep = 0.0f;
    float speedRetention = 0.0f;
    int topSpeed = 0;
    float steerStep = 0.0f;
    float steerLimit = 0.0f;
    float steerFactorThrottle = 0.0f;
    float steerFactorBrake = 0.0f;
    float grip = 0.0f;
    float slideGrip = 0.0f;
    float skidSlip = 0.0f;
    float slideSlip = 0.0f;
    int durability = 0;
};
