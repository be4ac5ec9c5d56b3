// Frame pacing: frame lengths per rate, the catch-up rule, an early pass, the
// measured rate and the clamp of the nominal rate.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/frame_pacing.h"
#include "app/shell.h"

namespace {

// Frame lengths of a loop whose work takes no time: every pass sleeps exactly the
// length of its frame.
std::vector<uint32_t> Lengths(uint32_t rate, int count, uint32_t start = 1000) {
    FramePacer p;
    p.Start(start);
    float measured = 0;
    uint32_t now = start;
    std::vector<uint32_t> lengths;
    for (int i = 0; i < count; ++i) {
        uint32_t s = p.Pace(now, rate, measured);
        lengths.push_back(s);
        now += s;
    }
    return lengths;
}

TEST(FramePacing, LengthsPerRate) {
    EXPECT_EQ(Lengths(20, 12), std::vector<uint32_t>(12, 50));
    EXPECT_EQ(Lengths(30, 6), (std::vector<uint32_t>{33, 33, 34, 33, 33, 34}));
    EXPECT_EQ(Lengths(60, 12),
              (std::vector<uint32_t>{16, 16, 16, 16, 16, 20, 16, 16, 16, 16, 16, 20}));
    EXPECT_EQ(Lengths(7, 5), std::vector<uint32_t>(5, 142));
    EXPECT_EQ(Lengths(2, 2), std::vector<uint32_t>(2, 500));
    EXPECT_EQ(Lengths(100, 3), std::vector<uint32_t>(3, 10));
}

TEST(FramePacing, TheClockWrapIsHarmless) {
    EXPECT_EQ(Lengths(20, 4, 0xFFFFFFA0u), std::vector<uint32_t>(4, 50));
}

TEST(FramePacing, CatchUpRule) {
    float measured = 0;
    for (uint32_t late = 1; late <= 3; ++late) {
        FramePacer p;
        p.Start(0);
        // 1..3 frames behind: no sleep, the schedule keeps its step.
        EXPECT_EQ(p.Pace(late * 50, 20, measured), 0u) << late;
        EXPECT_EQ(p.Scheduled(), 50u);
    }
    FramePacer p;
    p.Start(0);
    EXPECT_EQ(p.Pace(200, 20, measured), 0u);  // four frames behind: backlog dropped
    EXPECT_EQ(p.Scheduled(), 150u);
    EXPECT_EQ(p.Pace(200, 20, measured), 0u);  // the next pass runs at once...
    EXPECT_EQ(p.Pace(200, 20, measured), 50u);  // ...and then the normal rate resumes
}

TEST(FramePacing, AnEarlyPassSleepsOutTheRest) {
    FramePacer p;
    p.Start(1000);
    float measured = 0;
    EXPECT_EQ(p.Pace(1000, 20, measured), 50u);  // next frame from 1050
    // The sleep came back 5 ms early: 1045 is before the schedule, not 4 frames late.
    EXPECT_EQ(p.Pace(1045, 20, measured), 55u);
    EXPECT_EQ(p.Scheduled(), 1100u);
}

TEST(FramePacing, MeasuredRateEveryHalfSecondOfFrames) {
    FramePacer p;
    p.Start(0);
    float measured = 20.0f;
    uint32_t now = 0;
    for (int i = 0; i < 9; ++i) now += p.Pace(now + 5, 20, measured) + 5;
    EXPECT_EQ(measured, 20.0f);  // not yet measured
    // The tenth pass measures: 10 frames over the time since the start.
    p.Pace(now + 5, 20, measured);
    EXPECT_FLOAT_EQ(measured, 20.0f * 500.0f / static_cast<float>(now + 5));
}

TEST(FramePacing, SetFrameRateClamps) {
    struct Case {
        int given;
        uint32_t stored;
    } cases[] = {{1, 2}, {-5, 2}, {2, 2}, {20, 20}, {100, 100}, {150, 100}};
    for (const Case& c : cases) {
        SetFrameRate(c.given);
        EXPECT_EQ(appState.frameRate, c.stored) << c.given;
    }
}

}  // namespace
