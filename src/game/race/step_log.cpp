// step_log.cpp - the KORRIN_STEP_LOG lines (see step_log.h).
#include "game/race/step_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/race/flying_car.h"

namespace {

// Receives every observed car step, with the stream passed to SetStepObserver coming back as
// context. That stream must stay open until the observer is replaced or removed.
void WriteStep(const FlyingCar& car, void* context) {
    if (car.replayMode == kReplayPlayBack) return;
    auto* out = static_cast<FILE*>(context);
    const std::string line = FormatStepLogLine(car);
    std::fprintf(out, "%s\n", line.c_str());
    // A reader follows the race as it runs: every line is out at once.
    std::fflush(out);
}

}  // namespace

std::string FormatStepLogLine(const FlyingCar& car) {
    const Vec3 p = car.body.GetPosition();
    Vec3 dir, up;
    car.body.GetOrientation(&dir, &up);
    const size_t lap = static_cast<size_t>(car.currentLap);
    // lapTimes is indexed by the lap number itself. With currentLap 3 and three entries the line
    // shows 0.00, and a negative lap turns into a huge size_t and gives 0.00 too.
    const double lapTime = lap < car.lapTimes.size() ? car.lapTimes[lap] : 0.0;
    char line[320];
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f %.4f %.4f %d %d %d %d %.2f %d %.3f %.4f %.4f %.4f %d",
                  car.stepCount, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                  static_cast<double>(dir.x), static_cast<double>(dir.y), static_cast<double>(dir.z), car.speed,
                  car.durability, car.lapCounter, car.currentLap, lapTime, car.steer, static_cast<double>(car.accel),
                  static_cast<double>(car.velocity.x), static_cast<double>(car.velocity.y),
                  static_cast<double>(car.velocity.z), car.controller);
    return line;
}

// The stream stays the caller's: stopping or switching the log removes or replaces the observer
// but closes nothing.
void StartStepLog(FILE* out) {
    if (out == nullptr) {
        FlyingCar::SetStepObserver(nullptr, nullptr);
        return;
    }
    FlyingCar::SetStepObserver(WriteStep, out);
}

void StartStepLogFromEnvironment() {
    const char* path = std::getenv("KORRIN_STEP_LOG");
    if (path == nullptr || *path == '\0') return;
    // The "e" asks for close-on-exec, so a program started by the game does not inherit the log's
    // descriptor.
    FILE* out = std::fopen(path, "we");
    if (out == nullptr) {
        std::fprintf(stderr, "korrin: KORRIN_STEP_LOG: cannot write %s: %s\n", path, std::strerror(errno));
        return;
    }
    // Kept open for the whole run; the process's end closes it.
    StartStepLog(out);
}
