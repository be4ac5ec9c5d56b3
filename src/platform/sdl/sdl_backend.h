// sdl_backend.h - the SDL backend: the window, events, joysticks, single instance
// and audio device of a real machine, behind the interface of core/seam.h. Each
// method speaks to SDL itself, with the state it needs held here.
#pragma once
#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/seam.h"
#include "platform/presentation.h"

namespace plat {
class Surface;
struct JoystickReading;
}  // namespace plat

namespace plat::core {

struct XImagePath;  // the Xlib way to the screen (sdl_window.cpp)

class SdlBackend final : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;

    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;

    bool CreateWindow(const char* title, int width, int height) override;
    void DestroyWindow() override;
    void SetTitle(const char* text) override;
    void PumpEvents() override;  // translates waiting SDL events into messages
    void WaitForMessage() override;
    void Wake() override;        // any thread
    bool SleepOrPresented(uint32_t ms) override;
    void ShowPicture(std::shared_ptr<const Surface> picture) override;  // kept for redraws
    void ShowPictureCopy(const Surface& picture) override;
    std::unique_ptr<Surface> NewPicture(int width, int height, PixelFormat format) override;
    void SetFullScreen(bool on) override;
    void OutputSize(int& width, int& height) override;  // any thread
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
    void RefreshJoysticks() override;  // devices that came or went since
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
    int RefreshRate() override;  // any thread
    bool AwaitInBetween(uint32_t dueMs, const std::function<bool()>& stop) override;

    // Joysticks, main thread (sdl_joystick.cpp). Start: the subsystem with the
    // player's mappings; LoadPlayerMappings: gamecontrollerdb.txt of the config
    // folder, the number of mappings added; ReadByMeaning: the device is a game
    // controller, not a raw joystick; Close: every slot closed and free (tests).
    bool StartJoysticks();
    int LoadPlayerMappings();
    bool JoystickReadByMeaning(int id);
    void CloseJoysticks();

private:
    bool EnsureVideo();
    void RefreshRealSize();
    void NoteLayout(const Rect& r, int picW, int picH);
    void RenderTexture();
    void DrawToWindowSurface();
    bool StartXImagePath();
    void StopXImagePath();
    void DrawWithXImage();
    void Redraw();
    void WindowToPicture(int wx, int wy, int& px, int& py) const;
    std::string NoGpuForGl();
    void ChooseWayToScreen();
    void TranslateWindowEvent(const SDL_WindowEvent& e);
    void WaitEvent(int timeoutMs);  // until an SDL event waits (or the time is up)
    void InstallDisplayLossHook();  // X11's I/O error handler becomes ours (sdl_display_loss.cpp)

    // The window and the way its picture reaches the screen.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // null on the window-surface path
    bool rendererIsGl_ = false;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* sharpTarget_ = nullptr;  // renderer path, sharp: the picture enlarged k times
    int sharpTargetW_ = 0, sharpTargetH_ = 0;
    int textureW_ = 0, textureH_ = 0;
    uint32_t textureFormat_ = 0;
    int clientW_ = 640, clientH_ = 480;
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
    std::mutex wakeLock_;  // wakeEvent_ is registered on the main thread, read by others
    std::unique_ptr<XImagePath> ximage_;  // null unless that is the way

    // Window-surface path: the last picture (kept for redraws on expose): a 32-bit
    // 0RGB picture as it was handed over, nobody writes it any more; a 16-bit one
    // converted to 32 bits. lastPixels_ is null while there is none.
    std::shared_ptr<const Surface> lastShown_;
    std::vector<uint32_t> lastConverted_;
    const uint32_t* lastPixels_ = nullptr;
    int lastW_ = 0, lastH_ = 0, lastPitch_ = 0;  // pitch in pixels
    PictureScaler scaler_;
    std::vector<uint32_t> scaled_;

    // The window's drawable size as the display server has it, refreshed on window
    // events; and where the picture went in it (for mouse positions).
    int realW_ = 640, realH_ = 480;
    bool realSizeStale_ = true;
    // The same size for other threads (the game thread's display follows it).
    std::atomic<int> outputW_{640}, outputH_{480};
    std::atomic<int> refreshRate_{60};
    bool resizable_ = false;
    Rect shownRect_{0, 0, 640, 480};
    int pictureW_ = 640, pictureH_ = 480;

    // Joysticks 0..7: devices keep their number while they stay plugged in.
    struct JoystickSlot {
        SDL_JoystickID instance = -1;
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* pad = nullptr;  // when read by meaning
    };
    static void CloseSlot(JoystickSlot& s);
    void ScanJoysticks();
    bool KnownJoystick(SDL_JoystickID id) const;
    std::array<JoystickSlot, 8> slots_;
    std::vector<SDL_JoystickID> unopenable_;  // tried once; not tried again every frame
    bool scanned_ = false;

    int instanceSocket_ = -1;  // held open for the life of the process
};

SdlBackend& TheSdlBackend();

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

}  // namespace plat::core
