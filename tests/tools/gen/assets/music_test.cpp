// music_test.cpp - the generated music folder: at least six General MIDI
// pieces with readable names, "BGM-612.mid" among them; each a minute or more,
// with drums on channel 10, instruments chosen at the start, every note
// released before the end, and an end on a bar line right after the last note
// so the race's restart from the beginning loops in time. Each opens through
// the game's MIDI device without a failure line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/test_host.h"
#include "audio/music.h"
#include "game/data_files.h"

namespace {

// Checks the generated MIDI files in two ways. Parse reads a file's bytes into a Song without the
// game's code, and the arrangement test judges that Song's notes, tempos and end tick, using
// Seconds to turn ticks into time. The last test instead plays each file through the game's own
// calls and searches the captured error output. MidiFiles supplies the names for all the tests, so
// a new .mid file in the folder is covered without a change here.
const std::string kMidiDir = std::string(KORRIN_BIN_DIR) + "/midi";

struct Note {
    int channel, key;
    int64_t on, off;
};

struct Song {
    int format = -1, division = 0;
    std::vector<Note> notes;
    std::map<int, int64_t> firstProgramTick;  // channel -> tick of its first program change
    std::vector<std::pair<int64_t, uint32_t>> tempos;  // tick, microseconds per quarter
    int64_t end = 0;                                   // latest end-of-track tick
    int unmatched = 0;                                 // note-ons never released
    bool ok = false;
};

// Reads n bytes from offset at as a big-endian number, the byte order of MIDI files: 01 E0 gives 1
// * 256 + 224 = 480. The caller must make sure the bytes exist, and n may be at most 4.
uint32_t Be(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// Walks the chunks in file order. Every early return leaves ok false, so callers must check ok
// before relying on the notes or the end tick.
Song Parse(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Song s;
    // A file that cannot be opened gives an empty buffer and also stops here. 14 bytes are the
    // 8-byte chunk head plus the 6 header bytes read below.
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return s;
    s.format = int(Be(b, 8, 2));
    const int tracks = int(Be(b, 10, 2));
    s.division = int(Be(b, 12, 2));
    // Skips the header by its stated length: a length of 6 puts the first track at byte 14.
    size_t at = 8 + Be(b, 4, 4);
    for (int t = 0; t < tracks; ++t) {
        if (at + 8 > b.size() || std::string(b.begin() + long(at), b.begin() + long(at) + 4) != "MTrk") return s;
        const size_t len = Be(b, at + 4, 4), endAt = at + 8 + len;
        size_t p = at + 8;
        int64_t tick = 0;
        uint8_t status = 0;
        // Starting ticks of the notes still sounding, by channel and key. The map is new for each
        // track, so a release must stand in the same track as its note-on.
        std::map<std::pair<int, int>, std::vector<int64_t>> open;
        bool ended = false;
        while (p < endAt) {
            uint32_t delta = 0;
            while (b[p] & 0x80) delta = delta << 7 | (b[p++] & 0x7F);
            delta = delta << 7 | b[p++];
            tick += delta;
            // Running status: a byte below 0x80 is already data, so the previous status stays in
            // force and p does not move.
            if (b[p] & 0x80) status = b[p++];
            // Meta and system exclusive events carry their own length and must be handled before
            // the split into kind and channel, which would read them as two-byte channel messages.
            if (status == 0xFF) {
                const uint8_t type = b[p++];
                uint32_t l = 0;
                while (b[p] & 0x80) l = l << 7 | (b[p++] & 0x7F);
                l = l << 7 | b[p++];
                if (type == 0x51) s.tempos.push_back({tick, Be(b, p, 3)});
                if (type == 0x2F) ended = true, s.end = std::max(s.end, tick);
                p += l;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                uint32_t l = 0;
                while (b[p] & 0x80) l = l << 7 | (b[p++] & 0x7F);
                l = l << 7 | b[p++];
                p += l;
                continue;
            }
            const int kind = status >> 4, ch = status & 15;
            const int dataBytes = (kind == 0xC || kind == 0xD) ? 1 : 2;
            const uint8_t d1 = b[p], d2 = dataBytes == 2 ? b[p + 1] : 0;
            p += size_t(dataBytes);
            // A note-on with velocity 0 counts as a release, so it falls through to the next
            // branch.
            if (kind == 0x9 && d2 > 0) {
                open[{ch, d1}].push_back(tick);
            } else if (kind == 0x8 || (kind == 0x9 && d2 == 0)) {
                auto& v = open[{ch, d1}];
                if (!v.empty()) {
                    // Overlapping notes on one key pair oldest first: starts at 0 and 10 with
                    // releases at 20 and 30 give 0-20 and 10-30.
                    s.notes.push_back({ch, d1, v.front(), tick});
                    v.erase(v.begin());
                }
            } else if (kind == 0xC && !s.firstProgramTick.count(ch)) {
                s.firstProgramTick[ch] = tick;
            }
        }
        for (auto& [k, v] : open) s.unmatched += int(v.size());
        if (!ended) return s;
        at = endAt;
    }
    s.ok = true;
    return s;
}

// Adds up the stretches between tempo changes, which must be in ascending tick order because the
// loop breaks at the first one at or past tick. With division 480 and 500000 microseconds a
// quarter, tick 960 is 1 second.
double Seconds(const Song& s, int64_t tick) {
    double sec = 0;
    int64_t last = 0;
    // MIDI's default tempo, 120 quarters a minute, holds until the first tempo event.
    uint32_t us = 500000;
    for (auto [t, tempo] : s.tempos) {
        if (t >= tick) break;
        sec += double(t - last) * us / 1e6 / s.division;
        last = t, us = tempo;
    }
    return sec + double(tick - last) * us / 1e6 / s.division;
}

std::vector<std::string> MidiFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kMidiDir))
        if (e.path().extension() == ".mid") names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting keeps runs and their failure output
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AssetsMusic, TheFolderHoldsAtLeastSixReadablyNamedPiecesWithTheDemosOwn) {
    const std::vector<std::string> names = MidiFiles();
    EXPECT_GE(names.size(), 6u);
    EXPECT_NE(std::find(names.begin(), names.end(), kMusicPieces[0]), names.end());
    const std::regex readable("[A-Z][A-Za-z0-9]*([_-][A-Za-z0-9]+)*\\.mid");
    for (const std::string& n : names) EXPECT_TRUE(std::regex_match(n, readable)) << n;
}

