// texture.cpp - value noise on an integer lattice with a fixed hash.
#include "texture.h"

#include <cmath>

namespace gen {

// Makes repeatable noise and fills textures with it. Hash01 ties a fixed value to each lattice
// point and seed, the noise functions blend the four points around a position, and the Fbm
// functions add up octaves of that. NoiseTexture uses the tiling variant.
double Hash01(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

namespace {
double Smooth(double t) { return t * t * (3 - 2 * t); }
// The remainder keeps the sign of v, so the period is added once more: -1 with period 4 gives -1,
// then 3.
int Wrap(int v, int p) { return ((v % p) + p) % p; }
}  // namespace

double TileNoise(double x, double y, int period, uint32_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto h = [&](int i, int j) { return Hash01(Wrap(i, period), Wrap(j, period), seed); };
    double a = h(x0, y0), b = h(x0 + 1, y0), c = h(x0, y0 + 1), d = h(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double TileFbm(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise(x, y, period, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        // The period doubles along with the coordinates, so the finer octaves repeat at the same
        // edge as the first.
        period *= 2;
    }
    // Dividing by the summed weights keeps the result in 0..1; four octaves weigh 1.875 together.
    return sum / norm;
}

double ValueNoise(double x, double y, uint32_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = Smooth(x - x0), fy = Smooth(y - y0);
    double a = Hash01(x0, y0, seed), b = Hash01(x0 + 1, y0, seed);
    double c = Hash01(x0, y0 + 1, seed), d = Hash01(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
        // Nothing has to tile here, and a factor off 2 keeps the octaves' lattices from lining up.
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

Image NoiseTexture(int size, Rgb base, double amount, int cells, uint32_t seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double n = TileFbm(x * double(cells) / size, y * double(cells) / size, cells, 4, seed);
            // Noise 0..1 becomes a factor from 1 - amount to 1 + amount.
            img.At(x, y) = base * (1.0 + amount * (n - 0.5) * 2.0);
        }
    return img;
}

}  // namespace gen
