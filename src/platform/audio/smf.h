// smf.h - a strict reader of Standard MIDI Files that checks every chunk and
// event against the data, measures the piece through the tempo map and lists
// its channel messages in time order. The music device opens only files it
// reads, and plays the list itself, so nothing is parsed while audio renders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::audio {

// One channel message (note, controller, program, pressure, pitch bend).
struct SmfEvent {
    uint64_t micros = 0;  // from the start of the piece
    uint32_t tick = 0;
    uint8_t status = 0, data1 = 0, data2 = 0;
};

struct SmfInfo {
    int format = 0;
    int tracks = 0;
    int division = 0;           // ticks per quarter note (or SMPTE, negative high byte)
    uint32_t lengthTicks = 0;   // tick of the last event of the longest track
    uint32_t lengthMs = 0;
    uint64_t lengthMicros = 0;
    std::vector<SmfEvent> events;  // all tracks merged, by time (track order kept)
    // Tempo changes (tick, microseconds per quarter), sorted by tick.
    std::vector<std::pair<uint32_t, uint32_t>> tempos;

    uint32_t TicksToMs(uint32_t ticks) const;
    uint64_t TicksToMicros(uint32_t ticks) const;
    uint32_t MsToTicks(uint32_t ms) const;
};

// False when the data is not a well-formed Standard MIDI File.
bool ReadSmf(const uint8_t* data, size_t size, SmfInfo& out);

}  // namespace plat::audio