TEST(AssetsMusic, EveryPieceIsAFullArrangementThatLoopsOnABarLine) {
    std::set<double> tempos;
    for (const std::string& name : MidiFiles()) {
        SCOPED_TRACE(name);
        const Song s = Parse(kMidiDir + "/" + name);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.format, 1);
        EXPECT_EQ(s.unmatched, 0);
        ASSERT_FALSE(s.notes.empty());
        ASSERT_FALSE(s.tempos.empty());
        // Microseconds per quarter to quarters per minute: 500000 gives 120. Only the first tempo
        // of each piece counts toward the variety check at the end.
        tempos.insert(60e6 / s.tempos.front().second);
        // Drums on channel 10 and at least three instruments, each chosen at the start.
        std::set<int> channels;
        int drumNotes = 0;
        int64_t lastOff = 0, firstOn = s.notes.front().on;
        for (const Note& n : s.notes) {
            channels.insert(n.channel);
            // Channels are stored from 0, so channel 10 is 9 here.
            if (n.channel == 9) ++drumNotes;
            lastOff = std::max(lastOff, n.off);
            firstOn = std::min(firstOn, n.on);
            EXPECT_LE(n.off, s.end);
        }
        EXPECT_GT(drumNotes, 100);
        int melodic = 0;
        for (int ch : channels) {
            if (ch == 9) continue;
            ++melodic;
            ASSERT_TRUE(s.firstProgramTick.count(ch)) << "channel " << ch << " has no instrument";
            EXPECT_EQ(s.firstProgramTick.at(ch), 0) << "channel " << ch;
        }
        EXPECT_GE(melodic, 3);
        // A minute or more.
        EXPECT_GE(Seconds(s, s.end), 60.0);
        // Music from the first tick and to the last beat, ending on a bar line:
        // played again from 0 it keeps time.
        EXPECT_EQ(firstOn, 0);
        // A bar is taken as four quarters: 1920 ticks at division 480. A piece in another metre
        // would need a different bar length here.
        const int64_t bar = 4 * int64_t(s.division);
        EXPECT_EQ(s.end % bar, 0);
        // The last release may come at most one quarter before the end, so the loop has no long
        // silent tail.
        EXPECT_GE(lastOff, s.end - s.division);
    }
    EXPECT_GE(tempos.size(), 5u) << "pieces in different tempos";
}

TEST(AssetsMusic, EveryPieceOpensThroughTheMidiDevice) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The piece is opened by a path relative to the working directory, so the test moves there
    // first and returns at the end.
    ASSERT_EQ(chdir(KORRIN_BIN_DIR), 0);
    ASSERT_EQ(StartLibraryForTests(), 1);
    for (const std::string& name : MidiFiles()) {
        ::testing::internal::CaptureStderr();
        const int played = PlayMidi(("midi\\" + name).c_str(), 1);
        const int playing = IsMidiPlaying();
        // Stopping comes after the playing state is read and before the capture ends, so lines
        // logged while stopping are searched too.
        StopMidi();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(played, 1) << name;
        EXPECT_EQ(playing, 1) << name;
        EXPECT_EQ(log.find("MIDI["), std::string::npos) << log;
    }
    StopLibraryForTests();
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
