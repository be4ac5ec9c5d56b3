// start_up.cpp - the shared steps of start-up (see start_up.h).
#include "app/start_up.h"

#include "app/app_state.h"
#include "app/engine.h"
#include "app/input.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "audio/sound_table.h"
#include "base/diagnostics.h"
#include "display/display.h"
#include "display/present.h"
#include "display/text.h"
#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/language.h"
#include "platform/settings.h"
#include "platform/vkeys.h"
#include "scene/scene3d.h"

StartUp StartWindowAndDevices() {
    // The texts of every screen and message from here on.
    plat::UseLanguage(plat::CurrentSettings().language);
    BuildEngine();
    appState.Reset();
    modalBoxOpen.store(0);
    measuredFrameRate.store(0.0f);
    textState = TextState{};
    movieOnScreen.store(0);
    sceneEnabled = AppConfig::sceneQuality >= 0 ? 1 : 0;
    // The 3D device layer renders into the display's surfaces: the screen-mode
    // toggle takes it down and builds it again around them.
    display->releaseDeviceLayer = [] {
        if (sceneEnabled) scene3D->ReleaseDeviceLayer();
    };
    display->createDeviceLayer = [] {
        if (sceneEnabled) scene3D->CreateDeviceLayer();
    };
    const int window = CreateMainWindow();
    if (window == 0) return StartUp::SecondCopy;
    if (window < 0) return StartUp::Failed;
    if (!display->Setup()) return StartUp::Failed;
    if (sceneEnabled && !scene3D->Create()) return StartUp::Failed;
    if (!soundTable->Create()) return StartUp::Failed;
    return StartUp::Ready;
}

void SetShellDefaults() {
    EnumerateJoysticks();
    SetFrameRate(20);
    SetQuitKey(vk::Escape);
    ClearBackBuffer(0);
    SetTextFont(8, 16, RGBColour(255, 255, 255), "標準ゴシック");
}

void StartWindowlessEngine(WithScene scene) {
    plat::UseHeadlessBackend();
    if (!scene3D) BuildEngine();
    appState.Reset();
    if (scene == WithScene::Yes) sceneEnabled = 1;
}
