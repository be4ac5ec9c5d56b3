// composer.cpp - turns a piece's description (music.h) into MIDI tracks: drum
// grooves and fills, a bass figure on the chord roots, voice-led pads or
// rhythmic chords, an arpeggio, and a lead tune grown from a two-bar motif.
// Everything lands on a 16th-note grid in 4/4; the piece ends on a bar line
// with every note released, so the game's restart from 0 loops it cleanly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "midi_file.h"
#include "music.h"

namespace assets {
namespace {

constexpr int64_t kStep = kTicksPerQuarter / 4;  // one 16th note
constexpr int64_t kBar = kStep * 16;
constexpr int kDrumChannel = 9;                   // channel 10 of General MIDI
enum Channel { kLead = 0, kHarmony = 1, kBass = 2, kArp = 3 };

// GM percussion keys.
enum Drum { kKick = 36, kSnare = 38, kClap = 39, kClosedHat = 42, kOpenHat = 46, kCrash = 49, kRide = 51,
            kTomLow = 45, kTomMid = 47, kTomHigh = 50, kTambourine = 54 };

class Rng {
public:
    explicit Rng(unsigned seed) : s_(seed * 2654435761u + 12345u) {}
    int Below(int n) {
        s_ = s_ * 1664525u + 1013904223u;
        return int((s_ >> 8) % unsigned(n));
    }

private:
    unsigned s_;
};

// --- chords ------------------------------------------------------------------

struct Chord {
    int root = 0;                 // pitch class 0..11
    std::vector<int> intervals;   // from the root, first is 0
};

Chord ParseChord(const std::string& token) {
    static const std::map<char, int> kLetters = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    Chord c;
    size_t i = 0;
    c.root = kLetters.at(token[i++]);
    if (i < token.size() && token[i] == '#') c.root += 1, ++i;
    else if (i < token.size() && token[i] == 'b') c.root += 11, ++i;
    c.root %= 12;
    const std::string q = token.substr(i);
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},  {"sus4", {0, 5, 7}},      {"sus2", {0, 2, 7}},    {"5", {0, 7}},
        {"dim", {0, 3, 6}},       {"add9", {0, 4, 7, 14}},  {"m9", {0, 3, 7, 10, 14}}};
    c.intervals = kQualities.at(q);
    return c;
}

// The chord sounding at each 16th step of a section.
std::vector<Chord> SectionChords(const Section& s) {
    std::vector<std::vector<Chord>> bars;
    const char* p = s.chords;
    std::string token;
    std::vector<Chord> bar;
    auto flush = [&] {
        if (!token.empty()) bar.push_back(ParseChord(token)), token.clear();
    };
    for (;; ++p) {
        if (*p == ',' ) flush();
        else if (*p == ' ' || *p == 0) {
            flush();
            if (!bar.empty()) bars.push_back(bar), bar.clear();
            if (*p == 0) break;
        } else token += *p;
    }
    std::vector<Chord> steps;
    for (int b = 0; b < s.bars; ++b) {
        const std::vector<Chord>& in = bars[size_t(b) % bars.size()];
        for (int st = 0; st < 16; ++st) steps.push_back(in[size_t(st * int(in.size()) / 16)]);
    }
    return steps;
}

// The key of `pc` nearest to `near`.
int Nearest(int pc, int near) {
    int k = near - ((near - pc) % 12 + 12) % 12;
    if (near - k > 6) k += 12;
    return k;
}

// --- patterns ----------------------------------------------------------------

