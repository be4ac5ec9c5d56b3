// smf.cpp - Standard MIDI File reader: header, track chunks, every event walked
// with bounds checks (running status, meta, sysex), tempo map and length.
#include "platform/audio/smf.h"

#include <algorithm>

namespace plat::audio {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
constexpr size_t kMaxTracks = 256;

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as a plain int
// would run into the sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Variable-length quantity of at most four bytes; false when it runs off the end.
bool ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        // Each byte adds seven bits, the high group first: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
        // A fourth byte that still has its top bit set fails below.
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

// Appends the track's channel messages and tempo changes to info, with ticks counted from 0 for
// each track, so the caller has to sort once all tracks are in. On false, info keeps what was read
// up to the bad event.
bool ReadTrack(const uint8_t* p, const uint8_t* end, SmfInfo& info) {
    uint32_t tick = 0;
    uint8_t status = 0;
    while (p < end) {
        uint32_t delta;
        if (!ReadVlq(p, end, delta)) return false;
        // The sum is made in 64 bits so that it cannot wrap before the test; ticks stay within 31
        // bits.
        if (uint64_t(tick) + delta > 0x7FFFFFFF) return false;
        tick += delta;
        if (p >= end) return false;
        uint8_t b = *p;
        if (b & 0x80) {
            ++p;
            if (b < 0xF0) status = b;  // only channel messages set running status
        } else {
            if (status == 0) return false;  // data byte without a status
            // Running status: p stays on this byte, which is the first data byte. After 90 3C 40,
            // a delta and then 3E 40 make another 0x90 message.
            b = status;
        }
        if (b == 0xFF) {
            if (p >= end) return false;
            const uint8_t type = *p++;
            uint32_t len;
            // The length is tested against the bytes left before p moves, so p never passes end.
            if (!ReadVlq(p, end, len) || len > size_t(end - p)) return false;
            if (type == 0x51 && len == 3) {
                // Three bytes, high first: 07 A1 20 is 500000 microseconds per quarter. A tempo of
                // zero is ignored and the one before it stays in force.
                const uint32_t t = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                if (t > 0) info.tempos.emplace_back(tick, t);
            }
            p += len;
            if (type == 0x2F) break;  // end of track
            // Meta and sysex events cancel running status, so a data byte straight after one fails
            // the track.
            status = 0;
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t len;
            if (!ReadVlq(p, end, len) || len > size_t(end - p)) return false;
            p += len;
            status = 0;
        } else if (b >= 0xF0) {
            return false;  // system common / real-time messages do not belong in a file
        } else {
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int dataBytes = (b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2;
            if (end - p < dataBytes) return false;
            for (int i = 0; i < dataBytes; ++i)
                if (p[i] & 0x80) return false;
            SmfEvent e;
            e.tick = tick;
            e.status = b;
            e.data1 = p[0];
            e.data2 = dataBytes == 2 ? p[1] : 0;
            info.events.push_back(e);
            p += dataBytes;
        }
    }
    // The tick includes the delta before the end-of-track event, so silence at the end counts
    // toward the length.
    info.lengthTicks = std::max(info.lengthTicks, tick);
    return true;
}

}  // namespace

// Sums the spans between tempo changes, so tempos must already be sorted or t - at would wrap.
// With division 480 and a change to 250000 at tick 480, tick 960 is 500000 + 250000 = 750000
// microseconds.
uint64_t SmfInfo::TicksToMicros(uint32_t ticks) const {
    if (division <= 0) return 0;
    if (division & 0x8000) {
        // SMPTE time ignores the tempo map. 0xE728 has the high byte -25, so 25 frames of 40
        // ticks: 1000 ticks a second.
        const int fps = -int8_t(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame <= 0) return 0;
        return uint64_t(ticks) * 1000000 / uint64_t(fps * perFrame);
    }
    uint64_t micros = 0;
    uint32_t at = 0, tempo = kDefaultTempo;
    for (const auto& [t, us] : tempos) {
        if (t >= ticks) break;
        micros += uint64_t(t - at) * tempo / uint64_t(division);
        at = t;
        tempo = us;
    }
    return micros + uint64_t(ticks - at) * tempo / uint64_t(division);
}

uint32_t SmfInfo::TicksToMs(uint32_t ticks) const {
    return uint32_t(std::min<uint64_t>(TicksToMicros(ticks) / 1000, 0xFFFFFFFFu));
}

// Gives the first tick whose time reaches ms, or lengthTicks for a time at or past the end. At 480
// ticks per quarter and the default tempo, 500 ms gives tick 480, as tick 479 is still at 498 ms.
uint32_t SmfInfo::MsToTicks(uint32_t ms) const {
    // The inverse by bisection keeps one definition of the tempo map.
    uint32_t lo = 0, hi = lengthTicks;
    if (TicksToMs(hi) <= ms) return hi;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (TicksToMs(mid) < ms) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

bool ReadSmf(const uint8_t* data, size_t size, SmfInfo& out) {
    out = SmfInfo{};
    // 14 bytes are the chunk's id and length (8) and the three header fields (6); this also keeps
    // size - 8 below from wrapping.
    if (data == nullptr || size < 14) return false;
    if (Be32(data) != 0x4D546864 /* MThd */) return false;
    const uint32_t headerLen = Be32(data + 4);
    if (headerLen < 6 || headerLen > size - 8) return false;
    out.format = Be16(data + 8);
    out.tracks = Be16(data + 10);
    out.division = Be16(data + 12);
    if (out.format > 2 || out.tracks == 0 || size_t(out.tracks) > kMaxTracks || out.division == 0) return false;
    if (out.format == 0 && out.tracks != 1) return false;
    size_t at = 8 + size_t(headerLen);
    int found = 0;
    while (found < out.tracks) {
        // at never exceeds size, because both lengths added to it are checked first, so the
        // subtraction cannot wrap.
        if (size - at < 8) return false;
        const uint32_t id = Be32(data + at);
        const uint32_t len = Be32(data + at + 4);
        at += 8;
        if (len > size - at) return false;
        if (id == 0x4D54726B /* MTrk */) {
            if (!ReadTrack(data + at, data + at + len, out)) return false;
            ++found;
        }  // other chunks are skipped, as readers must
        at += len;
    }
    // Stable, so of several changes at one tick the last one read takes effect.
    std::stable_sort(out.tempos.begin(), out.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    // Times in one pass over the events and the tempo map together.
    if (out.division & 0x8000) {
        for (SmfEvent& e : out.events) e.micros = out.TicksToMicros(e.tick);
    } else {
        uint64_t base = 0;
        uint32_t at = 0, tempo = kDefaultTempo;
        size_t next = 0;
        for (SmfEvent& e : out.events) {
            // Carries the tempo position from event to event instead of walking the map from its
            // start for each, which needs both lists sorted. The result equals TicksToMicros: a
            // change on the event's own tick adds a span of zero.
            while (next < out.tempos.size() && out.tempos[next].first <= e.tick) {
                base += uint64_t(out.tempos[next].first - at) * tempo / uint64_t(out.division);
                at = out.tempos[next].first;
                tempo = out.tempos[next].second;
                ++next;
            }
            e.micros = base + uint64_t(e.tick - at) * tempo / uint64_t(out.division);
        }
    }
    out.lengthMicros = out.TicksToMicros(out.lengthTicks);
    out.lengthMs = uint32_t(std::min<uint64_t>(out.lengthMicros / 1000, 0xFFFFFFFFu));
    return true;
}

}  // namespace plat::audio
