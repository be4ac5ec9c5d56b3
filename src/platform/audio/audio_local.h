// audio_local.h - what the files of platform/audio share: the mixer's render
// entry used by the outputs, and the music device's hooks into the mixer.
#pragma once
#include <cstdint>

namespace plat::audio::detail {

// Largest block the mixer renders at once; outputs split bigger requests.
constexpr int kMaxBlock = 1024;

// Renders frames (interleaved 16-bit stereo) of everything playing: the sound
// buffers, then the music. No allocation, no file I/O; takes the mixer's lock
// only while it mixes the buffers.
void RenderMix(int16_t* out, int frames);

// Frees the buffers still fading out after their destruction; only while no
// output is mixing.
void DropDyingBuffers();

// Marks every live buffer lost (the output they played on went away).
void MarkAllBuffersLost();

// Run by every buffer call before it takes the mixer's lock: headless, mixes the
// virtual time that has passed; with a device, reopens one that has gone away.
void BeforeControl();

// The music device (mci_device.cpp).
// Starts it: with a SoundFont path (empty = none), loaded on a background thread
// or, when synchronous, before returning. realTimeNotify: a thread of its own
// posts the end notifications (real outputs); otherwise FlushMusicNotifications
// does, on the thread that mixed (headless).
void StartMusicDevice(const char* soundFontPath, bool synchronous, bool realTimeNotify);
void StopMusicDevice();
// Adds frames of music into a float stereo block (the audio thread), scaled by gain.
void RenderMusic(float* stereo, int frames, float gain = 1.0f);
// Posts the notifications that rendering has raised; headless pump only.
void FlushMusicNotifications();
void WaitMusicDeviceReady();
bool MusicDeviceHasSoundFont();

}  // namespace plat::audio::detail
