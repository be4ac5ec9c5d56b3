// sdl_joystick.cpp - joysticks 0..7 through SDL: axes on the 0..65535 scale with a
// small dead zone around the centre, buttons 1..8 as bits; a pad's d-pad (or a
// joystick's first hat) counts as the stick.
#include <SDL.h>

#include <array>
#include <cstdlib>

#include "platform/core/core_local.h"
#include "platform/input.h"

namespace plat::core {
namespace {

struct Device {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* pad = nullptr;
    bool tried = false;
};
std::array<Device, 8> devices;

bool EnsureSubsystem() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

// Modern sticks rest near, not at, the centre: a reading within this distance of
// the centre counts as exactly centred, so that the game's thresholds (which lie
// just below and just above 0x7FFF) see a resting stick as centred.
constexpr int kDeadZone = 3000;  // of 32768, about 9 %

uint32_t AxisTo16(int v) {
    if (v > -kDeadZone && v < kDeadZone) return 0x7FFF;
    return static_cast<uint32_t>(v + 32768);
}

}  // namespace

bool SdlReadJoystick(int id, JoystickReading& out);

int SdlJoystickDeviceCount() {
    if (!EnsureSubsystem()) return 0;
    int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

bool SdlJoystickPresent(int id) {
    if (!EnsureSubsystem() || id >= SDL_NumJoysticks()) return false;
    Device& d = devices[id];
    if (!d.tried) {
        d.tried = true;
        if (SDL_IsGameController(id)) {
            d.pad = SDL_GameControllerOpen(id);
            if (d.pad) d.joystick = SDL_GameControllerGetJoystick(d.pad);
        }
        if (!d.joystick) d.joystick = SDL_JoystickOpen(id);
    }
    JoystickReading r;
    return d.joystick != nullptr && SdlReadJoystick(id, r);
}

bool SdlReadJoystick(int id, JoystickReading& out) {
    if (id < 0 || id > 7) return false;
    Device& d = devices[id];
    if (!d.joystick || !SDL_JoystickGetAttached(d.joystick)) return false;
    JoystickReading r;
    bool up = false, down = false, left = false, right = false;
    if (d.pad) {
        r.x = AxisTo16(SDL_GameControllerGetAxis(d.pad, SDL_CONTROLLER_AXIS_LEFTX));
        r.y = AxisTo16(SDL_GameControllerGetAxis(d.pad, SDL_CONTROLLER_AXIS_LEFTY));
        up = SDL_GameControllerGetButton(d.pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
        down = SDL_GameControllerGetButton(d.pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        left = SDL_GameControllerGetButton(d.pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        right = SDL_GameControllerGetButton(d.pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        static const SDL_GameControllerButton order[8] = {
            SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,
            SDL_CONTROLLER_BUTTON_START};
        for (int n = 0; n < 8; ++n)
            if (SDL_GameControllerGetButton(d.pad, order[n])) r.buttons |= 1u << n;
    } else {
        if (SDL_JoystickNumAxes(d.joystick) >= 2) {
            r.x = AxisTo16(SDL_JoystickGetAxis(d.joystick, 0));
            r.y = AxisTo16(SDL_JoystickGetAxis(d.joystick, 1));
        }
        if (SDL_JoystickNumHats(d.joystick) >= 1) {
            Uint8 h = SDL_JoystickGetHat(d.joystick, 0);
            up = h & SDL_HAT_UP;
            down = h & SDL_HAT_DOWN;
            left = h & SDL_HAT_LEFT;
            right = h & SDL_HAT_RIGHT;
        }
        int nb = SDL_JoystickNumButtons(d.joystick);
        for (int n = 0; n < 8 && n < nb; ++n)
            if (SDL_JoystickGetButton(d.joystick, n)) r.buttons |= 1u << n;
    }
    if (left) r.x = 0;
    if (right) r.x = 65535;
    if (up) r.y = 0;
    if (down) r.y = 65535;
    out = r;
    return true;
}

}  // namespace plat::core

namespace plat {
uint32_t JoystickAxisFromSigned(int value) { return core::AxisTo16(value); }
}  // namespace plat
