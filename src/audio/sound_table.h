// sound_table.h - the 32 sound slots: PCM WAVE sounds loaded from files (or the
// program's resources) and played, looped and modulated by slot number, mixed by
// our own mixer onto one audio device (platform/audio).
#pragma once
#include <cstdint>

namespace plat::audio {
class SoundBuffer;
}
struct WaveFormat;

class SoundTable {
public:
    static constexpr int kSlots = 32;
    static constexpr int kNameSize = 260;

    int Create();
    void Destroy();

    // Whether Create has succeeded (and Destroy not yet run).
    bool IsCreated() const { return created; }
    const char* SlotName(uint16_t slot) const;

    // The slot operations, called by the wave calls below.
    int Load(uint16_t slot, const char* name);
    int Play(uint16_t slot, int loop);
    int Stop(uint16_t slot);
    int SetVolume(uint16_t slot, int32_t centibels);
    int SetPan(uint16_t slot, int32_t centibels);
    int SetFrequency(uint16_t slot, uint32_t hertz);
    int ShiftFrequency(uint16_t slot, int32_t delta);

private:
    void Release(uint16_t slot);
    int LoadFromResource(uint16_t slot, const char* name);
    int LoadFromFile(uint16_t slot, const char* name);
    int CreateAndFill(uint16_t slot, const WaveFormat& format, const uint8_t* data, uint32_t size);
    void Reload(uint16_t slot);
    plat::audio::SoundBuffer* Buffer(uint16_t slot) const;

    // Created and destroyed by the main thread, before the game thread starts and
    // after it has ended; the slots are the game thread's in between (the mixer
    // thread sees the buffers only through the platform's own locks).
    bool created = false;
    plat::audio::SoundBuffer* buffers[kSlots] = {};
    char names[kSlots][kNameSize] = {};
};

// The running engine's sound table (app/engine.h): set when the engine is built,
// at start-up before the game thread starts.
extern SoundTable* soundTable;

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
// The shift's signed clamping: 0 stays 0, else 100 .. 100000.
uint32_t ClampShiftedFrequency(int64_t hertz);
