// display_toggle.cpp - Alt+Enter: switches the display between full screen and
// a window, with the 3D device layer released and rebuilt around it. Apart from
// display.cpp because it is the display's only call into the 3D scene.
#include "app/app_state.h"
#include "display/display.h"
#include "scene/scene3d.h"

void Display::ToggleScreenMode() {
    if (lockScreenMode) return;
    if (appState.sceneEnabled) scene3D.ReleaseDeviceLayer();
    ReleaseSurfaces();
    cooperativeFlags = (cooperativeFlags == fullScreenFlags) ? windowFlags : fullScreenFlags;
    if (SetupSurfaces() && appState.sceneEnabled) scene3D.CreateDeviceLayer();
}
