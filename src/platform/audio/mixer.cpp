// mixer.cpp - our own mixer: sound buffers in their own PCM format, resampled by
// linear interpolation with a 32.32 fixed-point cursor, gain and pitch ramped so
// that no control change clicks. A stop or restart lets the old cursor fade out
// for a few milliseconds beside the new one.
//
// Threads: the game thread creates, fills and controls buffers under one short
// lock; the output (audio thread, silent thread or headless pump) takes the same
// lock while it mixes a block. Memory is allocated and freed only by the callers
// of the buffer functions, never while mixing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/audio/audio.h"
#include "platform/audio/audio_local.h"

namespace plat::audio {

namespace {

constexpr int kGainRampFrames = 240;   // 5 ms: volume, pan, start and stop
constexpr int kPitchGlideFrames = 2400; // 50 ms, one frame: the pitch follows the car's speed as a line
constexpr uint64_t kOne = uint64_t(1) << 32;

// One playback cursor over a buffer's frames.
struct Cursor {
    bool active = false;
    bool loop = false;
    uint64_t pos = 0;  // frames, 32.32
    uint64_t step = 0;
    uint64_t stepTarget = 0;
    int64_t stepDelta = 0;
    int stepRamp = 0;
    float gl = 0, gr = 0;    // gains now
    float tgl = 0, tgr = 0;  // gains aimed at
    float dgl = 0, dgr = 0;
    int gainRamp = 0;

    void AimGains(float l, float r, int frames) {
        tgl = l;
        tgr = r;
        gainRamp = frames;
        dgl = (l - gl) / float(frames);
        dgr = (r - gr) / float(frames);
    }
    void AimStep(uint64_t s, int frames) {
        stepTarget = s;
        if (frames <= 0) {
            step = s;
            stepRamp = 0;
            return;
        }
        stepRamp = frames;
        stepDelta = (int64_t(s) - int64_t(step)) / frames;
    }
};

float GainOf(int32_t centibels) {
    if (centibels <= kVolumeMin) return 0.0f;
    return float(std::pow(10.0, double(centibels) / 2000.0));
}

uint64_t StepFor(uint32_t hertz) { return (uint64_t(hertz) << 32) / uint64_t(kOutputRate); }

}  // namespace

class SoundBuffer {
public:
    PcmFormat format;
    std::vector<uint8_t> data;
    uint32_t frames = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;  // 0 = own rate
    bool lost = false;
    uint64_t serial = 0;     // creation order: the order buffers are summed in
    bool listed = false;     // in soundingBuffers
    // Cursors that fade out after a stop or restart; several, so that quick
    // restarts never cut one that is still loud.
    static constexpr int kTails = 4;
    Cursor main;
    Cursor tails[kTails];

    bool Fading() const {
        for (const Cursor& t : tails)
            if (t.gainRamp > 0) return true;
        return false;
    }

