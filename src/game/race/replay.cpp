// replay.cpp - one step of recording or playing back a car's controls. A step
// line is two characters: throttle/brake ("u", "d", "*", " ") then left/right
// ("l", "r", "*", " "). Nothing but these inputs is stored.
#include <string>

#include "game/race/flying_car.h"

namespace {

char PedalChar(bool first, bool second, char firstOnly, char secondOnly) {
    if (first && second) return '*';
    if (first) return firstOnly;
    if (second) return secondOnly;
    return ' ';
}

}  // namespace

void FlyingCar::StepReplay() {
    if (replayMode == kReplayRecord) {
        std::string line(2, ' ');
        line[0] = PedalChar(throttle, brake, 'u', 'd');
        line[1] = PedalChar(steerLeft, steerRight, 'l', 'r');
        records.Append(line);
    } else if (replayMode == kReplayPlayBack) {
        // Past the end the car keeps its last controls.
        std::string line;
        if (!records.Get(line)) return;
        records.Next();
        throttle = brake = steerLeft = steerRight = false;
        // Missing characters count as spaces; unknown ones drive nothing.
        const char pedals = line.size() > 0 ? line[0] : ' ';
        const char steering = line.size() > 1 ? line[1] : ' ';
        if (pedals == 'u' || pedals == '*') throttle = true;
        if (pedals == 'd' || pedals == '*') brake = true;
        if (steering == 'l' || steering == '*') steerLeft = true;
        if (steering == 'r' || steering == '*') steerRight = true;
    }
}
