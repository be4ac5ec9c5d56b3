// smf_fuzz.cpp - libFuzzer target: arbitrary bytes through the Standard
// MIDI File reader that the music device opens pieces with, and its tempo map.
#include <cstddef>
#include <cstdint>

#include "platform/audio/smf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::audio::SmfInfo info;
    if (!plat::audio::ReadSmf(data, size, info)) return 0;
    // The two conversions must agree: a tick count turned into ms and back never
    // goes past the piece.
    const uint32_t t = info.MsToTicks(info.lengthMs);
    if (t > info.lengthTicks) __builtin_trap();
    (void)info.TicksToMs(t);
    return 0;
}
