// seam.h - the one interface between the platform's shared code and the machine.
// Two complete implementations: platform/sdl (SDL2: the window, the clock, the
// joysticks, the audio device of a real machine) and platform/headless (a virtual
// clock, scripted input, pictures and sound kept in memory, the lock-step frame
// loop of tests and tools). backend.cpp chooses one, once; the platform's public
// functions (window.h, input.h, audio.h, ...) forward to it and keep what both
// share (the message queue, the key table, the mixer, the scaler) to themselves.
//
// Adding a call: a pure virtual here, its two implementations (SdlBackend of
// sdl/sdl_backend.h, HeadlessBackend in headless/headless_backend.cpp), and the
// public function that forwards to Active().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/window.h"

namespace plat {
class Surface;
struct JoystickReading;
}  // namespace plat

namespace plat::core {

// What an audio output needs of the mixer above it.
struct AudioClient {
    void (*render)(int16_t* out, int frames) = nullptr;  // mixes interleaved stereo frames
    void (*buffersLost)() = nullptr;  // the output the buffers played on went away
    void (*afterPump)() = nullptr;    // after frames were mixed on the caller's thread
    // Starts the music device for the kind of output that opened, before any of
    // the output's own threads mixes.
    void (*startMusic)(audio::OutputKind kind) = nullptr;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The millisecond clock and the sleep of backend.h.
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;

    // The main window. The shared queue (window.cpp) keeps the messages, the
    // title and the client size; these reach the machine.
    virtual bool CreateWindow(const char* title, int width, int height) = 0;
    virtual void DestroyWindow() = 0;
    virtual void SetTitle(const char* text) = 0;
    virtual void PumpEvents() = 0;      // turns what the machine has into queued messages
    virtual void WaitForMessage() = 0;  // until a message waits in the queue
    virtual void Wake() = 0;            // a waiting WaitForMessage looks again; any thread
    virtual bool SleepOrPresented(uint32_t ms) = 0;
    virtual void ShowPicture(std::shared_ptr<const Surface> picture) = 0;  // never written again
    virtual void ShowPictureCopy(const Surface& picture) = 0;  // its owner goes on drawing
    // Memory for a picture the window can show without copying it, or null (the
    // caller then makes an ordinary surface). Any thread.
    virtual std::unique_ptr<Surface> NewPicture(int width, int height, PixelFormat format) = 0;

    virtual void SetFullScreen(bool on) = 0;
    virtual void OutputSize(int& width, int& height) = 0;  // any thread
    virtual void SetResizable(bool on) = 0;
    virtual bool IsFullScreen() = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void GetMouse(int& x, int& y) = 0;
    virtual void SetMouse(int x, int y) = 0;
    virtual void ConfineMouse(bool on) = 0;
    virtual int DesktopBitsPerPixel() = 0;
    virtual bool MessageBox(const char* title, const char* text, BoxKind kind) = 0;  // valid UTF-8
    virtual bool AnotherInstanceRunning(const char* className) = 0;

    // Joysticks 0..7 (ids checked by the caller).
    virtual int JoystickDeviceCount() = 0;
    virtual bool JoystickPresent(int id) = 0;
    virtual void RefreshJoysticks() = 0;
    virtual bool ReadJoystick(int id, JoystickReading& out) = 0;

    // The one audio output. Open and Close are serialised by the caller.
    virtual audio::OutputKind OpenAudio(const AudioClient& client) = 0;
    virtual void CloseAudio() = 0;
    // After the music device has stopped: what the machine keeps open beyond a device.
    virtual void ReleaseAudio() = 0;
    virtual audio::OutputKind AudioKind() = 0;
    // Before every buffer control: headless, mixes the virtual time that passed;
    // with a device, reopens one that has gone away.
    virtual void BeforeAudioControl() = 0;

    // The wait of a modal loop over the chooser windows (child_windows.h).
    virtual void WaitForChooserInput() = 0;

    // The frame loop's fixed points (frame_loop.h).
    virtual void FrameLoopStarts(uint64_t gameWaitsExpected) = 0;
    virtual void FramePassBegins(uint64_t pass) = 0;
    virtual void FramePassReleased(uint64_t pass, uint64_t gameWaitsExpected) = 0;
    virtual void NoteGameThreadRunning(bool running) = 0;
    virtual void NoteGameFrameWait() = 0;
    virtual int RefreshRate() = 0;  // any thread
    virtual bool AwaitInBetween(uint32_t dueMs, const std::function<bool()>& stop) = 0;
};

// The backend in use: chosen at the first call (KORRIN_HEADLESS) or by
// UseHeadlessBackend. Never null.
Backend& Active();

}  // namespace plat::core
