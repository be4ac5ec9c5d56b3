// music.h - background music through an MCI-style command-string device: MIDI
// (played by FluidSynth into our mixer), and the CD, movie and MOD paths, which
// have no device here and report their failures.
#pragma once

// PlayMovie sets movieOnScreen (display/present.h) until StopMovie.
int PlayMidi(const char* name, int loop);
int StopMidi();
int PauseMidi();
int ResumeMidi();
int IsMidiPlaying();
void PauseMusic();
void ResumeMusic();
void StopMusic();
void OnMusicNotify();
int PlayCdTrack(int track, int loop);
int StopCd();
int PlayMovie(const char* name);
int StopMovie();
int PlayMod(const char* name, int loop);
int StopMod();
