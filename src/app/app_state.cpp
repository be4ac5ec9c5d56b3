// app_state.cpp - the shell's one global state record.
#include "app/app_state.h"

AppState appState;

// Cleared field by field because the atomic members rule out assigning a fresh AppState; a new
// field needs its own line here.
void AppState::Reset() {
    clientRectOnScreen = ClientRect{};
    frameRate = 0;
    quitKey = 0;
    mouseMoved.store(0);
    active.store(0);
    closing.store(0);
    mousePolling = 0;
    joystickPolling = 0;
    hardware3D = 0;
    // While null, the frame loop skips this call.
    frameCallback = nullptr;
    closeCallback = nullptr;
    firstMouseX = firstMouseY = 0;
}
