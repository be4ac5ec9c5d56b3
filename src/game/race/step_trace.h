// step_trace.h - one line per car step for developer traces: frame (the car's
// step number), x, y, z of its scene position, speed, durability, lapCounter,
// currentLap. Floats carry 9 significant digits, so equal lines mean equal bits.
#pragma once
#include <string>

class FlyingCar;

std::string FormatStepTrace(const FlyingCar& car);
