// headless_local.h - the headless backend: a virtual clock that only sleeps
// advance, keys and joysticks set by scripts, a window that counts its pictures,
// message boxes logged and answered, sound mixed into memory, chooser windows
// answered from a script, and the frame loop in lock-step with the game thread,
// so that a run is the same every time. Behind the interface of core/seam.h.
#pragma once
#include <cstdint>

#include "platform/core/seam.h"
#include "platform/surface.h"

namespace plat::core {

class HeadlessBackend final : public Backend {
public:
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;

    bool CreateWindow(const char* title, int width, int height) override;
    void DestroyWindow() override {}
    void SetTitle(const char*) override {}
    void PumpEvents() override;
    void WaitForMessage() override;
    void Wake() override {}  // the queue's own condition variable wakes its waits
    bool SleepOrPresented(uint32_t ms) override;
    void ShowPicture(std::shared_ptr<const Surface> picture) override;
    void ShowPictureCopy(const Surface& picture) override;
    std::unique_ptr<Surface> NewPicture(int, int, PixelFormat) override { return nullptr; }
    void SetFullScreen(bool on) override;
    void OutputSize(int& width, int& height) override;
    void SetResizable(bool) override {}
    bool IsFullScreen() override;
    void ShowCursor(bool show) override;
    void GetMouse(int& x, int& y) override;
    void SetMouse(int x, int y) override;
    void ConfineMouse(bool) override {}
    int DesktopBitsPerPixel() override;
    bool MessageBox(const char* title, const char* text, BoxKind kind) override;
    bool AnotherInstanceRunning(const char* className) override;

    int JoystickDeviceCount() override;
    bool JoystickPresent(int id) override;
    void RefreshJoysticks() override {}  // the script's count is all there is
    bool ReadJoystick(int id, JoystickReading& out) override;

    audio::OutputKind OpenAudio(const AudioClient& client) override;
    void CloseAudio() override;
    void ReleaseAudio() override {}
    audio::OutputKind AudioKind() override;
    void BeforeAudioControl() override;

    void WaitForChooserInput() override;

    void FrameLoopStarts(uint64_t gameWaitsExpected) override;
    void FramePassBegins(uint64_t pass) override;
    void FramePassReleased(uint64_t pass, uint64_t gameWaitsExpected) override;
    void NoteGameThreadRunning(bool running) override;
    void NoteGameFrameWait() override;
    int RefreshRate() override;
    bool AwaitInBetween(uint32_t, const std::function<bool()>&) override { return true; }
};

Backend& TheHeadlessBackend();

}  // namespace plat::core
