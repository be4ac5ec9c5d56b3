// input.h - keyboard and joystick controls with the four-state edge code:
// 0 up, 1 just released, 2 just pressed, 3 held. Keys are polled when asked;
// joysticks are sampled once per frame by the frame loop.
#pragma once
#include <cstdint>

constexpr int JoyDirUp = static_cast<int>(0x80000001u);
constexpr int JoyDirDown = static_cast<int>(0x80000002u);
constexpr int JoyDirLeft = static_cast<int>(0x80000003u);
constexpr int JoyDirRight = static_cast<int>(0x80000004u);
// Buttons: 1 << n for button n + 1 (0x01 .. 0x80).

// The transition rule applied at each poll.
uint8_t NextControlState(uint8_t previous, bool down);

int KeyState(int virtualKey);
void EnumerateJoysticks();
int EnableJoystick(int on);
void PollJoysticks();
int JoystickState(int joystick, int control);
void EnableMousePolling(int on);
void PollMouse();
int MouseX();
int MouseY();
void SetMousePosition(int x, int y);
void ClipMouse(int on);
int AnyKeyReleased(int includeMouse);

// Back to the start-up state (all codes 0, no joysticks); for tests.
void ResetInputState();
