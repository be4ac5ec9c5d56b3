// input_devices.cpp - the asynchronous key table and the joystick readings, with
// the headless backend's scripted versions of both. The real backend's joysticks
// are read through SDL (sdl_joystick.cpp).
#include <array>
#include <atomic>
#include <mutex>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/input.h"

namespace plat {

namespace {

std::array<std::atomic<bool>, 256> keyDown{};

struct HeadlessJoysticks {
    std::mutex lock;
    int count = 0;
    std::array<JoystickReading, 8> readings{};
};
HeadlessJoysticks& Joys() {
    static HeadlessJoysticks* j = new HeadlessJoysticks;
    return *j;
}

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

int JoystickDeviceCount() {
    if (!IsHeadless()) return core::SdlJoystickDeviceCount();
    std::lock_guard<std::mutex> g(Joys().lock);
    return Joys().count;
}

bool JoystickPresent(int id) {
    if (id < 0 || id > 7) return false;
    if (!IsHeadless()) return core::SdlJoystickPresent(id);
    std::lock_guard<std::mutex> g(Joys().lock);
    return id < Joys().count;
}

void RefreshJoysticks() {
    if (!IsHeadless()) core::SdlRefreshJoysticks();
}

bool ReadJoystick(int id, JoystickReading& out) {
    if (id < 0 || id > 7) return false;
    if (!IsHeadless()) return core::SdlReadJoystick(id, out);
    std::lock_guard<std::mutex> g(Joys().lock);
    if (id >= Joys().count) return false;
    out = Joys().readings[id];
    return true;
}

JoystickReading ReadJoystickOrCentred(int id) {
    JoystickReading r;
    if (!ReadJoystick(id, r)) r = JoystickReading{};
    return r;
}

namespace headless {
void SetKeyDown(int virtualKey, bool down) { core::SetKeyDownFromSystem(virtualKey, down); }
void ReleaseAllKeys() { core::ReleaseAllKeysFromSystem(); }
void SetJoystickCount(int count) {
    std::lock_guard<std::mutex> g(Joys().lock);
    Joys().count = count < 0 ? 0 : (count > 8 ? 8 : count);
}
void SetJoystick(int id, const JoystickReading& reading) {
    if (id < 0 || id > 7) return;
    std::lock_guard<std::mutex> g(Joys().lock);
    Joys().readings[id] = reading;
}
}  // namespace headless

}  // namespace plat
