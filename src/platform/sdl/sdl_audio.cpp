// sdl_audio.cpp - the SDL backend's audio output: the SDL2 audio device (48 kHz
// stereo, 16-bit), fed from a ring that a thread of its own keeps mixed 55 ms
// ahead (topped up whenever the device's callback has taken frames), or a silent
// thread that keeps time when the machine has no sound device.
#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/audio/audio_local.h"
#include "platform/audio/mix_ahead.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace plat::core {

namespace {

using audio::OutputKind;

std::mutex lock;  // the output's state; the mixer's own lock is taken inside render
OutputKind output = OutputKind::Closed;
AudioClient client;
SDL_AudioDeviceID device = 0;
bool sdlAudioStarted = false;

// Device output: the callback copies from the ring, the feeder thread mixes into it.
audio::detail::MixAheadRing ring;
std::thread feederThread;
std::atomic<bool> feederStop{false};
std::atomic<uint32_t> drained{0};  // grows when the callback has taken frames (or to stop)

// Silent output: a thread that renders as much as the real clock has advanced.
std::thread silentThread;
std::atomic<bool> silentStop{false};
int16_t scratch[2 * audio::detail::kMaxBlock];

void AudioCallback(void*, Uint8* stream, int len) {
    ring.Drain(reinterpret_cast<int16_t*>(stream), uint32_t(len / 4));
    // The feeder sleeps until frames have been taken: no wake-ups in between, and
    // the ring is topped up again as soon as a callback (or a burst of them) has
    // drawn on it. A futex wake, no lock.
    if (ring.Waiting() < audio::detail::MixAheadRing::kLead) {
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
        ring.TopUp(client.render);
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
    ring.TopUp(client.render);  // the first callback finds a full lead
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
    want.freq = audio::kOutputRate;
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
        uint64_t frames = owedMicros * audio::kOutputRate / 1000000;
        owedMicros -= frames * 1000000 / audio::kOutputRate;
        while (frames > 0) {
            const int n = int(std::min<uint64_t>(frames, audio::detail::kMaxBlock));
            client.render(scratch, n);
            frames -= uint64_t(n);
        }
    }
}

void StartSilent() {
    silentStop.store(false);
    silentThread = std::thread(SilentLoop);
}

}  // namespace

OutputKind SdlBackend::OpenAudio(const AudioClient& c) {
    std::lock_guard<std::mutex> g(lock);
    client = c;
    if (OpenSdlDevice()) {
        output = OutputKind::Device;
        if (client.startMusic) client.startMusic(output);
        return output;
    }
    // A machine without sound is common: the game goes on silently, the music
    // keeps its timing.
    char line[256];
    std::snprintf(line, sizeof line, "オーディオデバイスを開けません（%s）。音なしで続けます。\n", SDL_GetError());
    plat::DebugOut(line);
    QuitSdlAudio();
    output = OutputKind::Silent;
    if (client.startMusic) client.startMusic(output);
    StartSilent();
    return output;
}

void SdlBackend::CloseAudio() {
    std::lock_guard<std::mutex> g(lock);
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
    output = OutputKind::Closed;
}

void SdlBackend::ReleaseAudio() {
    std::lock_guard<std::mutex> g(lock);
    QuitSdlAudio();
}

OutputKind SdlBackend::AudioKind() {
    std::lock_guard<std::mutex> g(lock);
    return output;
}

// When the device has gone (unplugged), reopens the default one; the buffers of
// the old one are lost and the sound table reloads them.
void SdlBackend::BeforeAudioControl() {
    std::lock_guard<std::mutex> g(lock);
    if (output != OutputKind::Device) return;
    if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) return;
    SDL_CloseAudioDevice(device);
    StopFeeder();
    if (client.buffersLost) client.buffersLost();
    if (!OpenSdlDevice()) {
        plat::DebugOut("オーディオデバイスが失われました。音なしで続けます。\n");
        QuitSdlAudio();
        output = OutputKind::Silent;
        StartSilent();
    }
}

}  // namespace plat::core
