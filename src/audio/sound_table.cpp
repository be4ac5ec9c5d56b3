// sound_table.cpp - the 32 sound slots on our mixer: loading from files or the
// program's resources, play / stop / loop, the library's volume, pan and
// frequency scales, and the reload of a slot whose buffer was lost.
#include "audio/sound_table.h"

#include <cstdio>
#include <cstring>

#include "audio/wave_loader.h"
#include "base/diagnostics.h"
#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/window.h"

namespace pa = plat::audio;

// Holds one buffer and one name per slot on a single output device. Create has to open that device
// before a load can make a buffer. Load empties the slot, keeps the name and passes the decoded
// samples from a resource or a file to CreateAndFill; Play uses the kept name to reload a lost
// buffer. The wave calls at the end convert the library's scales to mixer units and forward to
// soundTable without checking it, so it must be set first. Slot operations answer 1 or 0, and an
// empty or out-of-range slot gives 0.
SoundTable* soundTable = nullptr;

namespace {

// (magnitude)², 0 for 0. The exact square: a pow/log10 round trip truncates to
// one less for many magnitudes (30² would come out as 899).
int32_t Square(int magnitude) { return int32_t(magnitude) * int32_t(magnitude); }

}  // namespace

int32_t VolumeToCentibels(int volume) {
    if (volume > 100) return 0;
    if (volume < 0) return pa::kVolumeMin;
    // The attenuation is the square of the distance from full volume: 100 gives 0, 70 gives -900
    // and 0 gives -10000.
    return -Square(100 - volume);
}

// The sign is put back after squaring, so both sides mirror each other: 50 gives 2500 and -50
// gives -2500.
int32_t PanToCentibels(int pan) {
    if (pan > 100) return pa::kPanRight;
    if (pan < -100) return pa::kPanLeft;
    if (pan > 0) return Square(pan);
    if (pan < 0) return -Square(-pan);
    return 0;
}

uint32_t ClampFrequency(uint32_t hertz) {
    // Zero is let through before the minimum is applied; otherwise it would be raised like any
    // other low value.
    if (hertz == 0) return 0;
    if (hertz < pa::kFrequencyMin) return pa::kFrequencyMin;
    if (hertz > pa::kFrequencyMax) return pa::kFrequencyMax;
    return hertz;
}

uint32_t ClampShiftedFrequency(int64_t hertz) {
    if (hertz == 0) return 0;
    if (hertz < int64_t(pa::kFrequencyMin)) return pa::kFrequencyMin;
    if (hertz > int64_t(pa::kFrequencyMax)) return pa::kFrequencyMax;
    return uint32_t(hertz);
}

int SoundTable::Create() {
    if (created) return 1;
    if (pa::OpenOutput() == pa::OutputKind::Closed) {
        ShowError("%s", plat::Tr("error", "DirectSoundの構築に失敗しました。"));
        return 0;
    }
    // The sound belongs to the main window, which receives the music's end
    // notifications; without one there is nothing to bind it to.
    if (!plat::MainWindowExists()) {
        // created is still false here, so Destroy would not close the output; it has to be closed
        // on this path.
        pa::CloseOutput();
        ShowError("%s", plat::Tr("error", "DirectSoundの協調レベル設定が拒否されました。"));
        return 0;
    }
    created = true;
    return 1;
}

void SoundTable::Destroy() {
    // Buffers go before the output they were made on. Release tolerates empty slots, so a second
    // Destroy does nothing more.
    for (uint16_t i = 0; i < kSlots; ++i) Release(i);
    if (created) pa::CloseOutput();
    created = false;
}

// The pointer leads into the table itself, so its text changes with the next load or release of
// the slot.
const char* SoundTable::SlotName(uint16_t slot) const { return slot < kSlots ? names[slot] : ""; }

// Out-of-range slots look like empty ones, so the callers need only a single null check.
pa::SoundBuffer* SoundTable::Buffer(uint16_t slot) const { return slot < kSlots ? buffers[slot] : nullptr; }

// Does not check the slot number; Destroy and Load keep it in range. The name is cleared even
// without a buffer, because a failed load leaves its name behind.
void SoundTable::Release(uint16_t slot) {
    names[slot][0] = '\0';
    if (buffers[slot] != nullptr) {
        pa::StopSound(buffers[slot]);
        pa::DestroySoundBuffer(buffers[slot]);
        buffers[slot] = nullptr;
    }
}

int SoundTable::CreateAndFill(uint16_t slot, const WaveFormat& format, const uint8_t* data, uint32_t size) {
    if (!created) return 0;  // no device object to make buffers on
    pa::PcmFormat pcm;
    pcm.channels = format.channels;
    pcm.bitsPerSample = format.bitsPerSample;
    pcm.sampleRate = format.samplesPerSec;
    pcm.blockAlign = format.blockAlign;
    // Overwrites the pointer without freeing an earlier buffer, which relies on Load having called
    // Release first.
    buffers[slot] = pa::CreateSoundBuffer(pcm, data, size);
    return buffers[slot] != nullptr ? 1 : 0;
}

