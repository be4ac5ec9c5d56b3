// shell.cpp - the shell's small calls: frame rate and callbacks, the window's
// title and close request, the quit key, the cursor.
#include "app/shell.h"

#include "app/app_state.h"
#include "platform/messages.h"
#include "platform/window.h"

int SetFrameRate(int framesPerSecond) {
    if (framesPerSecond < 2) framesPerSecond = 2;
    if (framesPerSecond > 100) framesPerSecond = 100;
    appState.frameRate = static_cast<uint32_t>(framesPerSecond);
    return 1;
}

int SetFrameCallback(void (*callback)()) {
    if (callback == nullptr) return 0;
    appState.frameCallback = callback;
    return 1;
}

void SetCloseCallback(int (*callback)()) { appState.closeCallback = callback; }

void SetWindowTitle(const char* text) { plat::SetWindowText(text); }

void RequestClose() {
    appState.closing.store(1);
    plat::SendWindowMessage(msg::Close, 0, 0);
}

int SetQuitKey(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 256) return 0;
    appState.quitKey = static_cast<uint16_t>(virtualKey & 0xFFFF);
    return 1;
}

void ShowMouseCursor(int show) { plat::ShowMouseCursor(show != 0); }
