// headless_audio.cpp - the headless backend's audio output: memory, mixed as far
// as the virtual clock has advanced (by the frame loop's pass, by every sound
// call, or by exact frame counts from tests), optionally kept and written as a
// WAVE file.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_local.h"
#include "platform/backend.h"
#include "platform/headless/headless_local.h"

namespace plat::core {

namespace {

std::mutex lock;  // the memory output's state and the capture
bool memoryOpen = false;
AudioClient client;
uint32_t lastVirtualMs = 0;
uint64_t framesMixed = 0;
bool capturing = false;
std::vector<int16_t> capture;
int16_t scratch[2 * audio::detail::kMaxBlock];

// Mixes n frames and keeps them when capturing. lock held.
void PumpFrames(uint64_t n) {
    while (n > 0) {
        const int k = int(std::min<uint64_t>(n, audio::detail::kMaxBlock));
        client.render(scratch, k);
        if (capturing) capture.insert(capture.end(), scratch, scratch + 2 * k);
        framesMixed += uint64_t(k);
        n -= uint64_t(k);
    }
}

// Frames the virtual clock has run since the last pump. The headless frame loop
// pumps every pass (50 ms); a longer jump is a wait that spins the virtual clock
// (a thread polled with sleeps), of which nothing could be heard: it is cut, so
// that such a wait adds at most a fraction of a second. A clock set back (a test
// restarting it) counts as no time. lock held.
uint64_t ElapsedVirtualFrames() {
    constexpr int32_t kMaxPumpMs = 250;
    const uint32_t now = plat::NowMs();
    const int32_t elapsed = int32_t(now - lastVirtualMs);  // wraps like the clock
    lastVirtualMs = now;
    if (elapsed <= 0) return 0;
    return uint64_t(std::min(elapsed, kMaxPumpMs)) * audio::kOutputRate / 1000;
}

}  // namespace

audio::OutputKind HeadlessBackend::OpenAudio(const AudioClient& c) {
    std::lock_guard<std::mutex> g(lock);
    client = c;
    memoryOpen = true;
    lastVirtualMs = plat::NowMs();
    framesMixed = 0;
    if (client.startMusic) client.startMusic(audio::OutputKind::Memory);
    return audio::OutputKind::Memory;
}

void HeadlessBackend::CloseAudio() {
    std::lock_guard<std::mutex> g(lock);
    if (!memoryOpen) return;
    // What the virtual clock has run since the last pump belongs to the run.
    PumpFrames(ElapsedVirtualFrames());
    memoryOpen = false;
}

audio::OutputKind HeadlessBackend::AudioKind() {
    std::lock_guard<std::mutex> g(lock);
    return memoryOpen ? audio::OutputKind::Memory : audio::OutputKind::Closed;
}

void HeadlessBackend::BeforeAudioControl() { audio::headless::Advance(); }

}  // namespace plat::core

namespace plat::audio::headless {

using core::capture;
using core::lock;

void Advance() {
    void (*afterPump)() = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!core::memoryOpen) return;
        core::PumpFrames(core::ElapsedVirtualFrames());
        afterPump = core::client.afterPump;
    }
    if (afterPump) afterPump();
}

void MixFrames(uint32_t frames) {
    void (*afterPump)() = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!core::memoryOpen) return;
        core::PumpFrames(frames);
        afterPump = core::client.afterPump;
    }
    if (afterPump) afterPump();
}

void StartCapture() {
    std::lock_guard<std::mutex> g(lock);
    core::capturing = true;
    capture.clear();
}

void StopCapture() {
    std::lock_guard<std::mutex> g(lock);
    core::capturing = false;
}

std::vector<int16_t> Captured() {
    std::lock_guard<std::mutex> g(lock);
    return capture;
}

uint64_t CapturedFrames() {
    std::lock_guard<std::mutex> g(lock);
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

uint64_t FramesMixed() {
    std::lock_guard<std::mutex> g(lock);
    return core::framesMixed;
}

}  // namespace plat::audio::headless
