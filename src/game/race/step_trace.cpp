// step_trace.cpp - the text of one trace line (see step_trace.h).
#include "game/race/step_trace.h"

#include <cstdio>

#include "game/race/flying_car.h"

// Formats a car's scene position and race counters as one space-separated line with no newline at
// its end; snprintf cuts whatever goes past 159 characters.
std::string FormatStepTrace(const FlyingCar& car) {
    const Vec3 p = car.body.GetPosition();
    char line[160];
    std::snprintf(line, sizeof line, "%d %.9g %.9g %.9g %d %d %d %d", car.stepCount,
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), car.speed,
                  car.durability, car.lapCounter, car.currentLap);
    return line;
}
