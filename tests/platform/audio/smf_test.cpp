// smf_test.cpp - the Standard MIDI File reader: lengths through the tempo map,
// and files that must be refused.
#include <gtest/gtest.h>

#include "support/audio_fixtures.h"
#include "platform/audio/smf.h"

namespace {

using namespace fixtures;
using plat::audio::ReadSmf;
using plat::audio::SmfInfo;

TEST(Smf, MeasuresLength) {
    const struct {
        std::vector<uint8_t> file;
        uint32_t ticks, ms;
    } cases[] = {
        {Smf({480}), 480, 500},
        {Smf({480, 480, 960}), 1920, 2000},
        {Smf({480}, 250000), 480, 250},
        {Smf({}), 0, 0},
    };
    for (const auto& c : cases) {
        SmfInfo info;
        ASSERT_TRUE(ReadSmf(c.file.data(), c.file.size(), info));
        EXPECT_EQ(info.lengthTicks, c.ticks);
        EXPECT_EQ(info.lengthMs, c.ms);
    }
}

TEST(Smf, TempoMapConvertsBothWays) {
    // 480 ticks at 120 bpm, then a change to 60 bpm for the next 480 ticks.
    std::vector<uint8_t> f = Smf({480, 480});
    // Put a tempo change at tick 480 by rebuilding the track by hand.
    std::vector<uint8_t> t = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000
                              0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                              0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1000000
                              0x00, 0x90, 62, 100, 0x83, 0x60, 0x80, 62, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                                 uint8_t(t.size())};
    file.insert(file.end(), t.begin(), t.end());
    SmfInfo info;
    ASSERT_TRUE(ReadSmf(file.data(), file.size(), info));
    EXPECT_EQ(info.lengthTicks, 960u);
    EXPECT_EQ(info.lengthMs, 1500u);
    EXPECT_EQ(info.TicksToMs(480), 500u);
    EXPECT_EQ(info.MsToTicks(1000), 720u);
    (void)f;
}

TEST(Smf, RefusesBrokenFiles) {
    const std::vector<uint8_t> good = Smf({480, 480});
    std::vector<std::vector<uint8_t>> bad;
    for (size_t n : {size_t(0), size_t(10), size_t(14), size_t(21), good.size() - 1}) bad.emplace_back(good.begin(), good.begin() + long(n));
    {
        auto f = good;
        f[0] = 'X';
        bad.push_back(f);
    }
    {
        auto f = good;
        f[21] = 0xFF;  // track length far past the end
        bad.push_back(f);
    }
    {
        auto f = good;
        f[11] = 2;  // format 0 with two tracks
        bad.push_back(f);
    }
    {
        // A data byte with no status before it.
        std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4,
                                  0x00, 0x40, 0x40, 0x00};
        bad.push_back(f);
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        SmfInfo info;
        EXPECT_FALSE(ReadSmf(bad[i].data(), bad[i].size(), info)) << i;
    }
}

}  // namespace
