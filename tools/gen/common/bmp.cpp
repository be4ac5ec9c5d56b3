// bmp.cpp - 24-bit BMP encoder.
#include "bmp.h"

#include <cmath>
#include <cstdio>

namespace gen {

namespace {
// Builds a whole BMP in memory and then saves it in one go. EncodeBmp24 lays down a 54-byte header
// through the little-endian Put helpers and appends the pixel rows; WriteBmp24 stores that buffer
// and reports whether all of it reached the file.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
uint8_t Byte(double v) {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    return uint8_t(std::lround(v * 255.0));
}
}  // namespace

std::vector<uint8_t> EncodeBmp24(const Image& image) {
    // Each row is rounded up to a multiple of four bytes: a width of 5 gives 15 colour bytes and a
    // stride of 16.
    const uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * uint32_t(image.height);
    std::vector<uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, uint32_t(image.width));
    Put32(out, uint32_t(image.height));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, dataSize);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // Image rows run top to bottom, so the last one goes out first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& c = image.At(x, y);
            out.push_back(Byte(c.b));
            out.push_back(Byte(c.g));
            out.push_back(Byte(c.r));
        }
        for (uint32_t p = uint32_t(image.width) * 3; p < stride; ++p) out.push_back(0);
    }
    return out;
}

bool WriteBmp24(const std::string& path, const Image& image) {
    std::vector<uint8_t> bytes = EncodeBmp24(image);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace gen