    uint32_t Rate() const { return frequency == 0 ? format.sampleRate : frequency; }
    float LeftGain() const { return GainOf(volume + std::min(0, -pan)); }
    float RightGain() const { return GainOf(volume + std::min(0, pan)); }
};

namespace {

std::mutex mixLock;
std::atomic<float> effectsGain{1.0f}, musicGain{1.0f};
std::vector<SoundBuffer*> liveBuffers;  // guarded by mixLock
// The live buffers that sound (playing, or a cursor still fading), in creation
// order as liveBuffers is, so that the sum comes out the same to the bit: a
// block touches only these, however many sounds are loaded.
std::vector<SoundBuffer*> soundingBuffers;
uint64_t nextSerial = 0;
// Destroyed while sounding: kept (and mixed) until their fade-out has ended,
// then freed by the next buffer call of the game thread.
std::vector<SoundBuffer*> dyingBuffers;
float mixBlock[2 * detail::kMaxBlock];
bool silenced = false;  // guarded by mixLock

template <int Bits, int Channels>
inline void Fetch(const uint8_t* d, uint32_t i, float& l, float& r) {
    if constexpr (Bits == 8) {
        if constexpr (Channels == 1) {
            l = r = (float(d[i]) - 128.0f) * (1.0f / 128.0f);
        } else {
            l = (float(d[2 * i]) - 128.0f) * (1.0f / 128.0f);
            r = (float(d[2 * i + 1]) - 128.0f) * (1.0f / 128.0f);
        }
    } else {
        auto s16 = [d](uint32_t k) {
            return float(int16_t(uint16_t(d[2 * k]) | uint16_t(d[2 * k + 1]) << 8)) * (1.0f / 32768.0f);
        };
        if constexpr (Channels == 1) {
            l = r = s16(i);
        } else {
            l = s16(2 * i);
            r = s16(2 * i + 1);
        }
    }
}

// Adds one cursor's output into out; clears the cursor when it runs out (end of
// a one-shot sound, or the end of a fade-out).
template <int Bits, int Channels>
void MixCursor(const SoundBuffer& b, Cursor& c, float* out, int n) {
    const uint8_t* d = b.data.data();
    const uint32_t frames = b.frames;
    const uint64_t end = uint64_t(frames) << 32;
    for (int k = 0; k < n; ++k) {
        const uint32_t i = uint32_t(c.pos >> 32);
        const float frac = float(c.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float l0, r0, l1, r1;
        Fetch<Bits, Channels>(d, i, l0, r0);
        uint32_t j = i + 1;
        if (j >= frames) j = c.loop ? 0 : i;
        Fetch<Bits, Channels>(d, j, l1, r1);
        out[2 * k] += (l0 + (l1 - l0) * frac) * c.gl;
        out[2 * k + 1] += (r0 + (r1 - r0) * frac) * c.gr;

        if (c.gainRamp > 0) {
            c.gl += c.dgl;
            c.gr += c.dgr;
            if (--c.gainRamp == 0) {
                c.gl = c.tgl;
                c.gr = c.tgr;
                if (c.tgl == 0.0f && c.tgr == 0.0f && !c.active) return;
            }
        }
        if (c.stepRamp > 0) {
            c.step = uint64_t(int64_t(c.step) + c.stepDelta);
            if (--c.stepRamp == 0) c.step = c.stepTarget;
        }
        c.pos += c.step;
        if (c.pos >= end) {
            if (!c.loop) {
                c.active = false;
                c.gainRamp = 0;
                c.gl = c.gr = 0.0f;
                return;
            }
            c.pos %= end;
        }
    }
}

template <int Bits, int Channels>
void MixBuffer(SoundBuffer& b, float* out, int n) {
    for (Cursor& t : b.tails) {
        if (t.gainRamp == 0) continue;
        t.active = false;  // a fading cursor ends when its ramp does
        MixCursor<Bits, Channels>(b, t, out, n);
    }
    if (b.main.active) MixCursor<Bits, Channels>(b, b.main, out, n);
}

void MixAny(SoundBuffer& b, float* out, int n) {
    if (b.lost || b.frames == 0) return;
    if (b.format.bitsPerSample == 8) {
        if (b.format.channels == 1) MixBuffer<8, 1>(b, out, n);
        else MixBuffer<8, 2>(b, out, n);
    } else {
        if (b.format.channels == 1) MixBuffer<16, 1>(b, out, n);
        else MixBuffer<16, 2>(b, out, n);
    }
}

bool ValidFormat(const PcmFormat& f) {
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.sampleRate < kFrequencyMin || f.sampleRate > kFrequencyMax) return false;
    return f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Moves a playing cursor to a free fading slot (or over the quietest), which
// fades it out.
void FadeOutMain(SoundBuffer& b) {
    if (!b.main.active) return;
    Cursor* slot = &b.tails[0];
    for (Cursor& t : b.tails) {
        if (t.gainRamp == 0) {
            slot = &t;
            break;
        }
        if (t.gl + t.gr < slot->gl + slot->gr) slot = &t;
    }
    *slot = b.main;
    slot->active = false;
    slot->AimGains(0.0f, 0.0f, kGainRampFrames);
    b.main.active = false;
}

void ApplyGains(SoundBuffer& b) {
    if (b.main.active) b.main.AimGains(b.LeftGain(), b.RightGain(), kGainRampFrames);
}

// mixLock held for both.
void ListSounding(SoundBuffer& b) {
    if (b.listed) return;
    b.listed = true;
    auto at = std::upper_bound(soundingBuffers.begin(), soundingBuffers.end(), b.serial,
                               [](uint64_t serial, const SoundBuffer* o) { return serial < o->serial; });
    soundingBuffers.insert(at, &b);
}
void UnlistSounding(SoundBuffer& b) {
    if (!b.listed) return;
    b.listed = false;
    soundingBuffers.erase(std::find(soundingBuffers.begin(), soundingBuffers.end(), &b));
}

// Takes the dying buffers whose fade has ended out of the mixer. mixLock held.
void TakeFinished(std::vector<SoundBuffer*>& done) {
    for (size_t i = 0; i < dyingBuffers.size();) {
        SoundBuffer* b = dyingBuffers[i];
        if (!b->Fading() || b->lost) {
            done.push_back(b);
            dyingBuffers[i] = dyingBuffers.back();
            dyingBuffers.pop_back();
        } else {
            ++i;
        }
    }
}

void FreeFinished() {
    std::vector<SoundBuffer*> done;
    {
        std::lock_guard<std::mutex> g(mixLock);
        if (dyingBuffers.empty()) return;
        TakeFinished(done);
    }
    for (SoundBuffer* b : done) delete b;
}

}  // namespace

SoundBuffer* CreateSoundBuffer(const PcmFormat& format, const void* data, size_t bytes) {
    detail::BeforeControl();
    FreeFinished();
    if (!ValidFormat(format) || data == nullptr) return nullptr;
    const size_t frames = bytes / format.blockAlign;
    if (frames == 0 || frames > 0x0FFFFFFF) return nullptr;
    auto* b = new SoundBuffer;
    b->format = format;
    b->frames = uint32_t(frames);
    b->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + frames * format.blockAlign);
    b->main.step = b->main.stepTarget = StepFor(format.sampleRate);
    std::lock_guard<std::mutex> g(mixLock);
    b->serial = nextSerial++;
    liveBuffers.push_back(b);
    return b;
}

void DestroySoundBuffer(SoundBuffer* buffer) {
    if (buffer == nullptr) return;
    detail::BeforeControl();
    FreeFinished();
    {
        std::lock_guard<std::mutex> g(mixLock);
        auto it = std::find(liveBuffers.begin(), liveBuffers.end(), buffer);
        if (it != liveBuffers.end()) liveBuffers.erase(it);
        UnlistSounding(*buffer);
        if (buffer->main.active && !buffer->lost) {
            // Cutting a sounding buffer would click: let it fade out first.
            FadeOutMain(*buffer);
            dyingBuffers.push_back(buffer);
            return;
        }
    }
    delete buffer;  // outside the lock: the mixer no longer sees it
}

Result FillSoundBuffer(SoundBuffer* buffer, const void* data, size_t bytes) {
    detail::BeforeControl();
    if (buffer == nullptr || data == nullptr) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    const size_t n = std::min(bytes, buffer->data.size());
    std::memcpy(buffer->data.data(), data, n);
    return Result::Ok;
}

Result PlaySound(SoundBuffer* buffer, bool loop, uint32_t fromByte) {
    detail::BeforeControl();
    if (buffer == nullptr) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    SoundBuffer& b = *buffer;
    const uint32_t frame = fromByte / b.format.blockAlign;
    if (frame >= b.frames) return Result::Invalid;
    FadeOutMain(b);
    Cursor& c = b.main;
    c.active = true;
    c.loop = loop;
    c.pos = uint64_t(frame) << 32;
    c.gl = c.gr = 0.0f;
    c.AimGains(b.LeftGain(), b.RightGain(), kGainRampFrames);
    c.AimStep(StepFor(b.Rate()), 0);
    ListSounding(b);
    return Result::Ok;
}

Result StopSound(SoundBuffer* buffer) {
    detail::BeforeControl();
    if (buffer == nullptr) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    FadeOutMain(*buffer);
    return Result::Ok;
}

Result SetSoundVolume(SoundBuffer* buffer, int32_t centibels) {
    detail::BeforeControl();
    if (buffer == nullptr || centibels < kVolumeMin || centibels > kVolumeMax) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    buffer->volume = centibels;
    ApplyGains(*buffer);
    return Result::Ok;
}

Result SetSoundPan(SoundBuffer* buffer, int32_t centibels) {
    detail::BeforeControl();
    if (buffer == nullptr || centibels < kPanLeft || centibels > kPanRight) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    buffer->pan = centibels;
    ApplyGains(*buffer);
    return Result::Ok;
}

Result SetSoundFrequency(SoundBuffer* buffer, uint32_t hertz) {
    detail::BeforeControl();
    if (buffer == nullptr) return Result::Invalid;
    if (hertz != 0 && (hertz < kFrequencyMin || hertz > kFrequencyMax)) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) return Result::Lost;
    buffer->frequency = hertz;
    buffer->main.AimStep(StepFor(buffer->Rate()), buffer->main.active ? kPitchGlideFrames : 0);
    return Result::Ok;
}

