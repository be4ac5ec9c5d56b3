// input_devices.cpp - the asynchronous key table, shared by both backends (the
// SDL event translation and the headless script write it), and the joystick
// calls, which the backend answers.
#include <array>
#include <atomic>

#include "platform/core/core_local.h"
#include "platform/core/seam.h"
#include "platform/input.h"

namespace plat {

namespace {
std::array<std::atomic<bool>, 256> keyDown{};
}  // namespace

namespace core {
void SetKeyDownFromSystem(int virtualKey, bool down) {
    if (virtualKey > 0 && virtualKey < 256) keyDown[virtualKey].store(down);
}
void ReleaseAllKeysFromSystem() {
    for (auto& k : keyDown) k.store(false);
}
}  // namespace core

bool AsyncKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return false;
    return keyDown[virtualKey].load();
}

int JoystickDeviceCount() { return core::Active().JoystickDeviceCount(); }

bool JoystickPresent(int id) {
    if (id < 0 || id > 7) return false;
    return core::Active().JoystickPresent(id);
}

void RefreshJoysticks() { core::Active().RefreshJoysticks(); }

bool ReadJoystick(int id, JoystickReading& out) {
    if (id < 0 || id > 7) return false;
    return core::Active().ReadJoystick(id, out);
}

JoystickReading ReadJoystickOrCentred(int id) {
    JoystickReading r;
    if (!ReadJoystick(id, r)) r = JoystickReading{};
    return r;
}

namespace headless {
void SetKeyDown(int virtualKey, bool down) { core::SetKeyDownFromSystem(virtualKey, down); }
void ReleaseAllKeys() { core::ReleaseAllKeysFromSystem(); }
}  // namespace headless

}  // namespace plat
