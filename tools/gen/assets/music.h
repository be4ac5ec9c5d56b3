// music.h - the game's music as descriptions: each piece is a tempo, a key,
// four General MIDI instruments and a list of sections (chords, drum groove,
// bass figure, accompaniment, whether the lead plays). The composer turns a
// description into a Standard MIDI File that loops on its last bar line.
#pragma once
#include <string>
#include <vector>

namespace assets {

enum class Mode { Major, Minor, Dorian };

// One section: `chords` holds one token per bar ("Am", "F", "G7", "Csus4",
// "E5"; "Dm7,G7" splits a bar in halves), cycled over the section's bars.
// Styles are names from the composer's pattern tables.
struct Section {
    int bars;
    const char* chords;
    const char* drums;    // "rock", "four", "drive", "half", "funk", "shuffle", "hats", "none"
    const char* bass;     // "eighths", "octave", "drive", "synco", "funk", "long", "pulse"
    const char* harmony;  // "pad", "stabs", "power", "offbeat", "none"
    bool arpeggio;
    int melody;           // 0: no lead; 1, 2, ...: which tune the lead plays (same number, same tune)
};

struct Instruments {
    int lead, harmony, bass, arpeggio;  // General MIDI program numbers, 0-based
};

struct Piece {
    const char* file;     // in the midi folder; the music screen shows this name
    const char* title;
    double bpm;
    int tonic;            // MIDI key of the tonic in the bass octave, e.g. 45 = A2
    Mode mode;
    Instruments instruments;
    unsigned seed;        // picks the tunes' rhythms and turns
    std::vector<Section> sections;
    double level = 1.0;   // scales the channel volumes, to even out the pieces
};

const std::vector<Piece>& MusicPieces();

// Writes every piece into `dir`; false on a write error.
bool WriteMusic(const std::string& dir);

}  // namespace assets
