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
#include "platform/sdl/sdl_backend.h"
#include "platform/files.h"
#include "platform/input.h"

namespace plat::core {
namespace {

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

void SdlBackend::CloseSlot(JoystickSlot& s) {
    if (s.pad) SDL_GameControllerClose(s.pad);
    else if (s.joystick) SDL_JoystickClose(s.joystick);
    s = JoystickSlot{};
}

bool SdlBackend::KnownJoystick(SDL_JoystickID id) const {
    for (const JoystickSlot& s : slots_)
        if (s.joystick != nullptr && s.instance == id) return true;
    for (SDL_JoystickID u : unopenable_)
        if (u == id) return true;
    return false;
}

// Frees the numbers of devices that have gone and gives arrivals the lowest free ones.
void SdlBackend::ScanJoysticks() {
    scanned_ = true;
    SDL_JoystickUpdate();  // arrivals, removals and fresh states, with or without a window
    for (JoystickSlot& s : slots_)
        if (s.joystick != nullptr && !SDL_JoystickGetAttached(s.joystick)) CloseSlot(s);
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || KnownJoystick(id)) continue;
        JoystickSlot* slot = nullptr;
        for (JoystickSlot& s : slots_) {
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
            *slot = JoystickSlot{};
            unopenable_.push_back(id);
            continue;
        }
        slot->instance = id;
    }
}

namespace {
// Several times the mappings of every pad SDL's community list knows for Linux.
constexpr size_t kMaxPlayerMappings = 10000;
}  // namespace

int SdlBackend::LoadPlayerMappings() {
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

bool SdlBackend::StartJoysticks() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    // Face buttons by their place (south, east, ...), also on pads whose letters
    // stand elsewhere, so that confirm is always the bottom button.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    LoadPlayerMappings();
    return true;
}

int SdlBackend::JoystickDeviceCount() {
    if (!StartJoysticks()) return 0;
    ScanJoysticks();
    const int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

bool SdlBackend::JoystickPresent(int id) {
    if (id < 0 || id > 7 || !StartJoysticks()) return false;
    if (!scanned_) ScanJoysticks();
    JoystickReading r;
    return ReadJoystick(id, r);
}

void SdlBackend::RefreshJoysticks() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) ScanJoysticks();
}

bool SdlBackend::ReadJoystick(int id, JoystickReading& out) {
    if (id < 0 || id > 7) return false;
    const JoystickSlot& s = slots_[id];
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

bool SdlBackend::JoystickReadByMeaning(int id) { return id >= 0 && id <= 7 && slots_[id].pad != nullptr; }

void SdlBackend::CloseJoysticks() {
    for (JoystickSlot& s : slots_) CloseSlot(s);
    unopenable_.clear();
    scanned_ = false;
}

}  // namespace plat::core

namespace plat {
uint32_t JoystickAxisFromSigned(int value) { return core::AxisTo16(value); }
}  // namespace plat
