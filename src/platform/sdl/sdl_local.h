// sdl_local.h - the SDL backend: the window, events, joysticks, single instance
// and audio device of a real machine, behind the interface of core/seam.h.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/core/seam.h"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat {
class Surface;
struct JoystickReading;
}  // namespace plat

namespace plat::core {

class SdlBackend final : public Backend {
public:
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;

    bool CreateWindow(const char* title, int width, int height) override;
    void DestroyWindow() override;
    void SetTitle(const char* text) override;
    void PumpEvents() override;
    void WaitForMessage() override;
    void Wake() override;
    bool SleepOrPresented(uint32_t ms) override;
    void ShowPicture(std::shared_ptr<const Surface> picture) override;
    void ShowPictureCopy(const Surface& picture) override;
    std::unique_ptr<Surface> NewPicture(int width, int height, PixelFormat format) override;
    void SetFullScreen(bool on) override;
    void OutputSize(int& width, int& height) override;
    void SetResizable(bool on) override;
    bool IsFullScreen() override;
    void ShowCursor(bool show) override;
    void GetMouse(int& x, int& y) override;
    void SetMouse(int x, int y) override;
    void ConfineMouse(bool on) override;
    int DesktopBitsPerPixel() override;
    bool MessageBox(const char* title, const char* text, BoxKind kind) override;
    bool AnotherInstanceRunning(const char* className) override;

    int JoystickDeviceCount() override;
    bool JoystickPresent(int id) override;
    void RefreshJoysticks() override;
    bool ReadJoystick(int id, JoystickReading& out) override;

    audio::OutputKind OpenAudio(const AudioClient& client) override;
    void CloseAudio() override;
    void ReleaseAudio() override;
    audio::OutputKind AudioKind() override;
    void BeforeAudioControl() override;

    void WaitForChooserInput() override;

    // The frame loop runs free against the real clock: nothing to do at its points.
    void FrameLoopStarts(uint64_t) override {}
    void FramePassBegins(uint64_t) override {}
    void FramePassReleased(uint64_t, uint64_t) override {}
    void NoteGameThreadRunning(bool) override {}
    void NoteGameFrameWait() override {}
    int RefreshRate() override;
    bool AwaitInBetween(uint32_t dueMs, const std::function<bool()>& stop) override;
};

Backend& TheSdlBackend();

// The window on SDL2 (sdl_window.cpp).
bool SdlCreateWindow(const char* title, int width, int height);
void SdlDestroyWindow();
void SdlSetTitle(const char* text);
void SdlPumpEvents();                // translates waiting SDL events into messages
void SdlWaitEvent(int timeoutMs);    // blocks until an SDL event waits (or timeout)
void SdlWake();                      // makes a waiting SdlWaitEvent return; any thread
void SdlShowPicture(std::shared_ptr<const Surface> picture);  // kept for redraws
void SdlSetFullScreen(bool on);
void SdlOutputSize(int& width, int& height);
int SdlRefreshRate();
void SdlSetResizable(bool on);
bool SdlIsFullScreen();
void SdlShowCursor(bool show);
void SdlGetMouse(int& x, int& y);
void SdlSetMouse(int x, int y);
void SdlConfineMouse(bool on);
int SdlDesktopBitsPerPixel();
bool SdlMessageBox(const char* title, const char* text, bool yesNo);

// Pictures in memory shared with the X server (sdl_shared_pictures.cpp). Start:
// main thread, once the window surface is the way to the screen (nothing happens
// when the server cannot share our memory); Stop: before the window goes.
// NewSharedPicture: any thread, null when there is no such way. PutSharedPicture:
// main thread, puts such a picture at (x, y) of the window as it is, and holds it
// until the server has read it; false when the picture is not one or the server
// would not take it (copy it then). NoteSharedPictureEvent: main thread, every
// window-system event SDL hands on (the server's answers to the puts).
void SharedPicturesStart(SDL_Window* window);
void SharedPicturesStop();
std::unique_ptr<Surface> NewSharedPicture(int width, int height, PixelFormat format);
bool PutSharedPicture(const std::shared_ptr<const Surface>& picture, int x, int y);
void NoteSharedPictureEvent(const SDL_SysWMmsg* message);

// After the window exists: X11's I/O error handler becomes ours (sdl_display_loss.cpp).
void InstallDisplayLossHook();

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

}  // namespace plat::core
