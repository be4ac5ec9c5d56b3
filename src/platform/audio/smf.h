// smf.h - a strict reader of Standard MIDI Files that checks every chunk and
// event against the data and measures the piece: its length in ticks and in
// milliseconds through the tempo map. The music device opens only files it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::audio {

struct SmfInfo {
    int format = 0;
    int tracks = 0;
    int division = 0;           // ticks per quarter note (or SMPTE, negative high byte)
    uint32_t lengthTicks = 0;   // tick of the last event of the longest track
    uint32_t lengthMs = 0;
    // Tempo changes (tick, microseconds per quarter), sorted by tick.
    std::vector<std::pair<uint32_t, uint32_t>> tempos;

    uint32_t TicksToMs(uint32_t ticks) const;
    uint32_t MsToTicks(uint32_t ms) const;
};

// False when the data is not a well-formed Standard MIDI File.
bool ReadSmf(const uint8_t* data, size_t size, SmfInfo& out);

}  // namespace plat::audio
