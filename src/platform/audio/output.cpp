// output.cpp - where the mix goes: the SDL2 audio device (48 kHz stereo, 16-bit),
// fed from a ring that a thread of its own keeps mixed 55 ms ahead (topped up
// whenever the device's callback has taken frames), a silent thread that keeps
// time when the machine has no sound device, or,
// headless, memory advanced by the virtual clock (optionally kept and written
// as a WAVE file). Also the SoundFont choice handed to the music device.
#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_local.h"
#include "platform/audio/mix_ahead.h"
#include "platform/backend.h"

namespace plat::audio {

namespace {

std::mutex outputLock;  // open/close, and the headless pump
OutputKind output = OutputKind::Closed;
SDL_AudioDeviceID device = 0;
bool sdlAudioStarted = false;

// Device output: the callback copies from the ring, the feeder thread mixes into it.
detail::MixAheadRing ring;
std::thread feederThread;
std::atomic<bool> feederStop{false};
std::atomic<uint32_t> drained{0};  // grows when the callback has taken frames (or to stop)

// Silent output: a thread that renders as much as the real clock has advanced.
std::thread silentThread;
std::atomic<bool> silentStop{false};

// Headless pump state (guarded by outputLock).
uint32_t lastVirtualMs = 0;
uint64_t framesMixed = 0;
bool capturing = false;
std::vector<int16_t> capture;
int16_t scratch[2 * detail::kMaxBlock];

bool soundFontChosen = false;
std::string soundFontPath;

std::string DefaultSoundFont() {
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (FILE* f = std::fopen(p, "rb")) {
            std::fclose(f);
            return p;
        }
    }
    return {};
}

std::string ChosenSoundFont() {
    if (soundFontChosen) return soundFontPath;
    std::string font = DefaultSoundFont();
    if (font.empty()) plat::DebugOut("General MIDI の SoundFont が見つかりません。音楽は鳴りません。\n");
    return font;
}

void AudioCallback(void*, Uint8* stream, int len) {
    ring.Drain(reinterpret_cast<int16_t*>(stream), uint32_t(len / 4));
    // The feeder sleeps until frames have been taken: no wake-ups in between, and
    // the ring is topped up again as soon as a callback (or a burst of them) has
    // drawn on it. A futex wake, no lock.
    if (ring.Waiting() < detail::MixAheadRing::kLead) {
        drained.fetch_add(1, std::memory_order_release);
        drained.notify_one();
    }
}

// Keeps the ring topped up, and tells in the debug log, once a second at most,
// how many callbacks found it short.
void FeederLoop() {
    pthread_setname_np(pthread_self(), "korrin-mix");  // as top -H and perf show it
    using namespace std::chrono;
    auto lastReport = steady_clock::now();
    uint32_t seen = drained.load(std::memory_order_acquire);
    while (!feederStop.load()) {
        ring.TopUp(detail::RenderMix);
        const auto now = steady_clock::now();
        if (now - lastReport >= seconds(1)) {
            lastReport = now;
            if (const uint32_t n = ring.TakeUnderruns()) {
                char line[128];
                std::snprintf(line, sizeof line, "音の途切れ: この1秒に%u回\n", n);
                plat::DebugOut(line);
            }
        }
        drained.wait(seen, std::memory_order_acquire);  // until a callback took frames, or the stop
        seen = drained.load(std::memory_order_acquire);
    }
}

void StartFeeder() {
    ring.Clear();
    ring.TopUp(detail::RenderMix);  // the first callback finds a full lead
    feederStop.store(false);
    feederThread = std::thread(FeederLoop);
}

void StopFeeder() {
    feederStop.store(true);
    drained.fetch_add(1, std::memory_order_release);
    drained.notify_one();
    if (feederThread.joinable()) feederThread.join();
}

bool OpenSdlDevice() {
    if (!sdlAudioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlAudioStarted = true;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms per callback
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really runs at.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    StartFeeder();
    SDL_PauseAudioDevice(device, 0);
    return true;
}

// Silent from here on: nothing opens a device again before the output is closed,
// so SDL's audio threads (its watch for plugged devices) need not run.
void QuitSdlAudio() {
    if (!sdlAudioStarted) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioStarted = false;
}

void SilentLoop() {
    pthread_setname_np(pthread_self(), "korrin-mix");
    using namespace std::chrono;
    auto last = steady_clock::now();
    uint64_t owedMicros = 0;
    while (!silentStop.load()) {
        std::this_thread::sleep_for(milliseconds(20));
        const auto now = steady_clock::now();
        owedMicros += uint64_t(duration_cast<microseconds>(now - last).count());
        last = now;
        uint64_t frames = owedMicros * kOutputRate / 1000000;
        owedMicros -= frames * 1000000 / kOutputRate;
        while (frames > 0) {
            const int n = int(std::min<uint64_t>(frames, detail::kMaxBlock));
            detail::RenderMix(scratch, n);
            frames -= uint64_t(n);
        }
    }
}

// Headless: mixes n frames and keeps them when capturing. outputLock held.
void PumpFrames(uint64_t n) {
    while (n > 0) {
        const int k = int(std::min<uint64_t>(n, detail::kMaxBlock));
        detail::RenderMix(scratch, k);
        if (capturing) capture.insert(capture.end(), scratch, scratch + 2 * k);
        framesMixed += uint64_t(k);
        n -= uint64_t(k);
    }
}

// Frames the virtual clock has run since the last pump. The headless frame loop
// pumps every pass (50 ms); a longer jump is a wait that spins the virtual clock
// (a thread polled with sleeps), of which nothing could be heard: it is cut, so
// that such a wait adds at most a fraction of a second. A clock set back (a test
// restarting it) counts as no time. outputLock held.
uint64_t ElapsedVirtualFrames() {
    constexpr int32_t kMaxPumpMs = 250;
    const uint32_t now = plat::NowMs();
    const int32_t elapsed = int32_t(now - lastVirtualMs);  // wraps like the clock
    lastVirtualMs = now;
    if (elapsed <= 0) return 0;
    return uint64_t(std::min(elapsed, kMaxPumpMs)) * kOutputRate / 1000;
}

}  // namespace

OutputKind OpenOutput() {
    // A program that ends without CloseOutput must still stop the audio threads
    // before the objects they use are destroyed: registered after every static
    // object of the program exists, this runs before any of them goes.
    static const bool closeAtExit = std::atexit([] { CloseOutput(); }) == 0;
    (void)closeAtExit;
    std::lock_guard<std::mutex> g(outputLock);
    if (output != OutputKind::Closed) return output;
    const std::string font = ChosenSoundFont();
    if (plat::IsHeadless()) {
        output = OutputKind::Memory;
        lastVirtualMs = plat::NowMs();
        framesMixed = 0;
        // The SoundFont is loaded on the calling thread when the first piece
        // opens, so that a headless run sounds the same every time.
        detail::StartMusicDevice(font.c_str(), true, false);
        return output;
    }
    if (OpenSdlDevice()) {
        output = OutputKind::Device;
        detail::StartMusicDevice(font.c_str(), false, true);
        return output;
    }
    // A machine without sound is common: the game goes on silently, the music
    // keeps its timing (no SoundFont is loaded for nobody to hear).
    char line[256];
    std::snprintf(line, sizeof line, "オーディオデバイスを開けません（%s）。音なしで続けます。\n", SDL_GetError());
    plat::DebugOut(line);
    QuitSdlAudio();
    output = OutputKind::Silent;
    detail::StartMusicDevice("", true, true);
    silentStop.store(false);
    silentThread = std::thread(SilentLoop);
    return output;
}

void CloseOutput() {
    std::lock_guard<std::mutex> g(outputLock);
    switch (output) {
    case OutputKind::Device:
        SDL_CloseAudioDevice(device);
        device = 0;
        StopFeeder();
        break;
    case OutputKind::Silent:
        silentStop.store(true);
        if (silentThread.joinable()) silentThread.join();
        break;
    default:
        break;
    }
    if (output == OutputKind::Memory) {
        // What the virtual clock has run since the last pump belongs to the run.
        PumpFrames(ElapsedVirtualFrames());
    }
    if (output != OutputKind::Closed) detail::StopMusicDevice();
    detail::DropDyingBuffers();
    if (sdlAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioStarted = false;
    }
    output = OutputKind::Closed;
}

OutputKind CurrentOutput() {
    std::lock_guard<std::mutex> g(outputLock);
    return output;
}

namespace {

// When the device has gone (unplugged), reopens the default one; the buffers of
// the old one are lost and the sound table reloads them.
void CheckDeviceLost() {
    std::lock_guard<std::mutex> g(outputLock);
    if (output != OutputKind::Device) return;
    if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) return;
    SDL_CloseAudioDevice(device);
    StopFeeder();
    detail::MarkAllBuffersLost();
    if (!OpenSdlDevice()) {
        plat::DebugOut("オーディオデバイスが失われました。音なしで続けます。\n");
        QuitSdlAudio();
        output = OutputKind::Silent;
        silentStop.store(false);
        silentThread = std::thread(SilentLoop);
    }
}

}  // namespace

