// config.h - the library's settings, fixed when the game is built (AppConfig).
#pragma once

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
