// start_up.cpp - the shared steps of start-up (see start_up.h).
#include "app/start_up.h"

#include "app/app_state.h"
#include "app/input.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "audio/music.h"
#include "audio/sound_table.h"
#include "display/display.h"
#include "display/text.h"
#include "platform/vkeys.h"
#include "scene/scene3d.h"

bool StartWindowAndDevices() {
    appState.Reset();
    textState = TextState{};
    movieOnScreen.store(0);
    appState.sceneEnabled = AppConfig::sceneQuality >= 0 ? 1 : 0;
    if (!CreateMainWindow()) return false;
    if (!display.Setup()) return false;
    if (appState.sceneEnabled && !scene3D.Create()) return false;
    if (!soundTable.Create()) return false;
    return true;
}

void SetShellDefaults() {
    EnumerateJoysticks();
    SetFrameRate(20);
    SetQuitKey(vk::Escape);
    ClearBackBuffer(0);
    SetTextFont(8, 16, RGBColour(255, 255, 255), "標準ゴシック");
}