void detail::BeforeControl() {
    if (plat::IsHeadless()) headless::Advance();
    else CheckDeviceLost();
}

void SetSoundFontPath(const std::string& path) {
    std::lock_guard<std::mutex> g(outputLock);
    soundFontChosen = true;
    soundFontPath = path;
}

void WaitMusicReady() { detail::WaitMusicDeviceReady(); }
bool MusicHasSoundFont() { return detail::MusicDeviceHasSoundFont(); }

namespace headless {

void Advance() {
    {
        std::lock_guard<std::mutex> g(outputLock);
        if (output != OutputKind::Memory) return;
        PumpFrames(ElapsedVirtualFrames());
    }
    detail::FlushMusicNotifications();
}

void MixFrames(uint32_t frames) {
    {
        std::lock_guard<std::mutex> g(outputLock);
        if (output != OutputKind::Memory) return;
        PumpFrames(frames);
    }
    detail::FlushMusicNotifications();
}

void StartCapture() {
    std::lock_guard<std::mutex> g(outputLock);
    capturing = true;
    capture.clear();
}

void StopCapture() {
    std::lock_guard<std::mutex> g(outputLock);
    capturing = false;
}

std::vector<int16_t> Captured() {
    std::lock_guard<std::mutex> g(outputLock);
    return capture;
}

uint64_t CapturedFrames() {
    std::lock_guard<std::mutex> g(outputLock);
    return capture.size() / 2;
}

bool WriteCaptureWav(const std::string& path, uint64_t maxFrames) {
    std::vector<int16_t> frames = Captured();
    if (frames.size() / 2 > maxFrames) frames.resize(size_t(maxFrames * 2));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const uint32_t dataBytes = uint32_t(frames.size() * 2);
    auto put32 = [f](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [f](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(2);
    put32(kOutputRate);
    put32(kOutputRate * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(dataBytes);
    for (int16_t s : frames) put16(uint16_t(s));
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

void LoseAllBuffers() { detail::MarkAllBuffersLost(); }

uint64_t FramesMixed() {
    std::lock_guard<std::mutex> g(outputLock);
    return framesMixed;
}

}  // namespace headless

}  // namespace plat::audio