uint32_t SoundFrequency(const SoundBuffer* buffer) {
    if (buffer == nullptr) return 0;
    std::lock_guard<std::mutex> g(mixLock);
    return buffer->Rate();
}

int32_t SoundVolume(const SoundBuffer* buffer) {
    if (buffer == nullptr) return kVolumeMin;
    std::lock_guard<std::mutex> g(mixLock);
    return buffer->volume;
}

int32_t SoundPan(const SoundBuffer* buffer) {
    if (buffer == nullptr) return 0;
    std::lock_guard<std::mutex> g(mixLock);
    return buffer->pan;
}

bool SoundPlaying(const SoundBuffer* buffer) {
    detail::BeforeControl();
    if (buffer == nullptr) return false;
    std::lock_guard<std::mutex> g(mixLock);
    return buffer->main.active;
}

uint32_t SoundPosition(const SoundBuffer* buffer) {
    detail::BeforeControl();
    if (buffer == nullptr) return 0;
    std::lock_guard<std::mutex> g(mixLock);
    return uint32_t(buffer->main.pos >> 32) * buffer->format.blockAlign;
}

bool SoundLost(const SoundBuffer* buffer) {
    detail::BeforeControl();
    if (buffer == nullptr) return false;
    std::lock_guard<std::mutex> g(mixLock);
    return buffer->lost;
}