struct DrumLine {
    int key;
    const char* steps;  // 'X' accent, 'x' normal, 'o' ghost, '.' nothing
};
const std::map<std::string, std::vector<DrumLine>>& Grooves() {
    static const std::map<std::string, std::vector<DrumLine>> g = {
        {"rock", {{kKick, "X.....x.X.x....."}, {kSnare, "....X.......X..."}, {kClosedHat, "x.x.x.x.x.x.x.x."}}},
        {"four", {{kKick, "X...X...X...X..."}, {kClap, "....X.......X..."}, {kClosedHat, "xo.oxo.oxo.oxo.o"},
                  {kOpenHat, "..x...x...x...x."}}},
        {"drive", {{kKick, "X...x...X...x.x."}, {kSnare, "....X.......X..."}, {kClosedHat, "xoxoxoxoxoxoxoxo"}}},
        {"break", {{kKick, "X.........X....."}, {kSnare, "....X..o.o..X..o"}, {kClosedHat, "x.xox.xox.xox.xo"},
                   {kRide, "x...x...x...x..."}}},
        {"half", {{kKick, "X.........x....."}, {kSnare, "........X......."}, {kClosedHat, "x.x.x.x.x.x.x.x."}}},
        {"funk", {{kKick, "X..x..x...x..x.."}, {kSnare, "....X..o.o..X..o"}, {kClosedHat, "xoxoxoxoxoxoxoxo"},
                  {kTambourine, "....x.......x..."}}},
        {"hats", {{kKick, "X..............."}, {kClosedHat, "x.x.x.x.x.x.x.x."}}},
        {"none", {}},
    };
    return g;
}

const std::map<std::string, const char*>& BassFigures() {
    // 'r' root, 'o' octave, 'f' fifth, 'a' a step below the next bar's root,
    // '-' hold, '.' rest.
    static const std::map<std::string, const char*> b = {
        {"eighths", "r-r-r-r-r-r-r-r-"}, {"octave", "r-o-r-o-r-o-r-o-"}, {"drive", "r-rrr-rrr-rrr-ra"},
        {"synco", "r--r--r-r--o--f-"},   {"funk", "r-.ro-.r.fr-.o.a"},  {"long", "r---------------"},
        {"pulse", "r-.rr-.rr-.rf-.a"},
    };
    return b;
}

const std::map<std::string, const char*>& HarmonyRhythms() {
    static const std::map<std::string, const char*> h = {
        {"pad", "x---------------"}, {"stabs", "x..x..x...x.x..."}, {"power", "x-x-x-x-x-x-x-x-"},
        {"offbeat", "..x-..x-..x-..x-"}, {"none", "................"},
    };
    return h;
}

// Rhythms of the lead, one bar each: 'x' a note starts, '-' it holds, '.' rest.
constexpr const char* kMotifs[] = {
    "x-x-x---x-x-x---", "x--x--x-x---x-x-", "x-----x-x-x-x---", "x-xxx-x-x---x-..",
    "x---x-x-x--xx---", "x-x-x-x-x-x-x-x-", "..x-x-x-x--x-x--", "x--x--x---x-x-x-",
};
constexpr const char* kCadences[] = {"x-x-x-----------", "x---x---x-------", "x-x-x-x-x-------", "x--x--x---------"};

int Length(const char* steps, int st) {  // steps held by the note starting at st
    int n = 1;
    while (st + n < 16 && steps[st + n] == '-') ++n;
    return n;
}

// --- the parts ---------------------------------------------------------------

struct Context {
    const Piece& piece;
    std::vector<int> scale;  // pitch classes of the key
    MidiTrack lead, harmony, bass, arp, drums;
    explicit Context(const Piece& p) : piece(p) {
        static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11}, kMinor[] = {0, 2, 3, 5, 7, 8, 10}, kDorian[] = {0, 2, 3, 5, 7, 9, 10};
        const int* m = p.mode == Mode::Major ? kMajor : p.mode == Mode::Minor ? kMinor : kDorian;
        for (int i = 0; i < 7; ++i) scale.push_back((p.tonic + m[i]) % 12);
    }
};

bool InChord(const Chord& chord, int key) {
    for (int iv : chord.intervals)
        if ((chord.root + iv) % 12 == ((key % 12) + 12) % 12) return true;
    return false;
}

// One step along the scale from `key` (dir = +1 up, -1 down).
int ScaleStep(const Context& c, int key, int dir) {
    for (int k = key + dir;; k += dir)
        if (std::find(c.scale.begin(), c.scale.end(), ((k % 12) + 12) % 12) != c.scale.end()) return k;
}

