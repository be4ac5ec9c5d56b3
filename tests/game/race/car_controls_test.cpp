// car_controls_test.cpp - a step's controls in their three forms: the record
// line, the two-car record line and the network byte, each read back as written.
#include <gtest/gtest.h>

#include "game/race/car_controls.h"
#include "net/net_race.h"

namespace {

// Round trips only show that each writer and its reader agree with each other; the exact
// characters and bits are pinned by the next test.
TEST(CarControls, EveryCombinationSurvivesEachForm) {
    // Four flags give 16 combinations: bit 0 is throttle, 1 brake, 2 left, 3 right, so bits = 5 is
    // throttle with left.
    for (int bits = 0; bits < 16; ++bits) {
        const CarControls c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        EXPECT_EQ(FromRecordLine(ToRecordLine(c)), c) << bits;
        EXPECT_EQ(FromNetByte(ToNetByte(c)), c) << bits;
        // The fields in reverse order, so the two cars usually differ and a swap of their halves
        // shows: bits = 1 gives car 1 throttle only and car 2 right only.
        const CarControls other{c.right, c.left, c.brake, c.throttle};
        CarControls one, two;
        FromTwoCarLine(ToTwoCarLine(c, other), one, two);
        EXPECT_EQ(one, c) << bits;
        EXPECT_EQ(two, other) << bits;
    }
}

TEST(CarControls, FormsAreThoseOfTheFilesAndTheWire) {
    const struct {
        CarControls c;
        const char* line;
        uint8_t byte;
    } cases[] = {
        {{}, "  ", 0},
        {{.throttle = true}, "u ", netrace::kThrottle},
        {{.brake = true, .left = true}, "dl", netrace::kBrake | netrace::kLeft},
        {{.throttle = true, .brake = true, .right = true}, "*r", netrace::kThrottle | netrace::kBrake | netrace::kRight},
        {{true, true, true, true}, "**", netrace::kAllFlags},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ToRecordLine(k.c), k.line);
        EXPECT_EQ(ToNetByte(k.c), k.byte) << k.line;
    }
    // Car 1 fills the first two columns and car 2 the last two; blanks hold the places, so "u "
    // and " l" join as "u  l".
    EXPECT_EQ(ToTwoCarLine({.throttle = true}, {.left = true}), "u  l");
}

TEST(CarControls, ShortAndUnknownRecordLinesDriveOnlyWhatTheySay) {
    EXPECT_EQ(FromRecordLine(""), CarControls{});
    EXPECT_EQ(FromRecordLine("u"), CarControls{.throttle = true});
    EXPECT_EQ(FromRecordLine("xq"), CarControls{});
    // The first column is the pedals, '*' being both, and the second the steering; what follows
    // them is ignored.
    EXPECT_EQ(FromRecordLine("*rzz"), (CarControls{true, true, false, true}));
    // A two-car line cut short leaves car 2 without controls.
    CarControls one, two{true, true, true, true};
    // Car 2 starts with every control on, so the check below proves they are cleared rather than
    // left untouched.
    FromTwoCarLine("dl", one, two);
    EXPECT_EQ(one, (CarControls{.brake = true, .left = true}));
    EXPECT_EQ(two, CarControls{});
    // Three characters still give car 2 its pedal column; the absent fourth reads as no steering.
    FromTwoCarLine("u u", one, two);
    EXPECT_EQ(two, CarControls{.throttle = true});
}

}  // namespace
