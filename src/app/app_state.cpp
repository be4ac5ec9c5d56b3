// app_state.cpp - the shell's one global state record and the sine table.
#include "app/app_state.h"

#include <cmath>

AppState appState;
int32_t sineTable[kSineTableSize];

void AppState::Reset() {
    clientRectOnScreen = ClientRect{};
    frameRate = 0;
    measuredFrameRate = 0.0f;
    quitKey = 0;
    mouseMoved.store(0);
    active.store(0);
    modalBoxOpen.store(0);
    closing.store(0);
    mousePolling = 0;
    joystickPolling = 0;
    sceneEnabled = 0;
    hardware3D = 0;
    frameCallback = nullptr;
    closeCallback = nullptr;
    firstMouseX = firstMouseY = 0;
}

void BuildSineTable() {
    const double kPi = 3.14159265358979323846;
    for (int i = 0; i < kSineTableSize; ++i)
        sineTable[i] = static_cast<int32_t>(std::sin(i * kPi / 180.0) * 360.0);
}
