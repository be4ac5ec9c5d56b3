// The device output's mix-ahead ring: a callback that comes late finds its frames
// already mixed, every frame comes out once and in order, and a callback that
// asks for more than is mixed gets silence for the rest and counts an underrun.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/mix_ahead.h"

namespace {

using plat::audio::detail::MixAheadRing;

// Renders frame n as (n, -n) mod 2^15, so every frame tells where it came from.
struct Counter {
    int next = 0;
    void operator()(int16_t* out, int frames) {
        for (int k = 0; k < frames; ++k, ++next) {
            out[2 * k] = int16_t(next & 0x7FFF);
            out[2 * k + 1] = int16_t(-(next & 0x7FFF));
        }
    }
};

TEST(MixAhead, ALateCallbackFindsItsFramesMixedAndTheStreamHasNoGap) {
    auto ring = std::make_unique<MixAheadRing>();
    Counter render;
    ring->TopUp(render);
    EXPECT_GE(ring->Waiting(), MixAheadRing::kLead);
    EXPECT_LT(ring->Waiting(), MixAheadRing::kLead + MixAheadRing::kBlock);
    int expected = 0;
    // Device periods of 512 frames: on time, then four periods late at once
    // (43 ms, as on a busy machine), with the feeder topping up in between.
    for (uint32_t ask : {512u, 512u, 4u * 512u, 512u, 4u * 512u, 1000u}) {
        std::vector<int16_t> out(2 * ask);
        EXPECT_TRUE(ring->Drain(out.data(), ask)) << ask;
        for (uint32_t k = 0; k < ask; ++k, ++expected) {
            ASSERT_EQ(out[2 * k], int16_t(expected & 0x7FFF)) << k;
            ASSERT_EQ(out[2 * k + 1], int16_t(-(expected & 0x7FFF))) << k;
        }
        ring->TopUp(render);
    }
    EXPECT_EQ(ring->TakeUnderruns(), 0u);
}

TEST(MixAhead, AskingForMoreThanIsMixedGivesSilenceAndCountsOneUnderrun) {
    auto ring = std::make_unique<MixAheadRing>();
    Counter render;
    ring->TopUp(render);
    const uint32_t waiting = ring->Waiting();
    std::vector<int16_t> out(2 * (waiting + 100), 7);
    EXPECT_FALSE(ring->Drain(out.data(), waiting + 100));
    EXPECT_EQ(out[2 * (waiting - 1)], int16_t(waiting - 1));
    for (uint32_t k = 2 * waiting; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(ring->Waiting(), 0u);
    EXPECT_EQ(ring->TakeUnderruns(), 1u);
    EXPECT_EQ(ring->TakeUnderruns(), 0u);  // counted once, then reset by the report
    // The stream goes on where the mixer is: nothing was mixed twice or lost.
    ring->TopUp(render);
    EXPECT_TRUE(ring->Drain(out.data(), 1));
    EXPECT_EQ(out[0], int16_t(waiting));
}

}  // namespace
