// mixer_test.cpp - our mixer on the headless output: resampling speed, channel
// levels from volume and pan, restart of a playing buffer, click-free controls,
// and the lost-buffer state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/wave_loader.h"
#include "support/audio_fixtures.h"

namespace {

namespace pa = plat::audio;
using namespace fixtures;

// Fixture that opens the headless output for each test and keeps the created buffers in a list.
// TearDown destroys them while the output is still open, then closes it.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override { OpenHeadless(); }
    void TearDown() override {
        for (pa::SoundBuffer* b : made) pa::DestroySoundBuffer(b);
        pa::CloseOutput();
    }
    // The format's last value is the size of a frame in bytes, 2 for mono and 4 for stereo. The
    // buffer is recorded for TearDown, so a test that destroys it itself must also take it out of
    // the list.
    pa::SoundBuffer* Make16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
        pa::PcmFormat f{channels, 16, rate, uint16_t(2 * channels)};
        const std::vector<uint8_t> bytes = Samples16(samples);
        pa::SoundBuffer* b = pa::CreateSoundBuffer(f, bytes.data(), bytes.size());
        made.push_back(b);
        return b;
    }
    std::vector<pa::SoundBuffer*> made;
};

std::vector<int16_t> Saw(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    // With 1000 frames the steps are 40, from -20000 up to 19960, and the loop then falls back in
    // one frame. The product stays within an int up to about 53,000 frames.
    for (int i = 0; i < frames; ++i) s[size_t(i)] = int16_t(-20000 + 40000 * i / frames);  // below the master knee
    return s;
}

// Downward zero crossings of the left channel: one per wrap of a looping saw
// tooth, however the interpolation spreads the fall.
int Wraps(const std::vector<int16_t>& lr) {
    int n = 0;
    // Samples are interleaved, so a step of 2 stays on the left channel and starts at the second
    // frame to have one before it. The slow rise crosses zero upward and is not counted.
    for (size_t i = 2; i < lr.size(); i += 2)
        if (lr[i - 2] >= 0 && lr[i] < 0) ++n;
    return n;
}

TEST_F(Mixer, LoopAtTwiceItsRateRunsTwiceAsFast) {
    pa::SoundBuffer* b = Make16(1, 24000, Saw(1000));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    const int own = Wraps(Mix(48000));  // 24000 source frames: 24 loops
    ASSERT_EQ(pa::SetSoundFrequency(b, 48000), pa::Result::Ok);
    Mix(4800);  // let the glide settle
    const int doubled = Wraps(Mix(48000));
    // The tolerance of one covers a wrap that falls just before or after the edge of the measured
    // second.
    EXPECT_NEAR(own, 24, 1);
    EXPECT_NEAR(doubled, 48, 1);
    EXPECT_EQ(pa::SoundFrequency(b), 48000u);
    // Zero is a request for the buffer's own rate, not a rate out of range, so the 24000 it was
    // created with comes back.
    ASSERT_EQ(pa::SetSoundFrequency(b, 0), pa::Result::Ok);
    EXPECT_EQ(pa::SoundFrequency(b), 24000u);
}

TEST_F(Mixer, OtherFormatsResampleToo) {
    // 8-bit stereo at 12 kHz: a looping 100-frame saw in the left channel.
    std::vector<uint8_t> bytes;
    // Eight-bit samples are unsigned with silence at 0x80. The left channel climbs from 10 to 242
    // and so crosses that middle once per loop, while the right one stays on it.
    for (int i = 0; i < 100; ++i) {
        bytes.push_back(uint8_t(10 + i * 235 / 100));
        bytes.push_back(0x80);
    }
    pa::PcmFormat f{2, 8, 12000, 2};
    pa::SoundBuffer* b = pa::CreateSoundBuffer(f, bytes.data(), bytes.size());
    made.push_back(b);
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    const std::vector<int16_t> out = Mix(48000);
    // At 12000 frames a second, a loop of 100 frames wraps 120 times in the one second mixed.
    EXPECT_NEAR(Wraps(out), 120, 1);
    for (size_t i = 1; i < out.size(); i += 2) ASSERT_EQ(out[i], 0) << "right channel holds the silent one";
}

