// audio.h - sound buffers on our own mixer, and the one output it feeds: an SDL2
// audio device (stereo, 48 kHz), a silent clock-driven stand-in when the machine
// has no sound, or, headless, memory advanced by the virtual clock.
//
// A buffer keeps its PCM in its own format (8- or 16-bit, mono or stereo, any
// rate) and is resampled at mixing time. Volume and pan are in hundredths of a
// decibel; pan attenuates the opposite channel. Controls ramp over a few
// milliseconds so that no change clicks. Calls take a short lock and never wait
// for the audio thread to do work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::audio {

constexpr int kOutputRate = 48000;  // frames per second of the mix, stereo
constexpr int32_t kVolumeMin = -10000, kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000, kPanRight = 10000;
constexpr uint32_t kFrequencyMin = 100, kFrequencyMax = 100000;

struct PcmFormat {
    uint16_t channels = 0;       // 1 or 2
    uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
    uint32_t sampleRate = 0;     // 100 .. 100000
    uint16_t blockAlign = 0;     // channels * bits / 8
};

enum class OutputKind { Closed, Device, Silent, Memory };

// Opens the output once (later calls return what is open): headless, memory;
// otherwise the default SDL audio device, or, when there is none, a silent
// output that still advances with the real clock (logged once).
OutputKind OpenOutput();
// Stops the output and the music device; buffers stay valid.
void CloseOutput();
OutputKind CurrentOutput();

// Result of a buffer control, as the sound table needs to tell them apart.
enum class Result { Ok, Invalid, Lost };

class SoundBuffer;
// Copies the PCM data; nullptr for a format the mixer cannot play or no data.
SoundBuffer* CreateSoundBuffer(const PcmFormat& format, const void* data, size_t bytes);
void DestroySoundBuffer(SoundBuffer* buffer);
// Refills a buffer from the start (after Restore, or to change its sound).
Result FillSoundBuffer(SoundBuffer* buffer, const void* data, size_t bytes);
// Plays from a byte offset, once or looping; a playing buffer restarts there.
Result PlaySound(SoundBuffer* buffer, bool loop, uint32_t fromByte = 0);
Result StopSound(SoundBuffer* buffer);
Result SetSoundVolume(SoundBuffer* buffer, int32_t centibels);  // -10000 .. 0
Result SetSoundPan(SoundBuffer* buffer, int32_t centibels);     // -10000 .. 10000
// 0 = the sound's own rate, else 100 .. 100000 Hz.
Result SetSoundFrequency(SoundBuffer* buffer, uint32_t hertz);
// The playback frequency in effect (the sound's own rate after 0).
uint32_t SoundFrequency(const SoundBuffer* buffer);
int32_t SoundVolume(const SoundBuffer* buffer);
int32_t SoundPan(const SoundBuffer* buffer);
bool SoundPlaying(const SoundBuffer* buffer);
uint32_t SoundPosition(const SoundBuffer* buffer);  // in bytes of the sound's data
// A buffer is lost when its output went away (the device was unplugged and
// reopened): it keeps no sound until it is restored and filled again.
bool SoundLost(const SoundBuffer* buffer);
Result RestoreSoundBuffer(SoundBuffer* buffer);

// While the game's window is inactive every sound buffer is silent and stands
// still (its position does not advance); on activation each continues where it
// was. The music has its own pause.
void SetSoundsSilenced(bool silenced);

// The player's volumes, 0..100 (percent of the full level), over the sounds' and
// the music's own: effects scale every sound buffer, music the synthesizer.
// 100 and 100 (the default) leave the mix exactly as it is.
void SetMixVolumes(int musicPercent, int effectsPercent);

// The General MIDI SoundFont for the music device. Empty = none (music keeps its
// state and timing but is silent). Default: default-GM.sf2, then FluidR3_GM.sf2.
// Takes effect at the next OpenOutput.
void SetSoundFontPath(const std::string& path);
// Blocks until the SoundFont has been loaded (or has failed); for tools and tests.
void WaitMusicReady();
bool MusicHasSoundFont();

// Headless output (memory). Everything here is deterministic: audio advances
// only with the virtual clock (plat::NowMs) or explicit frames.
namespace headless {
// Mixes everything that the virtual clock has advanced since the last call.
// The headless frame loop calls it once per pass; the sound calls call it too.
void Advance();
// Mixes exactly this many frames now (tests).
void MixFrames(uint32_t frames);
// Keeps the mixed frames (interleaved left, right) from now on; Stop ends it.
void StartCapture();
void StopCapture();
std::vector<int16_t> Captured();
uint64_t CapturedFrames();
// Writes the captured frames (at most maxFrames) as a 16-bit stereo WAVE file;
// false on I/O errors.
bool WriteCaptureWav(const std::string& path, uint64_t maxFrames = UINT64_MAX);
// Marks every buffer lost, as an unplugged device would.
void LoseAllBuffers();
// Frames mixed since the output was opened.
uint64_t FramesMixed();
}  // namespace headless

}  // namespace plat::audio