void Drums(Context& c, const Section& s, int64_t start, bool lastSection) {
    const std::vector<DrumLine>& groove = Grooves().at(s.drums);
    if (groove.empty()) return;
    for (int b = 0; b < s.bars; ++b) {
        const int64_t bar = start + b * kBar;
        const bool fillBar = b == s.bars - 1;
        const bool longFill = fillBar && (s.bars >= 8 || lastSection);
        if (b == 0) c.drums.Note(bar, kDrumChannel, kCrash, 110, kStep * 4);
        for (const DrumLine& line : groove) {
            for (int st = 0; st < 16; ++st) {
                if (fillBar && st >= (longFill ? 8 : 12) && line.key != kKick) continue;
                const char ch = line.steps[st];
                if (ch == '.') continue;
                const int vel = ch == 'X' ? 118 : ch == 'x' ? 94 : 52;
                c.drums.Note(bar + st * kStep, kDrumChannel, line.key, vel, kStep);
            }
        }
        if (fillBar) {
            // Toms down the kit over the last half bar of a long section, a
            // snare run over the last beat of a short one.
            static const int kTomRun[8] = {kTomHigh, kTomHigh, kTomMid, kTomMid, kSnare, kTomMid, kTomLow, kTomLow};
            for (int st = longFill ? 8 : 12; st < 16; ++st) {
                const int key = longFill ? kTomRun[st - 8] : kSnare;
                c.drums.Note(bar + st * kStep, kDrumChannel, key, 80 + (st - 8) * 5, kStep);
            }
        }
    }
}

void Bass(Context& c, const Section& s, const std::vector<Chord>& chords, const Chord& nextChord, int64_t start) {
    const char* fig = BassFigures().at(s.bass);
    for (int b = 0; b < s.bars; ++b) {
        const Chord& following = b + 1 < s.bars ? chords[size_t((b + 1) * 16)] : nextChord;
        for (int st = 0; st < 16; ++st) {
            const char ch = fig[st];
            if (ch == '-' || ch == '.') continue;
            const Chord& chord = chords[size_t(b * 16 + st)];
            int key = Nearest(chord.root, c.piece.tonic);
            if (ch == 'o') key += 12;
            if (ch == 'f') key += 7;
            if (ch == 'a') key = ScaleStep(c, Nearest(following.root, c.piece.tonic), -1);
            int len = Length(fig, st);
            while (st + len < 16 && chords[size_t(b * 16 + st + len)].root == chord.root && fig[st + len] == '-') ++len;
            const int vel = (st % 4 == 0 ? 104 : 90);
            c.bass.Note(start + (b * 16 + st) * kStep, kBass, key, vel, len * kStep - kStep / 4);
        }
    }
}

// A close voicing of the chord near `centre`, in the inversion nearest to it.
std::vector<int> Voicing(const Chord& chord, int centre) {
    std::vector<int> best;
    double bestDist = 1e9;
    const int n = int(chord.intervals.size());
    for (int inv = 0; inv < n; ++inv) {
        std::vector<int> v;
        int key = Nearest((chord.root + chord.intervals[size_t(inv)]) % 12, centre - 5);
        v.push_back(key);
        for (int k = 1; k < n; ++k) {
            int pc = (chord.root + chord.intervals[size_t((inv + k) % n)]) % 12;
            int next = v.back() + 1;
            while ((next % 12 + 12) % 12 != pc) ++next;
            v.push_back(next);
        }
        double mean = 0;
        for (int x : v) mean += x;
        mean /= n;
        if (std::fabs(mean - centre) < bestDist) bestDist = std::fabs(mean - centre), best = v;
    }
    return best;
}