Result RestoreSoundBuffer(SoundBuffer* buffer) {
    detail::BeforeControl();
    if (buffer == nullptr) return Result::Invalid;
    std::lock_guard<std::mutex> g(mixLock);
    if (buffer->lost) {
        // A restored buffer comes back silent and stopped, like new memory.
        buffer->lost = false;
        std::fill(buffer->data.begin(), buffer->data.end(), buffer->format.bitsPerSample == 8 ? 0x80 : 0);
        buffer->main = Cursor{};
        for (Cursor& t : buffer->tails) t = Cursor{};
        buffer->main.step = buffer->main.stepTarget = StepFor(buffer->Rate());
    }
    return Result::Ok;
}

void SetSoundsSilenced(bool on) {
    std::lock_guard<std::mutex> g(mixLock);
    silenced = on;
}

namespace {

// Everything below the knee passes unchanged; above it, loud moments (music
// and several effects at once) bend smoothly towards full scale instead of
// clipping hard.
inline float SoftKnee(float x) {
    constexpr float kKnee = 0.75f, kRoom = 1.0f - kKnee;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float bent = kKnee + kRoom * std::tanh((a - kKnee) / kRoom);
    return x < 0 ? -bent : bent;
}

inline int16_t ToSample(float x) {
    return int16_t(std::lrint(std::clamp(SoftKnee(x) * 32768.0f, -32768.0f, 32767.0f)));
}

// The mixed block as 16-bit samples: a fixed cost of every block, however few
// slots play. Eight at a time while none is loud enough to bend (the usual
// case): the same product and the same rounding (to nearest, ties to even) as
// ToSample, so the samples come out the same to the bit; a group with a loud
// sample, or a NaN, takes the scalar way.
void ToPcm16(const float* in, int16_t* out, int count) {
    int k = 0;
#if defined(__SSE2__)
    const __m128 knee = _mm_set1_ps(0.75f), scale = _mm_set1_ps(32768.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (; k + 8 <= count; k += 8) {
        const __m128 a = _mm_loadu_ps(in + k), b = _mm_loadu_ps(in + k + 4);
        const __m128 bends = _mm_or_ps(_mm_cmpnle_ps(_mm_and_ps(a, magnitude), knee),
                                       _mm_cmpnle_ps(_mm_and_ps(b, magnitude), knee));
        if (_mm_movemask_ps(bends) != 0) {
            for (int q = k; q < k + 8; ++q) out[q] = ToSample(in[q]);
            continue;
        }
        const __m128i lo = _mm_cvtps_epi32(_mm_mul_ps(a, scale)), hi = _mm_cvtps_epi32(_mm_mul_ps(b, scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(lo, hi));
    }
#endif
    for (; k < count; ++k) out[k] = ToSample(in[k]);
}

}  // namespace

namespace detail {

void DropDyingBuffers() {
    std::vector<SoundBuffer*> done;
    {
        std::lock_guard<std::mutex> g(mixLock);
        done.swap(dyingBuffers);
    }
    for (SoundBuffer* b : done) delete b;
}

}  // namespace detail

void SetMixVolumes(int musicPercent, int effectsPercent) {
    auto gain = [](int percent) { return float(std::clamp(percent, 0, 100)) / 100.0f; };
    musicGain.store(gain(musicPercent));
    effectsGain.store(gain(effectsPercent));
}

namespace detail {

void MarkAllBuffersLost() {
    std::lock_guard<std::mutex> g(mixLock);
    for (SoundBuffer* b : soundingBuffers) b->listed = false;
    soundingBuffers.clear();
    for (SoundBuffer* b : liveBuffers) {
        b->lost = true;
        b->main.active = false;
        for (Cursor& t : b->tails) t.gainRamp = 0;
    }
}

void RenderMix(int16_t* out, int frames) {
    const float effects = effectsGain.load(std::memory_order_relaxed);
    const float music = musicGain.load(std::memory_order_relaxed);
    while (frames > 0) {
        const int n = std::min(frames, kMaxBlock);
        std::fill(mixBlock, mixBlock + 2 * n, 0.0f);
        {
            std::lock_guard<std::mutex> g(mixLock);
            if (!silenced) {
                for (SoundBuffer* b : soundingBuffers) MixAny(*b, mixBlock, n);
                for (SoundBuffer* b : dyingBuffers) MixAny(*b, mixBlock, n);
                // Those that fell silent in this block leave the list.
                std::erase_if(soundingBuffers, [](SoundBuffer* b) {
                    const bool done = !b->main.active && !b->Fading();
                    if (done) b->listed = false;
                    return done;
                });
            }
        }
        if (effects != 1.0f)
            for (int k = 0; k < 2 * n; ++k) mixBlock[k] *= effects;
        RenderMusic(mixBlock, n, music);
        ToPcm16(mixBlock, out, 2 * n);
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace detail

}  // namespace plat::audio
