// sound_table.h - the 32 sound slots: PCM WAVE sounds loaded from files (or the
// program's resources) and played, looped and modulated by slot number, mixed by
// our own mixer onto one audio device (platform/audio).
#pragma once
#include <cstdint>

class SoundTable {
public:
    int Create();
    void Destroy();
};

extern SoundTable soundTable;

int LoadWave(uint16_t slot, const char* name);
int PlayWave(uint16_t slot, int loop);
int StopWave(uint16_t slot);
int SetWaveVolume(uint16_t slot, int volume);   // 0..100
int SetWavePan(uint16_t slot, int pan);         // -100..100
int SetWaveFrequency(uint16_t slot, uint32_t hertz);
int ShiftWaveFrequency(uint16_t slot, int32_t delta);

// The library's scales converted to hundredths of a decibel / hertz.
int32_t VolumeToCentibels(int volume);
int32_t PanToCentibels(int pan);
uint32_t ClampFrequency(uint32_t hertz);
