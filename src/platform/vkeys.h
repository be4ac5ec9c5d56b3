// vkeys.h - the Windows virtual-key codes the game and its tools use. Keys are
// known by these numbers everywhere above the platform layer.
#pragma once

namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12;
constexpr int Escape = 0x1B, Space = 0x20;
constexpr int Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr int Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr int LetterA = 0x41; // 'A'..'Z' are 0x41..0x5A
constexpr int F1 = 0x70;      // F1..F12 are 0x70..0x7B
constexpr int LWin = 0x5B, RWin = 0x5C;
}  // namespace vk
