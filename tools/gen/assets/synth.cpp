// synth.cpp - filters, loop filtering and envelopes for the sound generator.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assets {

// Dividing by a0 here spares Run a sixth coefficient. The b terms sum to 1 + a1 + a2, so a
// constant input passes at gain 1.
Biquad Biquad::LowPass(double cutoffHz, double q, double rate) {
    const double w = 2.0 * kPi * cutoffHz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = (1.0 - c) / 2.0 / a0;
    f.b1 = (1.0 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// The b terms sum to zero, which blocks any constant offset; gain at the centre is 1 whatever q
// is.
Biquad Biquad::BandPass(double centreHz, double q, double rate) {
    const double w = 2.0 * kPi * centreHz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0.0;
    f.b2 = -alpha / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

double Biquad::Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // Older samples move first, or x1 would be lost before x2 takes it.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The filter's state carries from pass to pass, so the kept pass starts with the loop's own tail
// still ringing instead of silence.
void FilterLoop(std::vector<double>& loop, Biquad filter) {
    std::vector<double> out(loop.size());
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < loop.size(); ++i) out[i] = filter.Run(loop[i]);
    loop.swap(out);
}

void Normalise(std::vector<double>& s, double peak) {
    double m = 0.0;
    for (double v : s) m = std::max(m, std::fabs(v));
    // A silent or empty buffer stays as it is, avoiding a division by zero.
    if (m <= 0.0) return;
    for (double& v : s) v *= peak / m;
}

void FadeEnds(std::vector<double>& s, int fadeIn, int fadeOut) {
    const int n = int(s.size());
    for (int i = 0; i < fadeIn && i < n; ++i) s[size_t(i)] *= 0.5 - 0.5 * std::cos(kPi * i / fadeIn);
    // Counted back from the end: the very last sample is multiplied by 0.
    for (int i = 0; i < fadeOut && i < n; ++i) s[size_t(n - 1 - i)] *= 0.5 - 0.5 * std::cos(kPi * i / fadeOut);
}

std::vector<float> ToFloat(const std::vector<double>& s) { return std::vector<float>(s.begin(), s.end()); }

}  // namespace assets