TEST_F(Mixer, VolumeAndPanGiveChannelLevels) {
    const struct {
        // Both values are hundredths of a decibel, so the factor is 10^(value / 2000): -600 gives
        // about 0.5. Positive pan lowers the left side and negative pan the right, on top of the
        // volume: -2000 with pan 2000 gives 0.1 * 0.1 = 0.01 on the left.
        int32_t volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
        {0, 1000, std::pow(10.0, -0.5), 1.0},
        {0, -2000, 1.0, 0.1},
        {-2000, 2000, 0.01, 0.1},
        {0, 10000, 0.0, 1.0},
        {0, -10000, 1.0, 0.0},
        {-10000, 0, 0.0, 0.0},
    };
    // A constant level makes each output sample show the gain directly, wherever the loop happens
    // to stand.
    pa::SoundBuffer* b = Make16(1, 48000, std::vector<int16_t>(480, 16384));
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    for (const auto& c : cases) {
        ASSERT_EQ(pa::SetSoundVolume(b, c.volume), pa::Result::Ok);
        ASSERT_EQ(pa::SetSoundPan(b, c.pan), pa::Result::Ok);
        Mix(1000);  // past the ramp
        const std::vector<int16_t> out = Mix(100);
        EXPECT_NEAR(out[0], 16384 * c.left, 2.0) << c.volume << " / " << c.pan;
        EXPECT_NEAR(out[1], 16384 * c.right, 2.0) << c.volume << " / " << c.pan;
        // Index 198 is the left sample of the last of the 100 frames. Equality with the first
        // shows that the ramp is over and the level is steady.
        EXPECT_EQ(out[0], out[198]);
    }
}

TEST_F(Mixer, ThePlayersEffectsVolumeScalesEverySoundAndMusicVolumeNone) {
    pa::SoundBuffer* b = Make16(1, 48000, std::vector<int16_t>(480, 16384));
    ASSERT_EQ(pa::SetSoundVolume(b, -600), pa::Result::Ok);
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    Mix(1000);
    const std::vector<int16_t> full = Mix(100);
    const struct {
        int music, effects;
        double factor;
    } cases[] = {{100, 50, 0.5}, {0, 100, 1.0}, {100, 0, 0.0}, {30, 25, 0.25}, {100, 100, 1.0}};
    for (const auto& c : cases) {
        pa::SetMixVolumes(c.music, c.effects);
        // No frames are mixed away first, unlike after a change of volume or pan, so the new
        // factor must already hold in the very first frame.
        const std::vector<int16_t> out = Mix(100);
        EXPECT_NEAR(out[0], full[0] * c.factor, 1.0) << c.music << " / " << c.effects;
        EXPECT_NEAR(out[1], full[1] * c.factor, 1.0) << c.music << " / " << c.effects;
    }
    EXPECT_EQ(Mix(100), full);  // back at 100: the very same samples
    pa::SetMixVolumes(100, 100);
}

TEST_F(Mixer, StereoPanAttenuatesTheOppositeSide) {
    std::vector<int16_t> lr;
    // The two sides differ in size and sign, so swapped or blended channels would show. Only the
    // right one is lowered, from -20000 to -2000.
    for (int i = 0; i < 480; ++i) lr.insert(lr.end(), {10000, -20000});
    pa::SoundBuffer* b = Make16(2, 48000, lr);
    ASSERT_EQ(pa::SetSoundPan(b, -2000), pa::Result::Ok);
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    Mix(1000);
    const std::vector<int16_t> out = Mix(10);
    EXPECT_EQ(out[0], 10000);
    EXPECT_NEAR(out[1], -2000, 1);
}

TEST_F(Mixer, RefusesValuesOutsideTheirRanges) {
    pa::SoundBuffer* b = Make16(1, 22050, {1, 2, 3});
    // The values lie one step outside the limits: volume runs from -10000 to 0, pan from -10000 to
    // 10000, and frequency from 100 to 100000.
    EXPECT_EQ(pa::SetSoundVolume(b, 1), pa::Result::Invalid);
    EXPECT_EQ(pa::SetSoundVolume(b, -10001), pa::Result::Invalid);
    EXPECT_EQ(pa::SetSoundPan(b, 10001), pa::Result::Invalid);
    EXPECT_EQ(pa::SetSoundFrequency(b, 99), pa::Result::Invalid);
    EXPECT_EQ(pa::SetSoundFrequency(b, 100001), pa::Result::Invalid);
    EXPECT_EQ(pa::PlaySound(nullptr, false), pa::Result::Invalid);
    // Each entry breaks one rule: three channels, 12 bits, a rate of 50, and a frame size of 4
    // where mono 16-bit needs 2. The 8 bytes of data hold at least one frame of each, so size is
    // not the reason for the refusal.
    const pa::PcmFormat bad[] = {{3, 16, 22050, 6}, {1, 12, 22050, 2}, {1, 16, 50, 2}, {1, 16, 22050, 4}};
    const int16_t data[4] = {};
    for (const auto& f : bad) EXPECT_EQ(pa::CreateSoundBuffer(f, data, sizeof data), nullptr);
    const pa::PcmFormat good{1, 16, 22050, 2};
    EXPECT_EQ(pa::CreateSoundBuffer(good, data, 1), nullptr) << "less than one frame";
}

