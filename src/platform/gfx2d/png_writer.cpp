// png_writer.cpp - writes a Surface as an 8-bit RGB PNG file, compressed with
// zlib. Used for the headless pictures and for developer tools.
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/surface.h"

namespace plat {
namespace {

// Appends v with its most significant byte first, the order PNG wants for lengths, sizes and
// checksums. Shifting makes this independent of the host's byte order: 640 becomes 00 00 02 80.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Writes length, type, data and checksum in that order. The length counts the data alone, while
// the checksum covers type and data. The first short write ends the chain and gives false.
bool WriteChunk(std::FILE* f, const char type[4], const std::vector<uint8_t>& data) {
    std::vector<uint8_t> head;
    PutBe32(head, static_cast<uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // crc32 given a null buffer returns its start value, and an empty vector may have a null
    // data(). Skipping the call keeps the type's checksum, as IEND needs.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::vector<uint8_t> tail;
    PutBe32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
           (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size()) &&
           std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const char* path, const Surface& surface) {
    const int w = surface.Width(), h = surface.Height();
    if (path == nullptr || w <= 0 || h <= 0) return false;

    // Filter byte 0 (none) before every row of RGB triples.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            COLORREF c = surface.PixelToColour(surface.GetPixel(x, y));
            raw.push_back(uint8_t(c & 0xFF));
            raw.push_back(uint8_t((c >> 8) & 0xFF));
            raw.push_back(uint8_t((c >> 16) & 0xFF));
        }
    }
    // packedSize goes in as the buffer's capacity and comes back as the bytes really used, hence
    // the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(w));
    PutBe32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace

    // Opened only after compression has succeeded, so an earlier failure leaves an existing file
    // at path untouched.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path, "wb"));
    if (!f) return false;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = std::fwrite(kSignature, 1, 8, f.get()) == 8 && WriteChunk(f.get(), "IHDR", ihdr) &&
              WriteChunk(f.get(), "IDAT", packed) && WriteChunk(f.get(), "IEND", {});
    // Closing flushes buffered bytes, so its result counts too. It stands before ok so that the
    // file is closed either way, and release() keeps FileCloser from closing it twice.
    return std::fclose(f.release()) == 0 && ok;
}

}  // namespace plat
