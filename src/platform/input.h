// input.h - raw input devices: the asynchronous state of keys by Windows
// virtual-key code, and joysticks 0..7 with axes on 0..65535 and buttons as bits.
// The game library turns these into its four-state codes; the headless backend
// lets tests and playtest scripts set them.
#pragma once
#include <cstdint>

namespace plat {

// True while the key is down now ("GetAsyncKeyState" bit 15).
bool AsyncKeyDown(int virtualKey);

struct JoystickReading {
    uint32_t x = 0x7FFF, y = 0x7FFF;  // 0..65535; a stick resting near the centre reads 0x7FFF
    uint32_t buttons = 0;             // bit n = button n + 1
};

// Number of joystick slots the system offers ("joyGetNumDevs"); 0 = none at all.
int JoystickDeviceCount();
// Whether joystick id answers (capabilities and a first reading succeed).
bool JoystickPresent(int id);
// Takes in joysticks plugged in or pulled out since the last call: an arrival gets
// the lowest free id, the others keep theirs. Headless: the script's count is all.
void RefreshJoysticks();
// One reading; false when the joystick does not answer (unplugged).
bool ReadJoystick(int id, JoystickReading& out);
// The reading a poll acts on: a joystick whose read fails (unplugged) reads
// centred with no button down, so that nothing it held stays held.
JoystickReading ReadJoystickOrCentred(int id);
// An axis of -32768..32767 on the 0..65535 scale; within a small dead zone around
// the centre it reads exactly 0x7FFF, because modern sticks rest near the centre.
uint32_t JoystickAxisFromSigned(int value);

namespace headless {
void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();
void SetJoystickCount(int count);  // joysticks 0..count-1 present
void SetJoystick(int id, const JoystickReading& reading);
}  // namespace headless

}  // namespace plat
