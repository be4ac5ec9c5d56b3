// sounds.cpp - synthesis of the sound effects. The loops are built only from
// parts that repeat exactly over the loop's length (whole periods, filters run
// around the loop), so they join without a click; one-shots fade in and out.
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data_files.h"
#include "synth.h"
#include "wave_file.h"

namespace assets {
namespace {

constexpr int kRate = 22050;

// --- engine ------------------------------------------------------------------

// A firing pulse rings at a few resonances of the exhaust; the playback rate
// shifts them all together, from a dull putter near standstill to a bright howl.
struct Resonance {
    double hz, decayMs, level;
};
constexpr Resonance kExhaust[] = {
    {380.0, 3.2, 1.0},
    {1050.0, 1.6, 0.55},
    {2500.0, 0.7, 0.30},
};
// Sixteen firings per loop with a little unevenness between cylinders, which
// gives the note its rough, mechanical edge.
constexpr double kFiringLevels[16] = {1.00, 0.93, 0.97, 0.90, 0.99, 0.92, 0.95, 0.89,
                                      1.00, 0.94, 0.96, 0.90, 0.98, 0.91, 0.96, 0.88};

std::vector<double> Engine() {
    const int period = kEnginePeriod, firings = 16, length = period * firings;
    std::vector<double> s(size_t(length), 0.0);
    Noise noise(0x5EED01u);
    // Firing pulses, wrapped around the loop so a tail crossing the end lands at the start.
    for (int k = 0; k < firings; ++k) {
        const double level = kFiringLevels[k];
        for (int i = 0; i < period * 3; ++i) {
            const double t = double(i) / kEngineRate;
            double v = 0.0;
            for (const Resonance& r : kExhaust)
                v += r.level * std::exp(-t * 1000.0 / r.decayMs) * std::sin(2.0 * kPi * r.hz * t);
            s[size_t((k * period + i) % length)] += level * v;
        }
    }
    // Body: the firing fundamental and its octave, whole periods over the loop.
    for (int i = 0; i < length; ++i) {
        const double ph = 2.0 * kPi * i / period;
        s[size_t(i)] += 0.35 * std::sin(ph) + 0.15 * std::sin(2.0 * ph + 0.7);
    }
    // Breath of the intake: noise filtered around the loop, pulsing with the firings.
    std::vector<double> hiss(static_cast<size_t>(length));
    for (double& v : hiss) v = noise.Next();
    FilterLoop(hiss, Biquad::BandPass(1800.0, 0.8, kEngineRate));
    for (int i = 0; i < length; ++i) {
        const double pulse = 0.55 + 0.45 * std::cos(2.0 * kPi * i / period);
        s[size_t(i)] += 0.5 * hiss[size_t(i)] * pulse;
    }
    // The hover turbine: a thin whine nine times the firing rate, rising with the engine.
    for (int i = 0; i < length; ++i) s[size_t(i)] += 0.07 * std::sin(2.0 * kPi * 9.0 * i / period);
    Normalise(s, 0.85);
    return s;
}

// --- skid --------------------------------------------------------------------

// A hover skid: scraping hiss with a squeal above it. One second long, and every
// tone and wobble completes whole cycles in it.
std::vector<double> Skid() {
    const int length = kRate;  // 1 s: a frequency in whole hertz repeats exactly
    std::vector<double> hiss(static_cast<size_t>(length)), s(static_cast<size_t>(length), 0.0);
    Noise noise(0x5EED02u);
    for (double& v : hiss) v = noise.Next();
    FilterLoop(hiss, Biquad::BandPass(3200.0, 1.2, kRate));
    struct Squeal {
        double hz, vibratoHz, vibratoDepthHz, level;
    };
    constexpr Squeal kSqueals[] = {{1760.0, 7.0, 40.0, 0.45}, {2650.0, 9.0, 55.0, 0.22}, {3530.0, 7.0, 80.0, 0.12}};
    for (const Squeal& q : kSqueals) {
        for (int i = 0; i < length; ++i) {
            const double t = double(i) / kRate;
            const double ph = 2.0 * kPi * q.hz * t + (q.vibratoDepthHz / q.vibratoHz) * std::sin(2.0 * kPi * q.vibratoHz * t);
            s[size_t(i)] += q.level * std::sin(ph);
        }
    }
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / kRate;
        const double chatter = 0.75 + 0.25 * std::sin(2.0 * kPi * 13.0 * t) * std::sin(2.0 * kPi * 3.0 * t);
        s[size_t(i)] = (s[size_t(i)] + 0.9 * hiss[size_t(i)]) * chatter;
    }
    Normalise(s, 0.7);
    return s;
}

// --- crash -------------------------------------------------------------------

std::vector<double> Crash() {
    const int length = int(0.9 * kRate);
    std::vector<double> s(size_t(length), 0.0);
    Noise noise(0x5EED03u);
    Biquad crunch = Biquad::LowPass(3500.0, 0.7, kRate), rumble = Biquad::LowPass(420.0, 0.9, kRate);
    double thumpPhase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / kRate;
        // The body hitting the wall: a falling thud.
        const double thumpHz = 45.0 + 75.0 * std::exp(-t / 0.06);
        thumpPhase += 2.0 * kPi * thumpHz / kRate;
        double v = 0.9 * std::exp(-t / 0.14) * std::sin(thumpPhase);
        // The crunch and the rumble of the hull.
        const double n = noise.Next();
        v += 0.8 * std::exp(-t / 0.07) * crunch.Run(n);
        v += 1.2 * std::exp(-t / 0.30) * rumble.Run(n);
        s[size_t(i)] = v;
    }
    // Panels ringing after the blow: inharmonic partials.
    struct Partial {
        double hz, decayS, level;
    };
    constexpr Partial kPanels[] = {{523.0, 0.35, 0.18}, {1371.0, 0.22, 0.14}, {2213.0, 0.15, 0.10}, {3118.0, 0.09, 0.08}};
    for (const Partial& p : kPanels)
        for (int i = int(0.008 * kRate); i < length; ++i) {
            const double t = double(i) / kRate - 0.008;
            s[size_t(i)] += p.level * std::exp(-t / p.decayS) * std::sin(2.0 * kPi * p.hz * t);
        }
    // Debris: a few small knocks after the impact.
    constexpr double kKnocks[][2] = {{0.16, 0.30}, {0.27, 0.22}, {0.41, 0.15}, {0.55, 0.10}};
    for (const auto& k : kKnocks) {
        Biquad knock = Biquad::BandPass(1900.0, 3.0, kRate);
        const int start = int(k[0] * kRate);
        for (int i = 0; i < int(0.04 * kRate) && start + i < length; ++i) {
            const double t = double(i) / kRate;
            s[size_t(start + i)] += k[1] * 3.0 * std::exp(-t / 0.008) * knock.Run(noise.Next());
        }
    }
    Normalise(s, 0.9);
    FadeEnds(s, 22, int(0.08 * kRate));
    return s;
}

