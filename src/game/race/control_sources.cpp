// control_sources.cpp - the keyboard, record and handed sources of controls
// (see control_sources.h).
#include "game/race/control_sources.h"

#include "app/game_settings.h"
#include "app/input.h"

namespace {

// Driving controls count as down when just pressed or held.
bool IsDown(int state) { return state == 2 || state == 3; }

// Joystick buttons as bits: 0x04 is the third button, 0x01 the first.
constexpr int kThrottleButton = 0x04;
constexpr int kBrakeButton = 0x01;

}  // namespace

std::optional<CarControls> KeyboardSource::Next(RacePhase phase) {
    if (phase != RacePhase::Race) return std::nullopt;
    return Read();
}

CarControls KeyboardSource::Read() {
    // The keys come from the settings (the game's own table unless the player
    // chose others); player 2 also has the second joystick.
    const PlayerKeys& keys = CurrentGameSettings().keys[player_ == 2 ? 1 : 0];
    const int joystick = player_ == 2 ? 1 : 0;
    CarControls c;
    // Each key once per frame, in this order, so its four-state code advances once.
    if (IsDown(KeyState(keys.left))) c.left = true;
    if (IsDown(KeyState(keys.right))) c.right = true;
    if (IsDown(KeyState(keys.throttle))) c.throttle = true;
    if (IsDown(KeyState(keys.brake))) c.brake = true;
    if (IsDown(JoystickState(joystick, JoyDirLeft))) c.left = true;
    if (IsDown(JoystickState(joystick, JoyDirRight))) c.right = true;
    if (IsDown(JoystickState(joystick, kThrottleButton))) c.throttle = true;
    if (IsDown(JoystickState(joystick, kBrakeButton))) c.brake = true;
    // View keys act on a fresh press; read 1 to 4, so the highest pressed wins.
    for (int view = 1; view <= 4; ++view) {
        if (KeyState(keys.view[view - 1]) == 2) viewMode_ = view;
    }
    return c;
}

std::optional<CarControls> RecordSource::Next(RacePhase) {
    if (next_ >= steps_.size()) return std::nullopt;
    return FromRecordLine(steps_[next_++]);
}

std::optional<CarControls> HandedSource::Next(RacePhase phase) {
    if (phase != RacePhase::Race || !handed_) return std::nullopt;
    const CarControls c = *handed_;
    handed_.reset();
    return c;
}
