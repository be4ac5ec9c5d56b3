// audio_fixtures.h - small sounds and pieces built in the test code: WAVE images
// chunk by chunk (so sizes can lie), Standard MIDI Files, and a headless output
// that each test opens fresh.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/window.h"

namespace fixtures {

inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
inline void PutId(std::vector<uint8_t>& o, const char* id) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(id[i]));
}

// A chunk with its true size, or a declared size of our choosing.
inline void PutChunk(std::vector<uint8_t>& o, const char* id, const std::vector<uint8_t>& body,
                     int64_t declared = -1) {
    PutId(o, id);
    Put32(o, declared < 0 ? uint32_t(body.size()) : uint32_t(declared));
    o.insert(o.end(), body.begin(), body.end());
    if (declared < 0 && (body.size() & 1)) o.push_back(0);
}

inline std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                       bool withCbSize = true) {
    std::vector<uint8_t> f;
    const uint16_t align = uint16_t(channels * bits / 8);
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    if (withCbSize) Put16(f, 0);
    return f;
}

// "RIFF" <size> "WAVE" + the chunks given, already laid out.
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> o;
    PutId(o, "RIFF");
    Put32(o, uint32_t(4 + chunks.size()));
    PutId(o, "WAVE");
    o.insert(o.end(), chunks.begin(), chunks.end());
    return o;
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> o;
    for (int16_t v : s) Put16(o, uint16_t(v));
    return o;
}

// A plain PCM WAVE: fmt (18 bytes) then data.
inline std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t rate, uint16_t bits,
                                    const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", FormatBody(1, channels, rate, bits));
    PutChunk(c, "data", data);
    return Riff(c);
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// ---- Standard MIDI Files ----

inline void PutVlq(std::vector<uint8_t>& o, uint32_t v) {
    uint8_t b[4];
    int n = 0;
    do {
        b[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v != 0 && n < 4);
    for (int i = n - 1; i >= 0; --i) o.push_back(uint8_t(b[i] | (i > 0 ? 0x80 : 0)));
}

// Format 0, 480 ticks per quarter, 120 bpm unless a tempo is given: after a rest
// of restTicks, notes of the given ticks one after another on channel 0
// (program 0), then end of track.
inline std::vector<uint8_t> Smf(const std::vector<uint32_t>& noteTicks, uint32_t tempo = 500000,
                                uint32_t restTicks = 0) {
    std::vector<uint8_t> t;
    PutVlq(t, 0);
    t.insert(t.end(), {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)});
    PutVlq(t, 0);
    t.insert(t.end(), {0xC0, 0x00});
    uint8_t note = 60;
    uint32_t rest = restTicks;
    for (uint32_t ticks : noteTicks) {
        PutVlq(t, rest);
        rest = 0;
        t.insert(t.end(), {0x90, note, 100});
        PutVlq(t, ticks);
        t.insert(t.end(), {0x80, note, 0});
        note = uint8_t(note == 72 ? 60 : note + 2);
    }
    PutVlq(t, 0);
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> o;
    PutId(o, "MThd");
    o.insert(o.end(), {0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0});
    PutId(o, "MTrk");
    o.insert(o.end(), {uint8_t(t.size() >> 24), uint8_t(t.size() >> 16), uint8_t(t.size() >> 8), uint8_t(t.size())});
    o.insert(o.end(), t.begin(), t.end());
    return o;
}

// Headless output opened fresh; with or without the SoundFont.
inline void OpenHeadless(bool withSoundFont = false) {
    plat::UseHeadlessBackend();
    plat::audio::CloseOutput();
    plat::audio::SetSoundFontPath(withSoundFont ? "/usr/share/sounds/sf2/default-GM.sf2" : "");
    plat::audio::OpenOutput();
    plat::headless::ResetWindow();
}

// Frames mixed from now, as left / right pairs.
inline std::vector<int16_t> Mix(uint32_t frames) {
    plat::audio::headless::StartCapture();
    plat::audio::headless::MixFrames(frames);
    plat::audio::headless::StopCapture();
    return plat::audio::headless::Captured();
}

}  // namespace fixtures
