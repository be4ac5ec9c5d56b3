// music.h - background music through an MCI-style command-string device: MIDI
// (played by FluidSynth into our mixer), and the CD, movie and MOD paths, which
// have no device here and report their failures.
#pragma once
#include <atomic>

// 1 from PlayMovie until StopMovie: a movie draws on the window itself, and the
// frame loop's own presentation stands aside. Written by the game thread, read
// by the main thread's frame loop.
extern std::atomic<int> movieOnScreen;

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
