// core_local.h - what the files of platform/core share: the key table written by
// the event translation, and the SDL side of the window, called by the message
// queue only when the real backend is in use.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {
class Surface;
struct JoystickReading;
}

namespace plat::core {

// Key table of "GetAsyncKeyState": written by the main thread's event translation
// (or the headless script), read by any thread.
void SetKeyDownFromSystem(int virtualKey, bool down);
void ReleaseAllKeysFromSystem();

// Message queue entry for the SDL event translation (main thread).
void PostFromEvents(uint32_t message, uintptr_t wParam, intptr_t lParam);

// SDL side of the window (sdl_window.cpp).
bool SdlCreateWindow(const char* title, int width, int height);
void SdlDestroyWindow();
void SdlSetTitle(const char* text);
void SdlPumpEvents();                // translates waiting SDL events into messages
void SdlWaitEvent(int timeoutMs);    // blocks until an SDL event waits (or timeout)
void SdlWake();                      // makes a waiting SdlWaitEvent return; any thread
void SdlShowPicture(std::shared_ptr<const Surface> picture);
void SdlSetFullScreen(bool on);
bool SdlIsFullScreen();
void SdlShowCursor(bool show);
void SdlGetMouse(int& x, int& y);
void SdlSetMouse(int x, int y);
void SdlConfineMouse(bool on);
int SdlDesktopBitsPerPixel();
bool SdlMessageBox(const char* title, const char* text, bool yesNo);

// The connection to the display server is gone (display_loss.cpp): runs the
// handler set with SetDisplayLostHandler and ends the process; never returns.
[[noreturn]] void DisplayConnectionLost();
bool DisplayIsLost();
// Real backend, after the window exists: X11's I/O error handler becomes ours.
void InstallDisplayLossHook();
// Headless: a loss the test asked for is found by the message pump.
void CheckHeadlessDisplay();

// Joysticks through SDL (sdl_joystick.cpp), main thread. Start: the subsystem
// with the player's mappings; Refresh: devices that came or went since.
bool SdlStartJoysticks();
int SdlLoadPlayerMappings();  // gamecontrollerdb.txt of the config folder; mappings added
int SdlJoystickDeviceCount();
bool SdlJoystickPresent(int id);
void SdlRefreshJoysticks();
bool SdlReadJoystick(int id, JoystickReading& out);
bool SdlJoystickReadByMeaning(int id);  // a game controller, not a raw joystick
void SdlCloseJoysticks();               // every slot closed and free (tests)

// Windows virtual-key code of an SDL key, 0 for keys the game has no code for.
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);

// Whether the settings (fullscreen = false, KORRIN_WINDOWED=1, --windowed) ask
// for a window instead of full screen.
bool WindowedBySettings();

}  // namespace plat::core
