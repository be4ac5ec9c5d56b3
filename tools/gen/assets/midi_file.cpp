// midi_file.cpp - the Standard MIDI File writer of the music generator.
#include "midi_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace assets {
namespace {

// MIDI data bytes must keep their top bit clear, so 200 becomes 127 and -5 becomes 0 rather than
// being read as a status byte.
uint8_t Clamp7(int v) { return uint8_t(std::clamp(v, 0, 127)); }

// Splits the value into groups of seven bits, collected lowest first and emitted in reverse, with
// the top bit set on all but the last byte. 480 gives 0x83 0x60, and 0 still gives one byte. Ten
// bytes are enough for 64 bits.
void PutVarLen(std::vector<uint8_t>& out, uint64_t v) {
    uint8_t buf[10];
    int n = 0;
    buf[n++] = uint8_t(v & 0x7F);
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) out.push_back(buf[--n]);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void MidiTrack::Name(const std::string& name) {
    // The length takes a single byte here, so a name must stay within 127 bytes.
    MidiEvent e{0, 1, {0xFF, 0x03, uint8_t(name.size())}};
    e.bytes.insert(e.bytes.end(), name.begin(), name.end());
    events_.push_back(e);
}

void MidiTrack::Tempo(int64_t tick, double bpm) {
    // Microseconds per quarter note: 120 bpm gives 500000, stored as 07 A1 20. Only three bytes
    // are kept, so bpm must stay above about 3.6.
    const uint32_t us = uint32_t(std::lround(60000000.0 / bpm));
    events_.push_back({tick, 1, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)}});
}

void MidiTrack::TimeSignature(int64_t tick, int numerator, int denominatorPower) {
    // The denominator is a power of two: 6/8 is passed as 6 and 3.
    events_.push_back({tick, 1, {0xFF, 0x58, 0x04, uint8_t(numerator), uint8_t(denominatorPower), 24, 8}});
}

void MidiTrack::Program(int64_t tick, int channel, int program) {
    // The channel is ORed into the status byte, so it must lie in 0..15. Order 1 puts the change
    // ahead of notes starting on the same tick.
    events_.push_back({tick, 1, {uint8_t(0xC0 | channel), Clamp7(program)}});
}

void MidiTrack::Control(int64_t tick, int channel, int controller, int value) {
    events_.push_back({tick, 1, {uint8_t(0xB0 | channel), Clamp7(controller), Clamp7(value)}});
}

void MidiTrack::Note(int64_t tick, int channel, int key, int velocity, int64_t length) {
    // With zero length the note-off, which sorts first within a tick, would precede its own
    // note-on and leave the note sounding.
    length = std::max<int64_t>(1, length);
    // A note-on with velocity 0 means note-off in MIDI, hence the floor of 1.
    events_.push_back({tick, 2, {uint8_t(0x90 | channel), Clamp7(key), uint8_t(std::clamp(velocity, 1, 127))}});
    events_.push_back({tick + length, 0, {uint8_t(0x80 | channel), Clamp7(key), 0x40}});
}

void MidiTrack::End(int64_t tick) { end_ = tick; }

bool WriteMidiFile(const std::string& path, const std::vector<MidiTrack>& tracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    out.push_back(uint8_t(tracks.size() >> 8));
    out.push_back(uint8_t(tracks.size()));
    out.push_back(uint8_t(kTicksPerQuarter >> 8));
    out.push_back(uint8_t(kTicksPerQuarter & 0xFF));
    for (const MidiTrack& t : tracks) {
        std::vector<MidiEvent> ev = t.Events();
        // Stability matters: events with equal tick and order keep the order in which they were
        // added.
        std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<uint8_t> body;
        int64_t now = 0;
        for (const MidiEvent& e : ev) {
            // Deltas are unsigned, so this relies on the sort, and on no event having a negative
            // tick.
            PutVarLen(body, uint64_t(e.tick - now));
            now = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        // End of track exactly at the bar line the piece loops from.
        int64_t end = 0;
        for (const MidiEvent& e : ev) end = std::max(end, e.tick);
        // MidiTrack::End sets the loop point; it never cuts a note short.
        end = std::max(end, t.EndTick());
        PutVarLen(body, uint64_t(end - now));
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The chunk header needs the body's length in bytes, so the body is built completely
        // before it is appended.
        Put32(out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

}  // namespace assets
