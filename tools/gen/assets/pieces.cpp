// pieces.cpp - the music of the game, one description per piece: tempo, key,
// instruments (General MIDI, 0-based) and the sections in playing order. The
// last section turns back toward the first chord, because the race loops it.
#include "data_files.h"
#include "music.h"

namespace assets {
namespace {

// General MIDI programs used here (0-based).
enum Gm {
    // Being a plain enum, these names convert to int by themselves when braces fill an
    // Instruments; an enum class would not compile there. The values are one less than the numbers
    // printed in General MIDI tables, so alto sax, 66 in the tables, is 65 here.
    kPiano = 0, kElectricPiano = 4, kVibraphone = 11, kOverdrivenGuitar = 29, kDistortionGuitar = 30,
    // In the table below the bass programs appear solely as the third instrument, since
    // Instruments is filled in the order lead, harmony, bass, arpeggio.
    kFingerBass = 33, kPickBass = 34, kSlapBass = 36, kSynthBass1 = 38, kSynthBass2 = 39,
    // Each value is written out, so the order of the names carries no meaning: kHarp, 46, can
    // stand after kStrings, 48.
    kStrings = 48, kHarp = 46, kSynthBrass = 62, kAltoSax = 65, kFlute = 73, kSquareLead = 80,
    // The square and saw leads double as arpeggio voices: Neon Highway has the saw on lead and the
    // square on arpeggio, while Turbo Canyon gives the saw the arpeggio.
    kSawLead = 81, kWarmPad = 89, kPolySynth = 90,
};

}  // namespace

// The table keeps some rules a new piece should follow. The first chord stands on the tonic (40 is
// E2, for Em), and the last chord's root lies a fifth above it (B7), which pulls the loop back to
// the start. First and last sections have melody 0, so no lead crosses the join. Sections sharing
// a tune number within a piece also share chords and length, so a returning tune meets the same
// harmony. Bar counts are multiples of the chord count: 8 bars of "Dm7 G7" play the pair four
// times.
const std::vector<Piece>& MusicPieces() {
    // Piece: file, title, tempo, tonic, mode, instruments, seed, sections, level.
    // Section: bars, chords (one per bar, cycled), drums, bass, harmony, arpeggio, melody.
    static const std::vector<Piece> pieces = {
        {kMusicPieces[0], "Velgrane Attract", 140, 40, Mode::Minor, {kSawLead, kPolySynth, kSynthBass1, kSquareLead}, 612,
         {{4, "Em C G D", "half", "long", "pad", true, 0},
          {8, "Em C G D", "rock", "eighths", "pad", false, 1},
          {8, "Am C Em D", "rock", "octave", "stabs", true, 2},
          {8, "Em C G D", "drive", "eighths", "pad", true, 1},
          {8, "C D Bm Em", "half", "long", "pad", true, 3},
          {8, "Am C Em D", "drive", "octave", "stabs", true, 2},
          {4, "C D Am B7", "rock", "eighths", "stabs", false, 0}}, 0.85},
        {kMusicPieces[1], "Neon Highway", 124, 45, Mode::Minor, {kSawLead, kWarmPad, kSynthBass2, kSquareLead}, 1124,
         {{4, "Am F C G", "hats", "pulse", "pad", true, 0},
          {8, "Am F C G", "four", "octave", "pad", true, 1},
          {8, "F G Em Am", "four", "octave", "offbeat", true, 2},
          {8, "Am F C G", "four", "octave", "pad", true, 1},
          {4, "Dm Em F G", "half", "long", "pad", true, 0},
          {8, "F G Em Am", "four", "octave", "offbeat", true, 2},
          {4, "F G Esus4 E", "four", "pulse", "pad", true, 0}}, 0.82},
        {kMusicPieces[2], "Sky Circuit", 150, 38, Mode::Major, {kSquareLead, kSynthBrass, kSynthBass1, kVibraphone}, 2150,
         {{4, "D A Bm G", "hats", "octave", "none", true, 0},
          {8, "D A Bm G", "drive", "octave", "stabs", false, 1},
          {8, "G A F#m Bm", "drive", "drive", "stabs", true, 2},
          {8, "Em F#m G A", "half", "long", "pad", true, 3},
          {8, "D A Bm G", "drive", "octave", "stabs", true, 1},
          {8, "G A F#m Bm", "drive", "drive", "stabs", true, 2},
          {4, "G A G A7", "drive", "octave", "stabs", true, 0}}, 0.85},
        {kMusicPieces[3], "Midnight Hover", 98, 38, Mode::Dorian, {kAltoSax, kElectricPiano, kSlapBass, kVibraphone}, 398,
         {{4, "Dm7 G7", "hats", "funk", "stabs", false, 0},
          {8, "Dm7 G7", "funk", "funk", "stabs", false, 1},
          {8, "Fmaj7 G7 Em7 Am7", "funk", "synco", "pad", true, 2},
          {8, "Dm7 G7", "funk", "funk", "stabs", false, 1},
          {8, "Cmaj7 Fmaj7 Em7 A7", "half", "long", "pad", true, 3},
          {8, "Fmaj7 G7 Em7 Am7", "funk", "synco", "stabs", true, 2},
          {4, "Dm7 G7 Em7 A7", "funk", "funk", "stabs", false, 0}}, 1.1},
        {kMusicPieces[4], "Turbo Canyon", 165, 40, Mode::Minor, {kOverdrivenGuitar, kDistortionGuitar, kPickBass, kSawLead}, 4165,
         {{4, "E5 E5 G5 A5", "none", "long", "power", false, 0},
          {8, "Em C G D", "break", "drive", "power", false, 1},
          {8, "Am Em C D", "rock", "drive", "power", false, 2},
          {8, "Em C G D", "break", "drive", "power", false, 1},
          {8, "C D Bm Em", "half", "eighths", "power", true, 3},
          {8, "Em C G D", "break", "drive", "power", false, 1},
          {8, "Am Em C D", "rock", "drive", "power", false, 2},
          {4, "C D B5 B5", "rock", "drive", "power", false, 0}}, 1.05},
        {kMusicPieces[5], "Cloud Drift", 112, 41, Mode::Major, {kFlute, kPiano, kFingerBass, kHarp}, 5112,
         {{4, "F C Dm Bb", "hats", "long", "pad", true, 0},
          {8, "F C Dm Bb", "rock", "synco", "offbeat", false, 1},
          {8, "Gm Bb F C", "rock", "synco", "pad", true, 2},
          {8, "F C Dm Bb", "rock", "synco", "offbeat", true, 1},
          {8, "Dm Bb F C", "half", "long", "pad", true, 3},
          {8, "Gm Bb F C", "rock", "synco", "offbeat", true, 2},
          {4, "Bb C Gm C", "rock", "eighths", "pad", true, 0}}, 1.12},
        {kMusicPieces[6], "Final Lap", 176, 36, Mode::Minor, {kSawLead, kStrings, kSynthBass1, kSquareLead}, 6176,
         {{4, "Cm Bb Ab G", "hats", "eighths", "pad", true, 0},
          {8, "Cm Bb Ab G", "drive", "eighths", "stabs", false, 1},
          {8, "Fm Cm Ab G", "drive", "octave", "pad", true, 2},
          {8, "Cm Bb Ab G", "break", "eighths", "stabs", true, 1},
          {8, "Ab Bb Gm Cm", "half", "long", "pad", true, 3},
          {8, "Fm Cm Ab G", "drive", "octave", "stabs", true, 2},
          {8, "Cm Bb Ab G", "drive", "eighths", "stabs", true, 1},
          {4, "Ab Bb G G7", "drive", "drive", "stabs", true, 0}}, 0.85},
    };
    // The static table is built on the first call and lives until the program ends, so callers may
    // keep the reference or pointers into it. Later calls return the same vector.
    return pieces;
}

}  // namespace assets
