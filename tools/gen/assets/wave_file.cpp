// wave_file.cpp - the 16-bit PCM WAVE writer of the asset generator.
#include "wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace assets {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace

bool WriteWave16(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(dataBytes + 46);
    PutId(out, "RIFF");
    Put32(out, 4 + (8 + 18) + (8 + dataBytes));
    PutId(out, "WAVE");
    // The loader copies 18 bytes of format, so the chunk carries cbSize = 0 too.
    PutId(out, "fmt ");
    Put32(out, 18);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, uint32_t(sampleRate));
    Put32(out, uint32_t(sampleRate) * 2);
    Put16(out, 2);   // block align
    Put16(out, 16);  // bits per sample
    Put16(out, 0);   // cbSize
    PutId(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        Put16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

}  // namespace assets
