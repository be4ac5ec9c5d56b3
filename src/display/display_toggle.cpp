// display_toggle.cpp - Alt+Enter: switches the display between full screen and
// a window, with the 3D device layer released and rebuilt around it. Apart from
// display.cpp because it is the display's only call out to a device layer.
#include "display/display.h"

void Display::ToggleScreenMode() {
    if (lockScreenMode) return;
    if (releaseDeviceLayer) releaseDeviceLayer();
    ReleaseSurfaces();
    cooperativeFlags = (cooperativeFlags == fullScreenFlags) ? windowFlags : fullScreenFlags;
    if (SetupSurfaces() && createDeviceLayer) createDeviceLayer();
}