TEST_F(Mixer, PlayingAPlayingBufferRestartsIt) {
    pa::SoundBuffer* b = Make16(1, 48000, Saw(20000));
    ASSERT_EQ(pa::PlaySound(b, false), pa::Result::Ok);
    Mix(6000);
    // The position counts bytes, not frames, hence 6000 frames times 2 bytes for mono 16-bit.
    EXPECT_EQ(pa::SoundPosition(b), 6000u * 2);
    ASSERT_EQ(pa::PlaySound(b, false), pa::Result::Ok);
    // The restart moves the position at once, before anything more is mixed.
    EXPECT_EQ(pa::SoundPosition(b), 0u);
    const std::vector<int16_t> out = Mix(1000);
    const std::vector<int16_t> saw = Saw(20000);
    // Once the old cursor has faded, only the new one from the start sounds.
    EXPECT_EQ(out[2 * 500], saw[500]);
    EXPECT_EQ(out[2 * 999], saw[999]);
    EXPECT_EQ(pa::SoundPosition(b), 1000u * 2);
}

TEST_F(Mixer, OneShotEndsAndLoopDoesNot) {
    pa::SoundBuffer* once = Make16(1, 48000, std::vector<int16_t>(1000, 100));
    pa::SoundBuffer* loop = Make16(1, 48000, std::vector<int16_t>(1000, 100));
    pa::PlaySound(once, false);
    pa::PlaySound(loop, true);
    Mix(5000);
    EXPECT_FALSE(pa::SoundPlaying(once));
    EXPECT_TRUE(pa::SoundPlaying(loop));
    const std::vector<int16_t> out = Mix(10);
    // Both buffers hold 100, so 200 here would mean that the one-shot, whose 1000 frames are long
    // past, still sounds.
    EXPECT_EQ(out[0], 100) << "only the loop is left";
}

TEST_F(Mixer, ControlChangesDoNotClick) {
    // A loud steady tone; every change must move the output by small steps only.
    // One capture over all of it, so that a jump at a change is seen.
    pa::SoundBuffer* b = Make16(1, 48000, std::vector<int16_t>(4800, 24000));
    auto mix = [](uint32_t n) { pa::headless::MixFrames(n); };
    pa::headless::StartCapture();
    pa::PlaySound(b, true);
    mix(2000);
    pa::SetSoundVolume(b, -10000);
    mix(2000);
    pa::SetSoundVolume(b, 0);
    pa::SetSoundPan(b, 10000);
    mix(2000);
    pa::PlaySound(b, true);  // restart
    mix(2000);
    pa::PlaySound(b, true);  // restarted twice at the same moment
    pa::PlaySound(b, true);
    mix(2000);
    pa::PlaySound(b, true);  // and again within the fade
    mix(100);
    pa::PlaySound(b, true);
    mix(2000);
    pa::StopSound(b);
    mix(2000);
    pa::PlaySound(b, true);
    mix(1000);
    pa::DestroySoundBuffer(b);  // destroyed while sounding: it fades too
    // TearDown destroys whatever is still in the list, so leaving the pointer there would destroy
    // this buffer twice.
    made.erase(std::find(made.begin(), made.end(), b));
    mix(2000);
    pa::headless::StopCapture();
    const std::vector<int16_t> lr = pa::headless::Captured();
    int worst = 0;
    size_t at = 0;
    for (size_t i = 2; i < lr.size(); ++i) {
        // The distance of two compares each sample with the one before it in the same channel;
        // neighbours in the array would compare left with right.
        const int step = std::abs(int(lr[i]) - int(lr[i - 2]));
        if (step > worst) {
            worst = step;
            at = i / 2;
        }
    }
    // The limit works out as 100 * 2 + 2 = 202 per frame, whereas cutting the tone off bare would
    // step by 24000.
    EXPECT_LE(worst, 24000 / 240 * 2 + 2) << "at frame " << at;
    EXPECT_EQ(lr[lr.size() - 2], 0);
    EXPECT_EQ(lr.back(), 0);
}

