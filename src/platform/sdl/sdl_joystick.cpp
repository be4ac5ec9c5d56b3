// sdl_joystick.cpp - joysticks 0..7 through SDL: axes on the 0..65535 scale with a
// small dead zone around the centre, buttons 1..8 as bits.
//
// A device that SDL knows as a game controller (its own database, the
// SDL_GAMECONTROLLERCONFIG variable, or gamecontrollerdb.txt in the player's
// config folder) is read by meaning: button 3, the game's throttle and confirm,
// is the south face button or the right trigger; button 1, brake and cancel, is
// the east face button or the left trigger; the d-pad and the left stick are the
// stick. Any other device keeps its own numbering, with its first hat as the stick.
//
// Devices keep their number while they stay plugged in: one that arrives takes
// the lowest free number, so a pad pulled out and put back is its player's again.
#include <SDL.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_local.h"
#include "platform/files.h"
#include "platform/input.h"

namespace plat::core {
namespace {

struct Slot {
    SDL_JoystickID instance = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* pad = nullptr;  // when read by meaning
};
std::array<Slot, 8> slots;
std::vector<SDL_JoystickID> unopenable;  // tried once; not tried again every frame
bool scanned = false;

// Modern sticks rest near, not at, the centre: a reading within this distance of
// the centre counts as exactly centred, so that the game's thresholds (which lie
// just below and just above 0x7FFF) see a resting stick as centred.
constexpr int kDeadZone = 3000;  // of 32768, about 9 %
// A trigger counts as a pressed button from a quarter of its travel.
constexpr int kTriggerPressed = 8192;

uint32_t AxisTo16(int v) {
    if (v > -kDeadZone && v < kDeadZone) return 0x7FFF;
    return static_cast<uint32_t>(v + 32768);
}

void CloseSlot(Slot& s) {
    if (s.pad) SDL_GameControllerClose(s.pad);
    else if (s.joystick) SDL_JoystickClose(s.joystick);
    s = Slot{};
}

bool Known(SDL_JoystickID id) {
    for (const Slot& s : slots)
        if (s.joystick != nullptr && s.instance == id) return true;
    for (SDL_JoystickID u : unopenable)
        if (u == id) return true;
    return false;
}

// Frees the numbers of devices that have gone and gives arrivals the lowest free ones.
void ScanDevices() {
    scanned = true;
    SDL_JoystickUpdate();  // arrivals, removals and fresh states, with or without a window
    for (Slot& s : slots)
        if (s.joystick != nullptr && !SDL_JoystickGetAttached(s.joystick)) CloseSlot(s);
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || Known(id)) continue;
        Slot* slot = nullptr;
        for (Slot& s : slots) {
            if (s.joystick == nullptr) {
                slot = &s;
                break;
            }
        }
        if (slot == nullptr) return;  // eight in use
        if (SDL_IsGameController(i)) {
            slot->pad = SDL_GameControllerOpen(i);
            if (slot->pad) slot->joystick = SDL_GameControllerGetJoystick(slot->pad);
        }
        if (slot->joystick == nullptr) slot->joystick = SDL_JoystickOpen(i);
        if (slot->joystick == nullptr) {
            *slot = Slot{};
            unopenable.push_back(id);
            continue;
        }
        slot->instance = id;
    }
}

void ReadByMeaning(SDL_GameController* pad, JoystickReading& r, bool& up, bool& down, bool& left, bool& right) {
    auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    auto trigger = [pad](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a) >= kTriggerPressed; };
    r.x = AxisTo16(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    r.y = AxisTo16(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // Buttons 1 to 8: brake/cancel, the west face button, throttle/confirm, the
    // north face button, the shoulders, back and start.
    const bool pressed[8] = {
        button(SDL_CONTROLLER_BUTTON_B) || trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT),
        button(SDL_CONTROLLER_BUTTON_X),
        button(SDL_CONTROLLER_BUTTON_A) || trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
        button(SDL_CONTROLLER_BUTTON_Y),
        button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
        button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
        button(SDL_CONTROLLER_BUTTON_BACK),
        button(SDL_CONTROLLER_BUTTON_START),
    };
    for (int n = 0; n < 8; ++n)
        if (pressed[n]) r.buttons |= 1u << n;
}

