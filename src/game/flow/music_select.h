// music_select.h - the last question before a race: which MIDI file of the "midi"
// folder to play. The screen starts at a random file, shows one name and a
// countdown, and always yields a piece of music.
#pragma once
#include <string>

class MenuSounds;

// The music path, "midi\\" + the chosen name, after a confirm, a cancel (which
// chooses like a confirm) or 99 frames without one; empty when the program is
// closing. With no .mid file in the folder the attract demo's music is shown and
// returned.
std::string RunMusicSelect(MenuSounds& sounds);

// Where the random start falls for a rand() value among count names: always below
// count.
int MusicStartIndex(int randomValue, int count);