void Harmony(Context& c, const Section& s, const std::vector<Chord>& chords, int64_t start) {
    const std::string style = s.harmony;
    const char* rhythm = HarmonyRhythms().at(style);
    for (int b = 0; b < s.bars; ++b) {
        for (int st = 0; st < 16; ++st) {
            const Chord& chord = chords[size_t(b * 16 + st)];
            const bool change = st > 0 && chords[size_t(b * 16 + st - 1)].root != chord.root;
            if (rhythm[st] != 'x' && !(style == "pad" && change)) continue;
            int len = style == "pad" ? 1 : Length(rhythm, st);
            if (style == "pad")
                while (st + len < 16 && chords[size_t(b * 16 + st + len)].root == chord.root) ++len;
            std::vector<int> keys;
            if (style == "power") {
                const int root = Nearest(chord.root, c.piece.tonic + 12);
                keys = {root, root + 7, root + 12};
            } else {
                keys = Voicing(chord, 66);
            }
            const int vel = style == "pad" ? 72 : (st % 4 == 0 ? 92 : 80);
            const int64_t dur = style == "pad" ? len * kStep - 10 : len * kStep - kStep / 3;
            for (int k : keys) c.harmony.Note(start + (b * 16 + st) * kStep, kHarmony, k, vel, dur);
        }
    }
}

void Arpeggio(Context& c, const Section& s, const std::vector<Chord>& chords, int64_t start) {
    static const int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};  // up and back down the chord
    for (int b = 0; b < s.bars; ++b)
        for (int st = 0; st < 16; ++st) {
            const Chord& chord = chords[size_t(b * 16 + st)];
            std::vector<int> tones = Voicing(chord, 70);
            const int n = int(tones.size());
            const int idx = kOrder[st % 8];
            const int key = tones[size_t(idx % n)] + 12 * (idx / n);
            c.arp.Note(start + (b * 16 + st) * kStep, kArp, key, st % 4 == 0 ? 78 : 62, kStep - 20);
        }
}

// The lead: a two-bar motif answered in four-bar phrases. The line keeps a
// direction, rising toward the phrase's high point and falling back, turning
// when it overshoots; beats land on chord tones, the steps between walk the
// scale; each phrase closes on a long note: the third or fifth mid-section, the
// tonic (or the root of a turnaround chord) at the section's end. The same
// melody number replays the same tune.
void Lead(Context& c, const Section& s, const std::vector<Chord>& chords, int64_t start) {
    if (s.melody == 0) return;
    Rng rng(c.piece.seed * 131u + unsigned(s.melody) * 7919u);
    const int nMotifs = int(sizeof kMotifs / sizeof kMotifs[0]);
    const char* motif[2] = {kMotifs[rng.Below(nMotifs)], kMotifs[rng.Below(nMotifs)]};
    const char* cadence = kCadences[rng.Below(int(sizeof kCadences / sizeof kCadences[0]))];
    const int centre = Nearest(c.piece.tonic % 12, 69) + (rng.Below(2) ? 2 : 0);
    int key = Nearest(chords[0].root, centre);
    int dir = 1, goal = centre + 7;
    for (int b = 0; b < s.bars; ++b) {
        const int phraseBar = b % 4;
        const bool sectionEnd = b == s.bars - 1;
        const char* rhythm = phraseBar == 3 || sectionEnd ? cadence : motif[phraseBar % 2];
        int lastStart = 0;
        for (int st = 0; st < 16; ++st)
            if (rhythm[st] == 'x') lastStart = st;
        for (int st = 0; st < 16; ++st) {
            if (rhythm[st] != 'x') continue;
            const Chord& chord = chords[size_t(b * 16 + st)];
            const int len = Length(rhythm, st);
            // The line runs up to a high point and down to a low one, each
            // chosen afresh when the last is reached; every phrase starts rising.
            if (phraseBar == 0 && st == 0) dir = 1, goal = centre + 5 + rng.Below(5);
            if (dir > 0 && key >= goal) dir = -1, goal = centre - 2 - rng.Below(4);
            else if (dir < 0 && key <= goal) dir = 1, goal = centre + 4 + rng.Below(6);
            if (rhythm == cadence && st == lastStart) {
                // A section ends at home on the tonic when its chord holds it;
                // otherwise (a turnaround on the dominant) on the chord's root.
                const int third = (chord.root + chord.intervals[size_t(1 + rng.Below(2)) % chord.intervals.size()]) % 12;
                const int pc = !sectionEnd ? third : InChord(chord, c.piece.tonic) ? c.piece.tonic % 12 : chord.root;
                key = Nearest(pc, key);
            } else if (st % 4 == 0) {
                // The chord tone one or two steps on in the line's direction.
                const int aim = key + dir * (1 + rng.Below(3));
                int best = key, bestScore = 1 << 30;
                for (int k = key - 7; k <= key + 7; ++k) {
                    if (!InChord(chord, k)) continue;
                    const int score = std::abs(k - aim);
                    if (score < bestScore) bestScore = score, best = k;
                }
                key = best;
            } else {
                const int roll = rng.Below(10);
                if (roll < 7) key = ScaleStep(c, key, dir);
                else if (roll < 9) key = ScaleStep(c, ScaleStep(c, key, dir), dir);
                // else the note repeats: a little rhythmic push
            }
            const int vel = (st % 4 == 0 ? 104 : 92) + rng.Below(9) - 4;
            const int64_t dur = len * kStep - (len > 1 ? 30 : 20);
            c.lead.Note(start + (b * 16 + st) * kStep, kLead, key, vel, dur);
        }
    }
}

