// input.cpp - keys and joysticks read with the four-state edge code, and the
// mouse reader. Keys are polled on the game thread when asked; joysticks are
// sampled by the main thread's frame pass before the game is released, so the
// frame handshake orders their writes before the game's reads.
#include "app/input.h"

#include <array>
#include <atomic>

#include "app/app_state.h"
#include "base/diagnostics.h"
#include "display/display.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr int kMaxJoysticks = 8;

struct JoystickRecord {
    std::atomic<int> present{0};
    std::atomic<uint8_t> up{0}, down{0}, left{0}, right{0};
    std::array<std::atomic<uint8_t>, 8> buttons{};
};

// The input module's state. The key codes are the game thread's (KeyState polls
// them); the joystick records are written by the main thread's frame pass and
// read by the game thread, and so is the mouse, which PollMouse stores.
struct InputState {
    std::array<uint8_t, 256> keyCodes{};
    std::array<JoystickRecord, kMaxJoysticks> joysticks;
    std::atomic<int> joystickCount{0};
    std::atomic<int> mouseX{0}, mouseY{0};
} input;

void Advance(std::atomic<uint8_t>& code, bool down) {
    code.store(NextControlState(code.load(std::memory_order_relaxed), down));
}

void ClearJoystickCodes(JoystickRecord& j) {
    j.up.store(0);
    j.down.store(0);
    j.left.store(0);
    j.right.store(0);
    for (auto& b : j.buttons) b.store(0);
}

}  // namespace

uint8_t NextControlState(uint8_t previous, bool down) {
    if (down) return previous == 0 ? 2 : 3;
    return (previous == 2 || previous == 3) ? 1 : 0;
}

int KeyState(int virtualKey) {
    if (modalBoxOpen.load()) return 0;
    if (virtualKey < 0 || virtualKey > 255) return 0;
    uint8_t& code = input.keyCodes[virtualKey];
    code = NextControlState(code, plat::AsyncKeyDown(virtualKey));
    return code;
}

void EnumerateJoysticks() {
    if (plat::JoystickDeviceCount() == 0) return;
    int count = 0;
    for (int id = 0; id < kMaxJoysticks; ++id) {
        bool present = plat::JoystickPresent(id);
        input.joysticks[id].present.store(present ? 1 : 0);
        if (!present) break;
        ++count;
    }
    input.joystickCount.store(count);
    DebugLog("%d個のジョイスティックが使用可能です\n", count);
}

int EnableJoystick(int on) {
    appState.joystickPolling = on;
    int count = input.joystickCount.load();
    if (!on)
        for (int id = 0; id < count; ++id) ClearJoystickCodes(input.joysticks[id]);
    return count;
}

void PollJoysticks() {
    // A controller plugged in since start-up takes the next number; one pulled out
    // keeps its number (it reads centred) and gets it back when it returns.
    plat::RefreshJoysticks();
    int count = input.joystickCount.load();
    if (count < kMaxJoysticks && plat::JoystickPresent(count)) {
        while (count < kMaxJoysticks && plat::JoystickPresent(count)) input.joysticks[count++].present.store(1);
        input.joystickCount.store(count);
        DebugLog("%d個のジョイスティックが使用可能です\n", count);
    }
    for (int id = 0; id < count && input.joysticks[id].present.load(); ++id) {
        JoystickRecord& j = input.joysticks[id];
        const plat::JoystickReading p = plat::ReadJoystickOrCentred(id);
        Advance(j.up, p.y < 0x7000);
        Advance(j.down, p.y > 0x8000);
        Advance(j.left, p.x < 0x7000);
        Advance(j.right, p.x > 0x8000);
        for (int n = 0; n < 8; ++n) Advance(j.buttons[n], (p.buttons >> n) & 1u);
    }
}

int JoystickState(int joystick, int control) {
    if (joystick < 0 || joystick >= input.joystickCount.load()) return 0;
    JoystickRecord& j = input.joysticks[joystick];
    if (!j.present.load()) return 0;
    switch (static_cast<uint32_t>(control)) {
    case 0x80000001u: return j.up.load();
    case 0x80000002u: return j.down.load();
    case 0x80000003u: return j.left.load();
    case 0x80000004u: return j.right.load();
    default: break;
    }
    for (int n = 0; n < 8; ++n)
        if (control == (1 << n)) return j.buttons[n].load();
    return 0;  // none of the codes, or a combination of buttons
}

void EnableMousePolling(int on) { appState.mousePolling = on; }

void PollMouse() {
    int x = 0, y = 0;
    plat::GetMousePosition(x, y);  // already in client (picture) coordinates
    int w = display->width > 0 ? display->width : AppConfig::windowWidth;
    int h = display->height > 0 ? display->height : AppConfig::windowHeight;
    input.mouseX = x < 0 ? 0 : (x > w - 1 ? w - 1 : x);
    input.mouseY = y < 0 ? 0 : (y > h - 1 ? h - 1 : y);
}

int MouseX() { return input.mouseX; }
int MouseY() { return input.mouseY; }

void SetMousePosition(int x, int y) {
    if (x == -1) return;
    plat::SetMousePosition(x, y);
}

void ClipMouse(int on) { plat::ConfineMouse(on != 0); }

int AnyKeyReleased(int includeMouse) {
    for (int key = 0; key < 256; ++key)
        if (KeyState(key) == 1) return 1;
    if (appState.mouseMoved.load()) {
        appState.mouseMoved.store(0);
        return includeMouse ? 1 : 0;
    }
    return 0;
}

void ResetInputState() {
    input.keyCodes.fill(0);
    for (auto& j : input.joysticks) {
        j.present.store(0);
        ClearJoystickCodes(j);
    }
    input.joystickCount.store(0);
    input.mouseX = input.mouseY = 0;
}
