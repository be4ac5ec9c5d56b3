// app_state.h - the application shell's state record (AppState): the window,
// the frame loop's rate and callbacks, the quit key, the activity flags, polling.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/config.h"
#include "platform/types.h"

struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The shell's one global record, zeroed as the first step of the entry.
// What both threads touch once the game thread runs is atomic; every plain
// field says which thread writes it ("start-up": the main thread, before the
// game thread starts, which orders the writes before its reads). The flags that
// the lower modules read live with them: modalBoxOpen (base/diagnostics.h),
// measuredFrameRate (display/text.h), movieOnScreen (display/present.h),
// sceneEnabled (scene/scene3d.h).
struct AppState {
    ClientRect clientRectOnScreen;  // main thread (window procedure)
    uint32_t frameRate = 0;         // start-up (SetFrameRate); read by the frame loop
    uint16_t quitKey = 0;            // start-up (SetQuitKey); read by the window procedure
    std::atomic<int> mouseMoved{0};  // set by the window procedure, taken by the game thread
    std::atomic<int> active{0};      // window procedure and entry; read by the loop and the game
    std::atomic<int> closing{0};       // either thread, once the program is closing
    int mousePolling = 0;     // start-up (EnableMousePolling); read by the main thread's sampling
    int joystickPolling = 0;  // start-up (EnableJoystick); read by the main thread's sampling
    int hardware3D = 0;       // start-up (display set-up)
    void (*frameCallback)() = nullptr;  // start-up; called by the frame loop
    int (*closeCallback)() = nullptr;   // start-up (GameStart); called by the window procedure
    int firstMouseX = 0, firstMouseY = 0;  // main thread (window procedure)

    // Back to all zeros (start-up step 1, and tests).
    void Reset();
};

extern AppState appState;