int SoundTable::LoadFromResource(uint16_t slot, const char* name) {
    const plat::Resource r = plat::FindResource(name);
    if (r.data == nullptr) {
        DebugLog("WAVE[%s]のオープンに失敗しました。\n", name);
        return 0;
    }
    WaveSound sound;
    switch (ReadWaveImage(static_cast<const uint8_t*>(r.data), r.size, sound)) {
    case WaveLoad::Ok:
        return CreateAndFill(slot, sound.format, sound.data.data(), uint32_t(sound.data.size()));
    case WaveLoad::NotPcm:
        DebugLog("WAVE[%s]はPCMフォーマットではありません。\n", name);
        return 0;
    // A malformed image ends here without a log line; the slot stays empty.
    default:
        return 0;
    }
}

int SoundTable::LoadFromFile(uint16_t slot, const char* name) {
    WaveSound sound;
    switch (ReadWaveFile(name, sound)) {
    case WaveLoad::Ok:
        return CreateAndFill(slot, sound.format, sound.data.data(), uint32_t(sound.data.size()));
    case WaveLoad::NotFound:
        DebugLog("WAVE[%s]のオープンに失敗しました。\n", name);
        return 0;
    case WaveLoad::NotPcm:
        DebugLog("WAVE[%s]はPCMフォーマットではありません。\n", name);
        return 0;
    default:
        return 0;
    }
}

int SoundTable::Load(uint16_t slot, const char* name) {
    if (slot >= kSlots || name == nullptr) return 0;
    // The old sound is gone even if the new one fails to load. This also wipes the stored name, so
    // the argument must not point into names[slot].
    Release(slot);
    std::snprintf(names[slot], kNameSize, "%s", name);
    // A dot anywhere in the name selects the file reader: "engine" is looked up as a resource,
    // "engine.wav" is opened as a file.
    if (std::strchr(name, '.') == nullptr) return LoadFromResource(slot, name);
    return LoadFromFile(slot, name);
}

void SoundTable::Reload(uint16_t slot) {
    // Load clears names[slot] before it reads its argument, so the name has to be copied out
    // first.
    char copy[kNameSize];
    std::snprintf(copy, sizeof copy, "%s", names[slot]);
    if (Load(slot, copy)) DebugLog("WAVE[%s]をリロードしました\n", copy);
    else DebugLog("WAVE[%s]のリロードに失敗しました\n", copy);
}

int SoundTable::Play(uint16_t slot, int loop) {
    pa::SoundBuffer* b = Buffer(slot);
    if (b == nullptr) return 0;
    pa::StopSound(b);
    // Only a loop value of exactly 1 repeats the sound; any other value plays it once.
    switch (pa::PlaySound(b, loop == 1, 0)) {
    case pa::Result::Ok:
        return 1;
    case pa::Result::Lost:
        // The sound comes back for the next play, not this one.
        pa::RestoreSoundBuffer(b);
        // Load destroys the buffer behind b, so b must not be used after this call.
        Reload(slot);
        return 1;
    default:
        return 0;
    }
}

int SoundTable::Stop(uint16_t slot) {
    pa::SoundBuffer* b = Buffer(slot);
    return b != nullptr && pa::StopSound(b) == pa::Result::Ok ? 1 : 0;
}

int SoundTable::SetVolume(uint16_t slot, int32_t centibels) {
    pa::SoundBuffer* b = Buffer(slot);
    return b != nullptr && pa::SetSoundVolume(b, centibels) == pa::Result::Ok ? 1 : 0;
}

int SoundTable::SetPan(uint16_t slot, int32_t centibels) {
    pa::SoundBuffer* b = Buffer(slot);
    return b != nullptr && pa::SetSoundPan(b, centibels) == pa::Result::Ok ? 1 : 0;
}

int SoundTable::SetFrequency(uint16_t slot, uint32_t hertz) {
    pa::SoundBuffer* b = Buffer(slot);
    return b != nullptr && pa::SetSoundFrequency(b, hertz) == pa::Result::Ok ? 1 : 0;
}

int SoundTable::ShiftFrequency(uint16_t slot, int32_t delta) {
    pa::SoundBuffer* b = Buffer(slot);
    if (b == nullptr) return 0;
    // The sum is made in signed 64 bits so that a large downward shift cannot wrap: 22050 with
    // -30000 gives -7950, which is then clamped up to the minimum.
    const int64_t shifted = int64_t(pa::SoundFrequency(b)) + delta;
    return pa::SetSoundFrequency(b, ClampShiftedFrequency(shifted)) == pa::Result::Ok ? 1 : 0;
}

int LoadWave(uint16_t slot, const char* name) { return soundTable->Load(slot, name); }
int PlayWave(uint16_t slot, int loop) { return soundTable->Play(slot, loop); }
int StopWave(uint16_t slot) { return soundTable->Stop(slot); }
int SetWaveVolume(uint16_t slot, int volume) { return soundTable->SetVolume(slot, VolumeToCentibels(volume)); }
int SetWavePan(uint16_t slot, int pan) { return soundTable->SetPan(slot, PanToCentibels(pan)); }
// The clamping happens here, since SoundTable::SetFrequency hands its value to the mixer
// unchanged.
int SetWaveFrequency(uint16_t slot, uint32_t hertz) { return soundTable->SetFrequency(slot, ClampFrequency(hertz)); }
int ShiftWaveFrequency(uint16_t slot, int32_t delta) { return soundTable->ShiftFrequency(slot, delta); }
