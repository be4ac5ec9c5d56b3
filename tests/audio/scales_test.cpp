// scales_test.cpp - the library's volume, pan and frequency scales as converted
// for the mixer, and the shift's signed clamping.
#include <gtest/gtest.h>

#include "audio/sound_table.h"

namespace {

// Checks pure conversion functions against tables of inputs and expected results; a failing row
// names its input.
struct IntCase {
    int in;
    int32_t out;
};

TEST(Scales, VolumeToCentibels) {
    // The result is minus the square of the distance from 100: 70 gives -(30 * 30) = -900. Inputs
    // are first held to 0..100, so 101 acts as 100.
    const IntCase cases[] = {{100, 0},   {70, -900},    {50, -2500}, {0, -10000}, {101, 0},
                             {-1, -10000}, {99, -1},     {1, -9801},  {1000, 0},  {-500, -10000}};
    for (const auto& c : cases) EXPECT_EQ(VolumeToCentibels(c.in), c.out) << "volume " << c.in;
}

TEST(Scales, PanToCentibels) {
    // The value is squared and keeps its sign: -30 gives -900. Beyond 100 either way it stays at
    // 10000.
    const IntCase cases[] = {{0, 0},         {10, 100},     {-10, -100},  {150, 10000}, {-150, -10000},
                             {100, 10000},   {-100, -10000}, {30, 900},    {-30, -900},  {1, 1},
                             {101, 10000},   {-101, -10000}};
    for (const auto& c : cases) EXPECT_EQ(PanToCentibels(c.in), c.out) << "pan " << c.in;
}

TEST(Scales, ClampFrequency) {
    // Zero passes through unchanged, while 1 to 99 rise to 100.
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0},          {50, 100},        {99, 100},     {100, 100},       {22050, 22050},
                 {100000, 100000}, {100001, 100000}, {200000, 100000}, {0xFFFFFFFFu, 100000}};
    for (const auto& c : cases) EXPECT_EQ(ClampFrequency(c.in), c.out) << "hertz " << c.in;
}

TEST(Scales, ClampShiftedFrequency) {
    // The input is signed and wide, so a negative sum becomes 100 instead of wrapping to a huge
    // rate.
    const struct {
        int64_t in;
        uint32_t out;
    } cases[] = {{0, 0}, {1, 100}, {-1, 100}, {-50000, 100}, {100, 100}, {150, 150}, {100000, 100000}, {100001, 100000}};
    for (const auto& c : cases) EXPECT_EQ(ClampShiftedFrequency(c.in), c.out) << "hertz " << c.in;
}

}  // namespace