void ChannelSetup(MidiTrack& t, int channel, int program, int volume, int pan, int reverb, int chorus, const char* name,
                  double level) {
    t.Name(name);
    t.Control(0, channel, 121, 0);  // reset controllers: the loop restarts cleanly
    if (program >= 0) t.Program(0, channel, program);
    t.Control(0, channel, 7, int(std::lround(volume * level)));
    t.Control(0, channel, 10, pan);
    t.Control(0, channel, 91, reverb);
    t.Control(0, channel, 93, chorus);
}

}  // namespace

bool WriteMusic(const std::string& dir) {
    bool ok = true;
    for (const Piece& piece : MusicPieces()) {
        Context c(piece);
        MidiTrack conductor;
        conductor.Name(piece.title);
        conductor.Tempo(0, piece.bpm);
        conductor.TimeSignature(0, 4, 2);
        const Instruments& in = piece.instruments;
        // The synth leads (GM 81-88) sound far louder than the acoustic ones at
        // the same volume; they are set back so every piece plays at one level.
        auto synthLead = [](int program) { return program >= 80 && program <= 87; };
        ChannelSetup(c.lead, kLead, in.lead, synthLead(in.lead) ? 64 : 96, 64, 45, 10, "Lead", piece.level);
        ChannelSetup(c.harmony, kHarmony, in.harmony, 76, 46, 60, 40, "Harmony", piece.level);
        ChannelSetup(c.bass, kBass, in.bass, 106, 64, 15, 0, "Bass", piece.level);
        ChannelSetup(c.arp, kArp, in.arpeggio, synthLead(in.arpeggio) ? 44 : 70, 86, 50, 20, "Arpeggio", piece.level);
        ChannelSetup(c.drums, kDrumChannel, 0, 108, 64, 30, 0, "Drums", piece.level);
        std::vector<std::vector<Chord>> sectionChords;
        for (const Section& s : piece.sections) sectionChords.push_back(SectionChords(s));
        int64_t at = 0;
        for (size_t i = 0; i < piece.sections.size(); ++i) {
            const Section& s = piece.sections[i];
            const std::vector<Chord>& ch = sectionChords[i];
            // After the last section the piece starts again from the first.
            const Chord& next = sectionChords[(i + 1) % sectionChords.size()][0];
            Drums(c, s, at, i + 1 == piece.sections.size());
            Bass(c, s, ch, next, at);
            Harmony(c, s, ch, at);
            if (s.arpeggio) Arpeggio(c, s, ch, at);
            Lead(c, s, ch, at);
            at += s.bars * kBar;
        }
        std::vector<MidiTrack> tracks = {conductor, c.lead, c.harmony, c.bass, c.arp, c.drums};
        for (MidiTrack& t : tracks) t.End(at);
        ok &= WriteMidiFile(dir + "/" + piece.file, tracks);
    }
    return ok;
}

}  // namespace assets
