// playtest_script.h - the input script of playtest: one event a line,
// "FRAME +KEY" (down from that frame pass on) or "FRAME -KEY" (up). Keys are named
// by their virtual-key names (SPACE, LEFT, A, 7, F1, ESCAPE, ...) or as joystick
// controls JOY<n>_UP/DOWN/LEFT/RIGHT and JOY<n>_BUTTON<1-8> (n = 0..7). Blank
// lines and lines starting with '#' are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScriptEvent {
    uint64_t frame = 0;
    bool down = false;
    int virtualKey = 0;     // keyboard key, or 0 for a joystick control
    int joystick = -1;      // 0..7 for a joystick control
    int joyControl = 0;     // 1..4 = up, down, left, right; 0x100 + n = button n (1..8)
};

// Virtual-key code of a key name, 0 when the name is unknown.
int VirtualKeyFromName(const std::string& name);
// Parses one key name (keyboard or joystick) into the event; false when unknown.
bool ParseKeyName(const std::string& name, ScriptEvent& event);
// Parses a whole script; on a malformed line, false with "line N: ..." in error.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
