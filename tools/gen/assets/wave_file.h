// wave_file.h - writes 16-bit PCM WAVE files in the plain RIFF layout that the
// game's strict loader reads: "RIFF", "WAVE", an 18-byte "fmt " chunk, "data".
#pragma once
#include <string>
#include <vector>

namespace assets {

// Samples are floats in -1..1 (clipped); mono, 16-bit, at the given rate.
bool WriteWave16(const std::string& path, const std::vector<float>& samples, int sampleRate);

}  // namespace assets