void ReadRaw(SDL_Joystick* joystick, JoystickReading& r, bool& up, bool& down, bool& left, bool& right) {
    if (SDL_JoystickNumAxes(joystick) >= 2) {
        r.x = AxisTo16(SDL_JoystickGetAxis(joystick, 0));
        r.y = AxisTo16(SDL_JoystickGetAxis(joystick, 1));
    }
    if (SDL_JoystickNumHats(joystick) >= 1) {
        const Uint8 h = SDL_JoystickGetHat(joystick, 0);
        up = h & SDL_HAT_UP;
        down = h & SDL_HAT_DOWN;
        left = h & SDL_HAT_LEFT;
        right = h & SDL_HAT_RIGHT;
    }
    const int nb = SDL_JoystickNumButtons(joystick);
    for (int n = 0; n < 8 && n < nb; ++n)
        if (SDL_JoystickGetButton(joystick, n)) r.buttons |= 1u << n;
}

}  // namespace

namespace {
// Several times the mappings of every pad SDL's community list knows for Linux.
constexpr size_t kMaxPlayerMappings = 10000;
}  // namespace

int SdlLoadPlayerMappings() {
    const std::string folder = UserFolderPath(UserFolder::Config);
    if (folder.empty()) return 0;
    const std::string path = folder + "/gamecontrollerdb.txt";
    // Read and capped here: SDL's own loader reads any size, and its time grows
    // with the square of the lines, long before the window opens.
    std::string text, refusal;
    const SmallFile read = ReadSmallFile(path, kMaxSettingsFileBytes, text, refusal);
    if (read == SmallFile::Refused) DebugOut(refusal.c_str());
    if (read != SmallFile::Read || text.empty()) return 0;
    // SDL adds only this system's lines, each one after a search of those before it.
    size_t lines = 0;
    for (size_t at = text.find("platform:Linux"); at != std::string::npos; at = text.find("platform:Linux", at + 1))
        ++lines;
    if (lines > kMaxPlayerMappings) {
        DebugOut(("[" + LogText(path) + "]は Linux の対応付けが多すぎるため読みません (上限 " +
                  std::to_string(kMaxPlayerMappings) + " 行)\n").c_str());
        return 0;
    }
    const int added = SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1);
    if (added < 0) DebugOut((LogText(path) + ": " + LogText(SDL_GetError()) + "\n").c_str());
    return added < 0 ? 0 : added;
}

bool SdlStartJoysticks() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    // Face buttons by their place (south, east, ...), also on pads whose letters
    // stand elsewhere, so that confirm is always the bottom button.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    SdlLoadPlayerMappings();
    return true;
}

int SdlJoystickDeviceCount() {
    if (!SdlStartJoysticks()) return 0;
    ScanDevices();
    const int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

bool SdlJoystickPresent(int id) {
    if (id < 0 || id > 7 || !SdlStartJoysticks()) return false;
    if (!scanned) ScanDevices();
    JoystickReading r;
    return SdlReadJoystick(id, r);
}

void SdlRefreshJoysticks() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) ScanDevices();
}

bool SdlReadJoystick(int id, JoystickReading& out) {
    if (id < 0 || id > 7) return false;
    const Slot& s = slots[id];
    if (!s.joystick || !SDL_JoystickGetAttached(s.joystick)) return false;
    JoystickReading r;
    bool up = false, down = false, left = false, right = false;
    if (s.pad) ReadByMeaning(s.pad, r, up, down, left, right);
    else ReadRaw(s.joystick, r, up, down, left, right);
    if (left) r.x = 0;
    if (right) r.x = 65535;
    if (up) r.y = 0;
    if (down) r.y = 65535;
    out = r;
    return true;
}

bool SdlJoystickReadByMeaning(int id) { return id >= 0 && id <= 7 && slots[id].pad != nullptr; }

void SdlCloseJoysticks() {
    for (Slot& s : slots) CloseSlot(s);
    unopenable.clear();
    scanned = false;
}

}  // namespace plat::core

namespace plat {
uint32_t JoystickAxisFromSigned(int value) { return core::AxisTo16(value); }
}  // namespace plat
