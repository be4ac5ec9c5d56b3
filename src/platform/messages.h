// messages.h - the window messages the main window procedure handles, with the
// numbers of the platform the game was designed on.
#pragma once
#include <cstdint>

namespace msg {
constexpr uint32_t Destroy = 0x0002, Move = 0x0003, Size = 0x0005, Activate = 0x0006;
constexpr uint32_t Paint = 0x000F, Close = 0x0010, Quit = 0x0012, QueryNewPalette = 0x030F;
constexpr uint32_t KeyDown = 0x0100, KeyUp = 0x0101, SysKeyDown = 0x0104, SysKeyUp = 0x0105;
// A character typed (after its key's KeyDown): wParam is its Unicode code point.
constexpr uint32_t Char = 0x0102;
constexpr uint32_t Command = 0x0111, SysCommand = 0x0112, MouseMove = 0x0200;
// Mouse buttons and wheel (lParam: y << 16 | x in picture coordinates; the wheel's
// wParam carries its signed delta, 120 a notch, in the high word).
constexpr uint32_t LButtonDown = 0x0201, LButtonUp = 0x0202, LButtonDblClk = 0x0203;
constexpr uint32_t MouseWheel = 0x020A;
constexpr uint32_t NcLButtonDown = 0x00A1, NcLButtonUp = 0x00A2, ExitSizeMove = 0x0232;
constexpr uint32_t EnterMenuLoop = 0x0211, ExitMenuLoop = 0x0212;
constexpr uint32_t McINotify = 0x03B9;  // "MM_MCINOTIFY"
constexpr uintptr_t McINotifySuccessful = 1;
constexpr uintptr_t SizeRestored = 0, SizeMinimized = 1;
constexpr uintptr_t WaInactive = 0, WaActive = 1, WaClickActive = 2;
constexpr uintptr_t ScScreenSave = 0xF140;
}  // namespace msg
