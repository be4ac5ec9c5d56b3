// window.h - what the rest of the platform and the library need from the main
// window and its message queue (the window itself lives in platform/core).
#pragma once
#include <cstdint>

namespace plat {

// Colour depth of the desktop (headless: 32).
int DesktopBitsPerPixel();

// Wakes the main thread so that it shows a newly presented front surface without
// waiting for the end of its frame period. Safe from any thread.
void NotifyPresented();

// Posts a window message to the main window's queue (handled on the main thread).
void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// A modal message box. Headless: logged to standard error and answered at once
// (OK / Yes). Returns true for OK or Yes.
enum class BoxKind { Ok, YesNo };
bool ShowMessageBox(const char* title, const char* text, BoxKind kind);

}  // namespace plat
