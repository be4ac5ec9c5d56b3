// synth.h - small building blocks for the generator's sound effects: a fixed
// random source, filters that can run around a loop, and tone shapes.
#pragma once
#include <cstdint>
#include <vector>

namespace assets {

constexpr double kPi = 3.14159265358979323846;

// A fixed xorshift source, so every build writes the same bytes.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {  // uniform in -1..1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483647.5 - 1.0;
    }

private:
    uint32_t state_;
};

// A two-pole band-pass (or low-pass) filter in the usual biquad form.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad LowPass(double cutoffHz, double q, double rate);
    static Biquad BandPass(double centreHz, double q, double rate);
    double Run(double x);
};

// Filters a looping buffer so that its end joins its start: the filter runs
// over the loop three times and the last pass is kept.
void FilterLoop(std::vector<double>& loop, Biquad filter);

// Scales the buffer so its largest magnitude is `peak`.
void Normalise(std::vector<double>& s, double peak);

// Raised-cosine ramps at the ends of a one-shot sound, so it starts and stops
// without a click.
void FadeEnds(std::vector<double>& s, int fadeInSamples, int fadeOutSamples);

std::vector<float> ToFloat(const std::vector<double>& s);

}  // namespace assets
