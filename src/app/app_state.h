// app_state.h - the application shell's fixed settings (AppConfig) and its one
// global state record (AppState), shared by the shell, input, display and text.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

// The library's compile-time settings as this game fixes them.
struct AppConfig {
    static constexpr int windowWidth = 640;
    static constexpr int windowHeight = 480;
    static constexpr int startFullScreen = 1;
    static constexpr int lockScreenMode = 1;
    static constexpr int sceneQuality = 1;
    static constexpr int linearTextureFilter = 0;
    static constexpr int force16Bit = 0;
    static constexpr int modeX = 0;
    static constexpr int screenSaver = 0;
    static constexpr int allowMultipleInstances = 0;
    static constexpr int autoPresent = 0;
    static constexpr const char* iconResource = "";
    static constexpr const char* previewBitmap = "";
};

struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The shell's one global record, zeroed as the first step of the entry.
// What both threads touch once the game thread runs is atomic; every plain
// field says which thread writes it ("start-up": the main thread, before the
// game thread starts, which orders the writes before its reads).
struct AppState {
    ClientRect clientRectOnScreen;  // main thread (window procedure)
    uint32_t frameRate = 0;         // start-up (SetFrameRate); read by the frame loop
    std::atomic<float> measuredFrameRate{0.0f};  // written by the loop, shown by the game thread
    uint16_t quitKey = 0;            // start-up (SetQuitKey); read by the window procedure
    std::atomic<int> mouseMoved{0};  // set by the window procedure, taken by the game thread
    std::atomic<int> active{0};      // window procedure and entry; read by the loop and the game
    std::atomic<int> modalBoxOpen{0};  // either thread, while it shows a message box
    std::atomic<int> closing{0};       // either thread, once the program is closing
    int mousePolling = 0;     // start-up (EnableMousePolling); read by the main thread's sampling
    int joystickPolling = 0;  // start-up (EnableJoystick); read by the main thread's sampling
    int sceneEnabled = 0;     // start-up; read by both threads
    int hardware3D = 0;       // start-up (display set-up)
    void (*frameCallback)() = nullptr;  // start-up; called by the frame loop
    int (*closeCallback)() = nullptr;   // start-up (GameStart); called by the window procedure
    int firstMouseX = 0, firstMouseY = 0;  // main thread (window procedure)

    // Back to all zeros (start-up step 1, and tests).
    void Reset();
};

extern AppState appState;
