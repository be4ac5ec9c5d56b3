// test_host.cpp - start-up of the library for tests (see test_host.h).
#include "testing/test_host.h"

#include "app/app_state.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/start_up.h"
#include "audio/sound_table.h"
#include "display/display.h"
#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/window.h"
#include "scene/scene3d.h"

// Builds a headless library instance and tears it down again. The start runs the teardown first,
// so a repeated call begins afresh, and sets the virtual clock to 1000 before window and devices
// are made.
int StartLibraryForTests() {
    plat::UseHeadlessBackend();
    StopLibraryForTests();
    plat::headless::SetVirtualClock(1000);
    if (StartWindowAndDevices() != StartUp::Ready) return 0;
    display->CreateWorkSurface();
    SetShellDefaults();
    appState.active.store(1);
    return 1;
}

void StopLibraryForTests() {
    // Nothing to take down before the first start.
    if (soundTable) soundTable->Destroy();
    plat::audio::SetSoundsSilenced(false);
    if (scene3D) scene3D->Destroy();
    if (display) {
        display->ReleaseImageSurfaces();
        // Image surfaces are released whether or not the display is ready; the call for its other
        // surfaces depends on IsReady.
        if (display->IsReady()) display->ReleaseSurfaces();
    }
    plat::headless::ResetWindow();
    plat::headless::ReleaseAllKeys();
    plat::headless::SetJoystickCount(0);
    ResetInputState();
}
