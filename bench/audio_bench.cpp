// audio_bench - what the sound costs: 32 looping slots whose frequencies change
// every frame, a General MIDI piece through FluidSynth, and both together, mixed
// in 50 ms blocks (one frame at 20 frames per second) on the headless output.
// "core_percent" is the share of one core that keeping up in real time takes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <time.h>
#include <cmath>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "platform/audio/audio.h"
#include "platform/audio/mci.h"

namespace {

namespace pa = plat::audio;
constexpr uint32_t kBlock = pa::kOutputRate / 20;

// A busy piece: 16 notes per bar on four melodic channels and drums, 90 s long.
std::vector<uint8_t> BusyPiece() {
    std::vector<uint8_t> t;
    auto ev = [&t](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        fixtures::PutVlq(t, delta);
        t.insert(t.end(), bytes);
    };
    const uint8_t programs[4] = {0, 33, 48, 81};
    for (uint8_t ch = 0; ch < 4; ++ch) ev(0, {uint8_t(0xC0 | ch), programs[ch]});
    const int steps = 90 * 8;  // eighth notes at 120 bpm
    for (int s = 0; s < steps; ++s) {
        const uint8_t root = uint8_t(48 + (s / 16) % 12);
        for (uint8_t ch = 0; ch < 4; ++ch) ev(0, {uint8_t(0x90 | ch), uint8_t(root + 4 * ch + (s % 3)), 90});
        ev(0, {0x99, uint8_t(s % 2 ? 42 : 36), 100});
        ev(240, {0x80, uint8_t(root + (s % 3)), 0});
        for (uint8_t ch = 1; ch < 4; ++ch) ev(0, {uint8_t(0x80 | ch), uint8_t(root + 4 * ch + (s % 3)), 0});
        ev(0, {0x89, uint8_t(s % 2 ? 42 : 36), 0});
    }
    ev(0, {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> o = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    fixtures::Put32(o, 0);
    for (int i = 0; i < 4; ++i) o[18 + i] = uint8_t(t.size() >> (24 - 8 * i));
    o.resize(22);
    o.insert(o.end(), t.begin(), t.end());
    return o;
}

struct Setup {
    std::vector<pa::SoundBuffer*> slots;
    std::string piece;

    // playing: how many of the 32 loaded slots sound (all, or a race's few).
    Setup(bool withSlots, bool withMusic, int playing = 32) {
        plat::UseHeadlessBackend();
        pa::CloseOutput();
        pa::SetSoundFontPath(withMusic ? "/usr/share/sounds/sf2/default-GM.sf2" : "");
        pa::OpenOutput();
        if (withSlots) {
            // An engine-like tone of one second at 22050 Hz, as the game's effects are.
            std::vector<int16_t> tone(22050);
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = int16_t(3000 * std::sin(double(i) * 0.07) + 1500 * std::sin(double(i) * 0.31));
            const pa::PcmFormat f{1, 16, 22050, 2};
            for (int i = 0; i < 32; ++i) {
                pa::SoundBuffer* b = pa::CreateSoundBuffer(f, tone.data(), tone.size() * 2);
                pa::SetSoundVolume(b, -600);
                pa::SetSoundPan(b, (i % 5 - 2) * 1000);
                if (i < playing) pa::PlaySound(b, true);
                slots.push_back(b);
            }
        }
        if (withMusic) {
            piece = "/tmp/korrin-bench-" + std::to_string(getpid()) + ".mid";
            fixtures::WriteFile(piece, BusyPiece());
            pa::WaitMusicReady();
            plat::mci::SendString(("open \"" + piece + "\" type sequencer alias MIDI").c_str());
            plat::mci::SendString("play MIDI from 0");
        }
    }
    ~Setup() {
        plat::mci::SendString("close MIDI");
        for (pa::SoundBuffer* b : slots) pa::DestroySoundBuffer(b);
        pa::CloseOutput();
        if (!piece.empty()) unlink(piece.c_str());
    }
};

// Processor time of this thread (the headless mix runs on it, FluidSynth too),
// so that a busy machine does not inflate the share.
double ThreadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void Run(benchmark::State& state, bool withSlots, bool withMusic, int playing = 32) {
    Setup setup(withSlots, withMusic, playing);
    if (withMusic && !pa::MusicHasSoundFont()) {
        state.SkipWithError("no General MIDI SoundFont");
        return;
    }
    uint64_t frame = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        // Each slot's frequency follows its own "speed", as the cars' engines do.
        for (size_t i = 0; i < setup.slots.size(); ++i)
            pa::SetSoundFrequency(setup.slots[i], uint32_t(8000 + (frame * 97 + i * 1300) % 30000));
        pa::headless::MixFrames(kBlock);
        seconds += ThreadSeconds() - t0;
        ++frame;
        // Keep the piece going however long the measurement runs (it lasts 90 s).
        if (withMusic && frame % 1200 == 0) plat::mci::SendString("play MIDI from 0");
    }
    state.counters["core_percent"] = 100.0 * seconds / (double(state.iterations()) * kBlock / pa::kOutputRate);
}

void BM_Slots32(benchmark::State& s) { Run(s, true, false); }
void BM_Music(benchmark::State& s) { Run(s, false, true); }
void BM_Slots32AndMusic(benchmark::State& s) { Run(s, true, true); }
BENCHMARK(BM_Slots32)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Music)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Slots32AndMusic)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// 32 sounds loaded, 2 sounding (a one-player race's engine and wind).
void BM_Slots2Of32(benchmark::State& s) { Run(s, true, false, 2); }
BENCHMARK(BM_Slots2Of32)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
