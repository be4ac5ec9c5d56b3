// wave_loader.h - the two readers of PCM WAVE sounds: a strict one for the
// program's resources (a RIFF image in memory: "fmt ", an optional "fact", then
// "data", nothing between) and a tolerant one for files (other chunks may come
// before "data"). Neither reads past the data it was given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The 18-byte wave-format record as a sound carries it.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t cbSize = 0;
};

constexpr uint16_t kWaveFormatPcm = 1;

enum class WaveLoad {
    Ok,
    NotFound,   // no such resource, or the file does not open
    NotPcm,     // the format tag is not PCM
    Malformed,  // anything else: structure, sizes, short data
};

struct WaveSound {
    WaveFormat format;
    std::vector<uint8_t> data;
};

WaveLoad ReadWaveImage(const uint8_t* image, size_t size, WaveSound& out);
WaveLoad ReadWaveFile(const char* path, WaveSound& out);
// The file reader's rules applied to a file's bytes already in memory.
WaveLoad ParseWaveFile(const uint8_t* file, size_t size, WaveSound& out);
