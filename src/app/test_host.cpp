// test_host.cpp - start-up of the library for tests (see test_host.h).
#include "app/test_host.h"

#include "app/app_state.h"
#include "app/input.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "audio/sound_table.h"
#include "display/display.h"
#include "display/text.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "scene/scene3d.h"

// Brings the library up on the headless backend and takes it down again. Start first runs the
// whole stop sequence, so it can be repeated, even after a start that returned 0 halfway. The
// virtual clock then begins at 1000, and the window must exist before display, scene and sound are
// set up.
int StartLibraryForTests() {
    plat::UseHeadlessBackend();
    StopLibraryForTests();
    plat::headless::SetVirtualClock(1000);
    appState.Reset();
    appState.sceneEnabled = AppConfig::sceneQuality >= 0 ? 1 : 0;
    BuildSineTable();
    if (!CreateMainWindow()) return 0;
    if (!display.Setup()) return 0;
    if (appState.sceneEnabled && !scene3D.Create()) return 0;
    if (!soundTable.Create()) return 0;
    display.CreateWorkSurface();
    EnumerateJoysticks();
    SetFrameRate(20);
    SetQuitKey(vk::Escape);
    ClearBackBuffer(0);
    SetTextFont(8, 16, RGBColour(255, 255, 255), "標準ゴシック");
    appState.active.store(1);
    return 1;
}

void StopLibraryForTests() {
    soundTable.Destroy();
    // The scene goes before the display surfaces, because its device layer renders into them.
    scene3D.Destroy();
    display.ReleaseImageSurfaces();
    if (display.IsReady()) display.ReleaseSurfaces();
    plat::headless::ResetWindow();
    plat::headless::ReleaseAllKeys();
    plat::headless::SetJoystickCount(0);
    ResetInputState();
}
