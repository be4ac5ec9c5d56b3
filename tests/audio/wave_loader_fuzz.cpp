// wave_loader_fuzz.cpp - libFuzzer target: arbitrary bytes through both WAVE
// readers (the strict resource one and the file one). Any crash or sanitizer
// report is a fault; so is a sound whose data is not inside the input.
#include <cstddef>
#include <cstdint>

#include "audio/wave_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveSound image, file;
    if (ReadWaveImage(data, size, image) == WaveLoad::Ok && image.data.size() > size) __builtin_trap();
    if (ParseWaveFile(data, size, file) == WaveLoad::Ok && file.data.size() > size) __builtin_trap();
    return 0;
}
