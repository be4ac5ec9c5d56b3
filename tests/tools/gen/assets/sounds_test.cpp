// sounds_test.cpp - the generated sound effects: the plain RIFF layout
// the strict loader reads, loading into sound slots without a failure line,
// loops that join without a click, an engine whose firing rate reads as an
// engine over the race's playback frequencies, and one-shots that start and
// end in silence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/test_host.h"
#include "audio/sound_table.h"
#include "game/data_files.h"

namespace {

const std::string kBin = KORRIN_BIN_DIR;

struct Wave {
    int rate = 0;
    std::vector<double> s;  // -1..1
};

// Reads the file in the layout the resource loader demands: "RIFF", "WAVE",
// "fmt " of 18 bytes, then "data" straight after.
Wave ReadStrict(const std::string& name) {
    std::ifstream f(kBin + "/" + name, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Wave w;
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    EXPECT_GE(b.size(), 46u) << name;
    if (b.size() < 46) return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 18u);
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u16(34), 16) << "16-bit";
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "data");
    const uint32_t bytes = u32(42);
    EXPECT_EQ(46 + size_t(bytes), b.size());
    w.rate = int(u32(24));
    for (size_t i = 46; i + 1 < b.size(); i += 2) w.s.push_back(int16_t(u16(i)) / 32768.0);
    return w;
}

double Peak(const Wave& w) {
    double m = 0;
    for (double v : w.s) m = std::max(m, std::fabs(v));
    return m;
}

// The sample-to-sample step across the loop's join, against the steps inside it.
void ExpectSeamless(const Wave& w) {
    ASSERT_GT(w.s.size(), 100u);
    std::vector<double> steps;
    for (size_t i = 1; i < w.s.size(); ++i) steps.push_back(std::fabs(w.s[i] - w.s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const double typical = steps[steps.size() * 9 / 10];
    const double join = std::fabs(w.s.front() - w.s.back());
    EXPECT_LE(join, typical) << "a click where the loop starts again";
    // The joined buffer also keeps its slope: a second difference across the
    // join no larger than the largest inside.
    const size_t n = w.s.size();
    const double curveJoin = std::fabs(w.s[0] - 2 * w.s[n - 1] + w.s[n - 2]);
    double curveMax = 0;
    for (size_t i = 2; i < n; ++i) curveMax = std::max(curveMax, std::fabs(w.s[i] - 2 * w.s[i - 1] + w.s[i - 2]));
    EXPECT_LE(curveJoin, curveMax);
}

// The fundamental period in samples between minLag and maxLag: the shortest
// lag that repeats nearly as well as the best one (autocorrelation around the loop).
int FundamentalPeriod(const Wave& w, int minLag, int maxLag) {
    const size_t n = w.s.size();
    std::vector<double> score;
    double e = 0;
    for (double v : w.s) e += v * v;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double c = 0;
        for (size_t i = 0; i < n; ++i) c += w.s[i] * w.s[(i + size_t(lag)) % n];
        score.push_back(c / e);
    }
    const double best = *std::max_element(score.begin(), score.end());
    EXPECT_GT(best, 0.6) << "the loop repeats clearly";
    for (size_t i = 1; i + 1 < score.size(); ++i)
        if (score[i] >= 0.9 * best && score[i] >= score[i - 1] && score[i] >= score[i + 1]) return minLag + int(i);
    return minLag;
}

TEST(AssetsSounds, EngineLoopRepeatsAtAFiringRateThatSoundsLikeAnEngineAtRaceSpeeds) {
    const Wave w = ReadStrict(kEngineSound);
    ExpectSeamless(w);
    EXPECT_GT(Peak(w), 0.5);
    const int period = FundamentalPeriod(w, 40, 600);
    // The race plays the loop at |speed x 80| + 100 Hz.
    struct Case {
        int speed;
        double lowHz, highHz;
    };
    const Case cases[] = {{200, 60, 160}, {490, 150, 400}, {50, 15, 60}};
    for (const Case& c : cases) {
        const double playback = std::abs(c.speed * 80) + 100.0;
        const double firing = playback / period;
        EXPECT_GE(firing, c.lowHz) << "speed " << c.speed;
        EXPECT_LE(firing, c.highHz) << "speed " << c.speed;
    }
    // The loop is made of whole firing periods.
    EXPECT_EQ(w.s.size() % size_t(period), 0u);
}

TEST(AssetsSounds, SkidLoopJoinsWithoutAClick) {
    const Wave w = ReadStrict(kSkidSound);
    ExpectSeamless(w);
    EXPECT_GT(Peak(w), 0.4);
    EXPECT_GE(double(w.s.size()) / w.rate, 0.5);
}

TEST(AssetsSounds, OneShotsStartAndEndInSilenceAndAreShort) {
    struct Case {
        const char* file;
        double minS, maxS;
    };
    const Case cases[] = {{kCrashSound, 0.3, 1.5}, {kMenuSounds[0], 0.02, 0.2}, {kMenuSounds[1], 0.1, 0.6},
                          {kMenuSounds[2], 0.1, 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Wave w = ReadStrict(c.file);
        ASSERT_FALSE(w.s.empty());
        const double seconds = double(w.s.size()) / w.rate;
        EXPECT_GE(seconds, c.minS);
        EXPECT_LE(seconds, c.maxS);
        EXPECT_LT(std::fabs(w.s.front()), 0.01);
        EXPECT_LT(std::fabs(w.s.back()), 0.01);
        EXPECT_GT(Peak(w), 0.5);
    }
}

// Zero crossings per second: a rough pitch, enough to tell the clicks apart.
double CrossingsPerSecond(const Wave& w) {
    int n = 0;
    for (size_t i = 1; i < w.s.size(); ++i) n += (w.s[i - 1] < 0) != (w.s[i] < 0);
    return n / 2.0 / (double(w.s.size()) / w.rate);
}

TEST(AssetsSounds, TheThreeMenuSoundsAreDistinct) {
    const Wave cursor = ReadStrict(kMenuSounds[0]), confirm = ReadStrict(kMenuSounds[1]),
               cancel = ReadStrict(kMenuSounds[2]);
    const double a = CrossingsPerSecond(cursor), b = CrossingsPerSecond(confirm), c = CrossingsPerSecond(cancel);
    EXPECT_GT(std::fabs(a - b) / std::max(a, b), 0.15);
    EXPECT_GT(std::fabs(b - c) / std::max(b, c), 0.15);
    EXPECT_GT(std::fabs(a - c) / std::max(a, c), 0.15);
    // Cancel sits below confirm: it sounds like going back.
    EXPECT_LT(c, b);
}

TEST(AssetsSounds, EverySoundTheGameNamesLoadsIntoASlotWithoutAFailureLine) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(kBin.c_str()), 0);
    ASSERT_EQ(StartLibraryForTests(), 1);
    const char* names[] = {kEngineSound, kSkidSound, kCrashSound, kMenuSounds[0], kMenuSounds[1], kMenuSounds[2]};
    ::testing::internal::CaptureStderr();
    uint16_t slot = 1;
    for (const char* n : names) {
        EXPECT_EQ(LoadWave(slot, n), 1) << n;
        EXPECT_EQ(PlayWave(slot, 1), 1) << n;
        EXPECT_EQ(SetWaveFrequency(slot, 16100), 1) << n;
        EXPECT_EQ(StopWave(slot), 1) << n;
        ++slot;
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("WAVE["), std::string::npos) << log;
    StopLibraryForTests();
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
