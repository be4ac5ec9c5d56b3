// wave_loader.cpp - the resource reader (strict, in memory) and the file reader
// (RIFF descent: find the "WAVE" form, take its first sub-chunk as the format,
// then search "data" among the rest). Both check every size against the bytes
// that are really there.
#include "audio/wave_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

constexpr size_t kFormatBytes = 18;
constexpr size_t kMaxWaveFile = 0x10000000;  // no sound buffer is larger

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

WaveFormat FormatAt(const uint8_t* p) {
    WaveFormat f;
    f.formatTag = Le16(p);
    f.channels = Le16(p + 2);
    f.samplesPerSec = Le32(p + 4);
    f.avgBytesPerSec = Le32(p + 8);
    f.blockAlign = Le16(p + 12);
    f.bitsPerSample = Le16(p + 14);
    f.cbSize = Le16(p + 16);
    return f;
}

}  // namespace

WaveLoad ReadWaveImage(const uint8_t* image, size_t size, WaveSound& out) {
    if (image == nullptr) return WaveLoad::NotFound;
    // "RIFF" size "WAVE" "fmt " size, then the format record.
    if (size < 20 || !IdIs(image, "RIFF") || !IdIs(image + 8, "WAVE") || !IdIs(image + 12, "fmt "))
        return WaveLoad::Malformed;
    if (size - 20 < kFormatBytes) return WaveLoad::Malformed;
    out.format = FormatAt(image + 20);
    const uint32_t fmtSize = Le32(image + 16);
    if (fmtSize > size - 20) return WaveLoad::Malformed;
    size_t at = 20 + size_t(fmtSize);
    if (out.format.formatTag != kWaveFormatPcm) return WaveLoad::NotPcm;
    if (size - at < 8) return WaveLoad::Malformed;
    if (IdIs(image + at, "fact")) {
        if (size - at < 12 + 8) return WaveLoad::Malformed;
        at += 12;
    }
    if (!IdIs(image + at, "data")) return WaveLoad::Malformed;
    const uint32_t dataSize = Le32(image + at + 4);
    at += 8;
    if (dataSize > size - at) return WaveLoad::Malformed;
    out.data.assign(image + at, image + at + dataSize);
    return WaveLoad::Ok;
}

WaveLoad ReadWaveFile(const char* path, WaveSound& out) {
    if (path == nullptr) return WaveLoad::NotFound;
    FILE* f = plat::OpenDataFile(plat::DataFilePath(path));
    if (f == nullptr) return WaveLoad::NotFound;
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    size_t n;
    bool tooBig = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (file.size() + n > kMaxWaveFile) {
            tooBig = true;
            break;
        }
        file.insert(file.end(), chunk, chunk + n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (tooBig || readError) return WaveLoad::Malformed;
    return ParseWaveFile(file.data(), file.size(), out);
}

WaveLoad ParseWaveFile(const uint8_t* p, size_t size, WaveSound& out) {
    if (p == nullptr) return WaveLoad::Malformed;

    // Find the RIFF chunk of form "WAVE" among the top-level chunks.
    size_t at = 0, riffEnd = 0;
    for (;;) {
        if (size - at < 12) return WaveLoad::Malformed;
        const uint32_t len = Le32(p + at + 4);
        if (IdIs(p + at, "RIFF") && IdIs(p + at + 8, "WAVE")) {
            riffEnd = at + 8 + std::min<size_t>(len, size - at - 8);
            at += 12;
            break;
        }
        const uint64_t next = uint64_t(at) + 8 + len + (len & 1);
        if (next > size) return WaveLoad::Malformed;
        at = size_t(next);
    }

    // The first sub-chunk is the format; its record is read as 18 bytes whatever
    // the chunk declares (a 16-byte "fmt " leaves cbSize to the next bytes).
    if (riffEnd < at + 8) return WaveLoad::Malformed;  // no room for a sub-chunk header
    const uint32_t fmtSize = Le32(p + at + 4);
    const size_t fmtData = at + 8;
    if (size - fmtData < kFormatBytes) return WaveLoad::Malformed;
    out.format = FormatAt(p + fmtData);
    if (out.format.formatTag != kWaveFormatPcm) return WaveLoad::NotPcm;

    // Out of the format chunk, then search "data" inside the RIFF chunk.
    uint64_t next = uint64_t(fmtData) + fmtSize + (fmtSize & 1);
    for (;;) {
        if (next > riffEnd || riffEnd - next < 8) return WaveLoad::Malformed;
        at = size_t(next);
        const uint32_t len = Le32(p + at + 4);
        if (IdIs(p + at, "data")) {
            if (len > size - at - 8) return WaveLoad::Malformed;  // short read
            out.data.assign(p + at + 8, p + at + 8 + len);
            return WaveLoad::Ok;
        }
        next = uint64_t(at) + 8 + len + (len & 1);
    }
}