TEST_F(Mixer, LostBufferRefusesUntilRestored) {
    pa::SoundBuffer* b = Make16(1, 48000, std::vector<int16_t>(100, 500));
    pa::PlaySound(b, true);
    pa::headless::LoseAllBuffers();
    EXPECT_TRUE(pa::SoundLost(b));
    EXPECT_EQ(Mix(10)[0], 0) << "a lost buffer is silent";
    EXPECT_EQ(pa::PlaySound(b, true), pa::Result::Lost);
    EXPECT_EQ(pa::RestoreSoundBuffer(b), pa::Result::Ok);
    EXPECT_FALSE(pa::SoundLost(b));
    const std::vector<int16_t> refill(100, 700);
    // The refill uses 700 instead of the old 500, so the last check proves that the new data
    // sounds and not the old contents.
    ASSERT_EQ(pa::FillSoundBuffer(b, refill.data(), refill.size() * 2), pa::Result::Ok);
    EXPECT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    Mix(1000);
    EXPECT_EQ(Mix(10)[0], 700);
}

TEST_F(Mixer, AdvancesWithTheVirtualClock) {
    const struct {
        // One millisecond is 48 frames, so 50 give 2400. The 60000 step is cut to 250 ms, or 12000
        // frames. The rows share one clock: after the step back, the next 200 ms count in full, so
        // time is measured from the new, earlier value.
        int32_t clockStep;  // what the virtual clock does before the pump
        uint64_t frames;    // what the pump mixes
    } cases[] = {
        {50, 2400},     // one frame pass
        {0, 0},         // nothing passed
        {1, 48},
        {-5000, 0},     // clock set back: no time
        {200, 9600},
        {60000, 12000}, // a spinning wait: cut to a quarter second
    };
    for (const auto& c : cases) {
        const uint64_t before = pa::headless::FramesMixed();
        // The cast makes a negative step wrap, and the unsigned sum then lands 5000 ms earlier.
        plat::headless::SetVirtualClock(plat::NowMs() + uint32_t(c.clockStep));
        pa::headless::Advance();
        EXPECT_EQ(pa::headless::FramesMixed() - before, c.frames) << c.clockStep;
    }
}

TEST_F(Mixer, CaptureIsWrittenAsAWaveFile) {
    pa::SoundBuffer* b = Make16(1, 48000, Saw(480));
    pa::PlaySound(b, true);
    const std::vector<int16_t> mixed = Mix(4800);
    const std::string path = ::testing::TempDir() + "capture.wav";
    ASSERT_TRUE(pa::headless::WriteCaptureWav(path, 4000));
    WaveSound back;
    ASSERT_EQ(ReadWaveFile(path.c_str(), back), WaveLoad::Ok);
    EXPECT_EQ(back.format.channels, 2);
    EXPECT_EQ(back.format.samplesPerSec, 48000u);
    EXPECT_EQ(back.format.bitsPerSample, 16);
    // A stereo 16-bit frame takes 4 bytes, so 16000 are expected. The check must stop the test on
    // failure, because the comparison below reads that many bytes from the mixed samples too.
    ASSERT_EQ(back.data.size(), 4000u * 4) << "cut to the frames asked for";
    EXPECT_EQ(0, std::memcmp(back.data.data(), mixed.data(), back.data.size()));
    std::remove(path.c_str());
    EXPECT_FALSE(pa::headless::WriteCaptureWav("/nonexistent-dir/x.wav"));
}

}  // namespace

// Every 16-bit value through the output stage at full gain: below the knee
// (three quarters of full scale) each comes out exactly as it went in, above it
// the curve bends without a step back, stays odd and never wraps round. The
// quiet stretches go through the eight-at-a-time conversion, the loud ones and
// the groups that straddle the knee through the one-at-a-time one: both must
// agree on every sample.
TEST_F(Mixer, OutputStageIsExactBelowTheKneeAndBendsAboveIt) {
    constexpr int kLeadIn = 480;  // silence while the start's gain ramp runs
    std::vector<int16_t> s(kLeadIn, 0);
    for (int v = -32768; v <= 32767; ++v) s.push_back(int16_t(v));
    pa::SoundBuffer* b = Make16(1, 48000, s);
    ASSERT_EQ(pa::PlaySound(b, false), pa::Result::Ok);
    const std::vector<int16_t> out = Mix(uint32_t(s.size()));
    ASSERT_EQ(out.size(), 2 * s.size());
    int previous = -32769;
    for (size_t f = kLeadIn; f < s.size(); ++f) {
        const int in = s[f], left = out[2 * f];
        ASSERT_EQ(left, out[2 * f + 1]) << in;
        if (std::abs(in) <= 24576) {
            ASSERT_EQ(left, in);
        }
        ASSERT_GE(left, previous) << in;
        ASSERT_LE(std::abs(left), std::abs(in)) << in;
        previous = left;
        const size_t mirror = size_t(kLeadIn + 32768 - in);  // the frame of -in
        if (in > -32768) {
            ASSERT_EQ(left, -out[2 * mirror]) << in;
        }
    }
}
