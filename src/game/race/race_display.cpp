// race_display.cpp - the figures of a driven car over the rendered picture:
// speed, durability, laps, and the lap time panel with the six laps before the
// running one.
#include <algorithm>
#include <cstdio>

#include "display/text.h"
#include "game/race/car_math.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "platform/language.h"

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr const char* kFace = "標準ゴシック";

float LapTime(const FlyingCar& car, int lap) {
    if (lap < 0 || static_cast<size_t>(lap) >= car.lapTimes.size()) return 0.0f;
    return car.lapTimes[static_cast<size_t>(lap)];
}
}  // namespace

std::string LapTimeText(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", static_cast<double>(seconds));
    return text;
}

void DrawRaceDisplay(const FlyingCar& car) {
    SetTextFont(16, 16, kWhite, kFace);
    DrawTextF(105, 280, "Speed┓");
    DrawTextF(192, 300, "%.3d", car.speed);
    DrawTextF(10, 320, plat::Tr("hud", "耐久%.3d"), car.durability);
    DrawTextF(10, 340, plat::Tr("hud", "周回 [%d]"), car.lapCounter);
    DrawTextF(10, 360, "%d / %d", car.currentLap, car.lapLimit);
    SetTextFont(8, 16, kWhite, kFace);

    SetTextFont(16, 16, kWhite, kFace);
    DrawTextF(420, 280, "┏LapTime");
    DrawTextF(400, 300, "%.3d", race::TruncToInt(LapTime(car, car.currentLap)));
    // The six laps before the running one, oldest at the top.
    const int oldest = std::max(1, car.currentLap - 7);
    for (int i = 0; i < 6; ++i) {
        const int lap = car.currentLap - 6 + i;
        const int y = 340 + 20 * i;
        if (lap >= oldest && lap <= car.currentLap - 1) {
            DrawTextF(400, y, "   [%.2d] %s", lap, LapTimeText(LapTime(car, lap)).c_str());
        } else {
            DrawTextF(400, y, "   [--] ------");
        }
    }
    SetTextFont(8, 16, kWhite, kFace);
}
