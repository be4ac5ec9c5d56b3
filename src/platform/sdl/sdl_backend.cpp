// sdl_backend.cpp - the SDL backend's answers that are not the window's own
// drawing: the real clock, the waits of the message queue, the cursor and boxes
// once the display is gone, the joysticks and the chooser's wait.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/core_local.h"
#include "platform/input.h"
#include "platform/surface.h"
#include "platform/sdl/sdl_local.h"

namespace plat::core {

Backend& TheSdlBackend() {
    static SdlBackend* backend = new SdlBackend;  // never destroyed: threads may outlive statics
    return *backend;
}

uint32_t SdlBackend::NowMs() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Start at a non-zero value like a system tick counter would.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000u;
}

void SdlBackend::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SdlBackend::CreateWindow(const char* title, int width, int height) {
    if (!SdlCreateWindow(title, width, height)) return false;
    InstallDisplayLossHook();
    return true;
}

void SdlBackend::DestroyWindow() { SdlDestroyWindow(); }
void SdlBackend::SetTitle(const char* text) { SdlSetTitle(text); }
void SdlBackend::PumpEvents() { SdlPumpEvents(); }

void SdlBackend::WaitForMessage() {
    for (;;) {
        SdlPumpEvents();
        if (MessageWaiting()) return;
        SdlWaitEvent(100);
    }
}

void SdlBackend::Wake() { SdlWake(); }
bool SdlBackend::SleepOrPresented(uint32_t ms) { return WaitPresented(ms); }
void SdlBackend::ShowPicture(std::shared_ptr<const Surface> picture) { SdlShowPicture(std::move(picture)); }
void SdlBackend::ShowPictureCopy(const Surface& picture) { SdlShowPicture(std::make_shared<const Surface>(picture)); }
std::unique_ptr<Surface> SdlBackend::NewPicture(int width, int height, PixelFormat format) {
    return NewSharedPicture(width, height, format);
}
void SdlBackend::SetFullScreen(bool on) { SdlSetFullScreen(on); }
bool SdlBackend::IsFullScreen() { return SdlIsFullScreen(); }
void SdlBackend::OutputSize(int& width, int& height) { SdlOutputSize(width, height); }
void SdlBackend::SetResizable(bool on) {
    if (!DisplayIsLost()) SdlSetResizable(on);
}

// Once the display is gone nothing may reach it any more.
void SdlBackend::ShowCursor(bool show) {
    if (!DisplayIsLost()) SdlShowCursor(show);
}
void SdlBackend::GetMouse(int& x, int& y) { SdlGetMouse(x, y); }
void SdlBackend::SetMouse(int x, int y) { SdlSetMouse(x, y); }
void SdlBackend::ConfineMouse(bool on) {
    if (!DisplayIsLost()) SdlConfineMouse(on);
}
int SdlBackend::DesktopBitsPerPixel() { return SdlDesktopBitsPerPixel(); }
bool SdlBackend::MessageBox(const char* title, const char* text, BoxKind kind) {
    return !DisplayIsLost() && SdlMessageBox(title, text, kind == BoxKind::YesNo);
}

int SdlBackend::JoystickDeviceCount() { return SdlJoystickDeviceCount(); }
bool SdlBackend::JoystickPresent(int id) { return SdlJoystickPresent(id); }
void SdlBackend::RefreshJoysticks() { SdlRefreshJoysticks(); }
bool SdlBackend::ReadJoystick(int id, JoystickReading& out) { return SdlReadJoystick(id, out); }

int SdlBackend::RefreshRate() { return SdlRefreshRate(); }

bool SdlBackend::AwaitInBetween(uint32_t dueMs, const std::function<bool()>& stop) {
    if (stop()) return false;
    const int32_t left = static_cast<int32_t>(dueMs - NowMs());
    // A picture more than a refresh late is dropped: the next is due soon.
    if (left < -1000 / std::max(RefreshRate(), 1)) return false;
    if (left > 0) SleepMs(static_cast<uint32_t>(left));
    return !stop();
}

// The player chooses with the mouse and the keys: the window's own wait.
void SdlBackend::WaitForChooserInput() { WaitWindowMessage(); }

}  // namespace plat::core
