// texture.h - procedural texture helpers: deterministic value noise and fractal
// sums, so every build writes the same texture bytes.
#pragma once
#include <cstdint>

#include "bmp.h"

namespace gen {

// Hash of integer lattice coordinates to 0..1.
double Hash01(int x, int y, uint32_t seed);
// Smooth value noise in 0..1 that tiles with the given period (in lattice cells).
double TileNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves of TileNoise, 0..1, tiling over `period` cells of the first octave.
double TileFbm(double x, double y, int period, int octaves, uint32_t seed);
// Non-tiling smooth noise for terrain heights, 0..1.
double ValueNoise(double x, double y, uint32_t seed);
double Fbm(double x, double y, int octaves, uint32_t seed);

// A size x size texture of base colour varied by tiling noise of the given
// amount (0..1) and feature scale (cells across the texture).
Image NoiseTexture(int size, Rgb base, double amount, int cells, uint32_t seed);

}  // namespace gen
