// bmp.h - 24-bit uncompressed Windows bitmaps (BI_RGB, bottom-up rows padded to
// four bytes), the texture format the game's meshes name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geom.h"

namespace gen {

// An RGB picture, rows top to bottom; colours 0..1.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Image() = default;
    Image(int w, int h, Rgb fill = {0, 0, 0}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Rgb& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

std::vector<uint8_t> EncodeBmp24(const Image& image);
bool WriteBmp24(const std::string& path, const Image& image);

}  // namespace gen