// --- menu clicks -------------------------------------------------------------

// A menu sound is a few short notes; each note is a sine with some odd
// harmonics (brightness) and a quick attack and exponential decay.
struct Note {
    double startS, lengthS, hz, level, brightness, decayS;
};

std::vector<double> Notes(const Note* notes, int count, double lengthS) {
    std::vector<double> s(size_t(lengthS * kRate), 0.0);
    for (int k = 0; k < count; ++k) {
        const Note& n = notes[k];
        const int start = int(n.startS * kRate), len = int(n.lengthS * kRate);
        for (int i = 0; i < len && start + i < int(s.size()); ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.003);
            const double release = std::min(1.0, double(len - i) / (0.006 * kRate));
            const double env = attack * release * std::exp(-t / n.decayS);
            const double ph = 2.0 * kPi * n.hz * t;
            const double tone = std::sin(ph) + n.brightness * (std::sin(3.0 * ph) / 3.0 + std::sin(5.0 * ph) / 5.0);
            s[size_t(start + i)] += n.level * env * tone;
        }
    }
    return s;
}

// Cursor: one crisp high tick. Confirm: a rising fourth, bright. Cancel: a
// falling fifth, dull and lower.
constexpr Note kCursor[] = {{0.0, 0.05, 1760.0, 0.8, 0.35, 0.018}};
constexpr Note kConfirm[] = {{0.0, 0.09, 987.8, 0.7, 0.25, 0.08},
                             {0.07, 0.26, 1318.5, 0.8, 0.25, 0.12},
                             {0.07, 0.26, 2637.0, 0.18, 0.0, 0.07}};
constexpr Note kCancel[] = {{0.0, 0.10, 659.3, 0.8, 0.8, 0.07}, {0.09, 0.22, 440.0, 0.8, 0.8, 0.09}};

template <int N>
std::vector<double> Menu(const Note (&notes)[N], double lengthS) {
    std::vector<double> s = Notes(notes, N, lengthS);
    Normalise(s, 0.8);
    FadeEnds(s, 8, 64);
    return s;
}

}  // namespace

bool WriteSounds(const std::string& dir) {
    bool ok = true;
    ok &= WriteWave16(dir + "/" + kEngineSound, ToFloat(Engine()), kEngineRate);
    ok &= WriteWave16(dir + "/" + kSkidSound, ToFloat(Skid()), kRate);
    ok &= WriteWave16(dir + "/" + kCrashSound, ToFloat(Crash()), kRate);
    ok &= WriteWave16(dir + "/" + kMenuSounds[0], ToFloat(Menu(kCursor, 0.06)), kRate);
    ok &= WriteWave16(dir + "/" + kMenuSounds[1], ToFloat(Menu(kConfirm, 0.36)), kRate);
    ok &= WriteWave16(dir + "/" + kMenuSounds[2], ToFloat(Menu(kCancel, 0.33)), kRate);
    return ok;
}

}  // namespace assets
