// text_test.cpp - the drawing calls on the back buffer: FillRectangle's clip
// rules, ClearBackBuffer in every format, lines, and DrawTextF with its
// backgrounds, line breaks, centring, 512-byte cut and the frame-rate read-out.
#include <string>

#include "support/display_fixture.h"

namespace {

struct FillCase {
    int left, top, right, bottom;
    int result;
    plat::Rect filled;  // empty when nothing is filled
};

TEST_F(DisplayTest, FillRectangleFollowsTheClipRules) {
    const FillCase cases[] = {
        {0, 0, 640, 480, 1, {0, 0, 640, 480}},         // the whole screen
        {640, 0, 700, 10, 0, {}},                      // starts at the right edge
        {0, 480, 10, 500, 0, {}},                      // starts at the bottom edge
        {-20, 0, -1, 10, 0, {}},                       // ends left of the clip area
        {0, -20, 10, -1, 0, {}},                       // ends above it
        {-20, 0, 0, 10, 1, {}},                        // touches it: accepted, nothing to fill
        {10, 20, 30, 25, 1, {10, 20, 30, 25}},         // right and bottom exclusive
        {600, 400, 5000, 5000, 1, {600, 400, 640, 480}},  // clamped
        {-100, -100, 3, 2, 1, {0, 0, 3, 2}},
    };
    for (const auto& c : cases) {
        Back().Fill(0);
        EXPECT_EQ(FillRectangle(c.left, c.top, c.right, c.bottom, RGBColour(0, 255, 0)), c.result) << c.left;
        const plat::Rect ink = InkBox(Back(), 0);
        EXPECT_EQ(ink.left, c.filled.left) << c.left << "," << c.top;
        EXPECT_EQ(ink.top, c.filled.top) << c.left << "," << c.top;
        EXPECT_EQ(ink.right, c.filled.right) << c.left << "," << c.top;
        EXPECT_EQ(ink.bottom, c.filled.bottom) << c.left << "," << c.top;
    }
    // A clip region limits the fill too.
    display->SetClipRegion(100, 100, 200, 200);
    Back().Fill(0);
    EXPECT_EQ(FillRectangle(0, 0, 640, 480, 0xFFFFFF), 1);
    const plat::Rect ink = InkBox(Back(), 0);
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.bottom, 200);
    EXPECT_EQ(FillRectangle(200, 0, 300, 10, 0xFFFFFF), 0);
}

TEST_F(DisplayTest, ClearBackBufferGivesBlackInEveryFormat) {
    for (plat::PixelFormat f : {plat::PixelFormat::Xrgb8888, plat::PixelFormat::Rgb565, plat::PixelFormat::Rgb555}) {
        UseBackFormat(f);
        Back().Fill(0x5A5A);
        ASSERT_EQ(ClearBackBuffer(0), 1);
        EXPECT_EQ(InkBox(Back(), 0).right, 0) << int(f);
        ASSERT_EQ(ClearBackBuffer(RGBColour(0, 0, 255)), 1);
        EXPECT_EQ(Back().GetPixel(639, 479), Back().ColourToPixel(RGBColour(0, 0, 255))) << int(f);
    }
}

TEST_F(DisplayTest, DrawLineLeavesOutTheEndPointAndStaysInside) {
    Back().Fill(0);
    ASSERT_EQ(DrawLine(0, 10, 640, 10, 0xC80000), 1);  // the game's full-width line
    EXPECT_EQ(InkBox(Back(), 0).left, 0);
    EXPECT_EQ(InkBox(Back(), 0).right, 640);
    EXPECT_EQ(Back().GetPixel(639, 10), Back().ColourToPixel(0xC80000));

    Back().Fill(0);
    DrawLine(5, 5, 9, 5, 0xFFFFFF);
    EXPECT_EQ(InkBox(Back(), 0).right, 9);  // end point not drawn
    Back().Fill(0);
    DrawLine(0, 0, 4, 4, 0xFFFFFF);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Back().GetPixel(i, i), 0u);
    EXPECT_EQ(Back().GetPixel(4, 4), 0u);

    // Far outside, and crossing a clip region: nothing written beyond the clip.
    display->SetClipRegion(100, 100, 200, 200);
    Back().Fill(0);
    DrawLine(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2, 0xFFFFFF);
    DrawLine(-100000, 150, 100000, 150, 0xFFFFFF);
    const plat::Rect ink = InkBox(Back(), 0);
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.top, 100);
    EXPECT_EQ(ink.right, 200);
    EXPECT_EQ(ink.bottom, 200);
}

TEST_F(DisplayTest, TransparentTextLeavesCellsUnfilledOpaqueFillsThem) {
    Back().Fill(0x102030);
    DrawTextF(100, 100, "A%d", 7);
    EXPECT_EQ(Back().GetPixel(100, 100), 0x102030u);
    EXPECT_EQ(Back().GetPixel(115, 115), 0x102030u);
    const plat::Rect ink = InkBox(Back(), 0x102030);
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.right, 116);

    Back().Fill(0x102030);
    SetTextBackground(kOpaque, RGBColour(255, 0, 0));
    DrawTextF(100, 100, "A%d", 7);
    EXPECT_EQ(Back().GetPixel(100, 100), 0xFF0000u);
    EXPECT_EQ(Back().GetPixel(115, 115), 0xFF0000u);
    const plat::Rect cells = InkBox(Back(), 0x102030);
    EXPECT_EQ(cells.left, 100);
    EXPECT_EQ(cells.top, 100);
    EXPECT_EQ(cells.right, 116);
    EXPECT_EQ(cells.bottom, 116);
}

TEST_F(DisplayTest, NewlinesDrawLeftAlignedLines) {
    SetTextBackground(kOpaque, RGBColour(255, 0, 0));
    Back().Fill(0);
    DrawTextF(50, 60, "%s\n%s\n\n%s", "ABC", "A", "漢字");
    // Cells: "ABC" 24 wide, "A" 8, an empty line, "漢字" 32, each 16 high, all at x 50.
    EXPECT_EQ(Back().GetPixel(50, 60), 0xFF0000u);
    EXPECT_EQ(Back().GetPixel(73, 75), 0xFF0000u);
    EXPECT_EQ(Back().GetPixel(74, 60), 0u);
    EXPECT_EQ(Back().GetPixel(50, 76), 0xFF0000u);
    EXPECT_EQ(Back().GetPixel(58, 76), 0u);
    EXPECT_EQ(Back().GetPixel(50, 92), 0u);  // the empty line
    EXPECT_EQ(Back().GetPixel(50, 108), 0xFF0000u);
    EXPECT_EQ(Back().GetPixel(81, 123), 0xFF0000u);
    EXPECT_EQ(InkBox(Back(), 0).bottom, 124);
}

TEST_F(DisplayTest, CentredTextIgnoresXAndCutsTooWideTextAtTheLeft) {
    SetTextCentred(1);
    SetTextBackground(kOpaque, RGBColour(255, 0, 0));
    Back().Fill(0);
    DrawTextF(0, 10, "%s", "ABCD");  // 32 wide
    const plat::Rect a = InkBox(Back(), 0);
    EXPECT_EQ(a.left, 304);
    EXPECT_EQ(a.right, 336);
    Back().Fill(0);
    DrawTextF(555, 10, "%s", "ABCD");
    EXPECT_EQ(InkBox(Back(), 0).left, 304);
    EXPECT_EQ(MeasureText("ABCD"), 32);

    // 50 full-width characters at 16 x 16 are 1600 wide: x = -480, cut at the left.
    SetTextFont(16, 16, 0xFFFFFF, "標準ゴシック");
    std::string wide;
    for (int i = 0; i < 50; ++i) wide += "漢";
    Back().Fill(0);
    DrawTextF(0, 10, "%s", wide.c_str());
    const plat::Rect w = InkBox(Back(), 0);
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.right, 640);

    // Odd differences halve toward zero: "ABC" (24) at 8 x 16 -> x 308.
    SetTextFont(8, 16, 0xFFFFFF, "標準ゴシック");
    Back().Fill(0);
    DrawTextF(0, 10, "ABC");
    EXPECT_EQ(InkBox(Back(), 0).left, 308);
    Back().Fill(0);
    SetTextFont(7, 16, 0xFFFFFF, "標準ゴシック");
    DrawTextF(0, 10, "ABC");  // 21 wide: (640 - 21) / 2 = 309
    EXPECT_EQ(InkBox(Back(), 0).left, 309);
}

TEST_F(DisplayTest, FormattedTextIsCutToItsBufferOnACharacterBoundary) {
    // 200 three-byte characters: 511 bytes hold 170 of them (510 bytes).
    std::string many;
    for (int i = 0; i < 200; ++i) many += "漢";
    SetTextBackground(kOpaque, RGBColour(255, 0, 0));
    Back().Fill(0);
    // Place the 170th character's cells at x 0..15: nothing may come after it.
    DrawTextF(-169 * 16, 0, "%s", many.c_str());
    const plat::Rect cells = InkBox(Back(), 0);
    EXPECT_EQ(cells.left, 0);
    EXPECT_EQ(cells.right, 16);

    // "AB" and 169 characters take 509 bytes; the 170th would be split by the
    // cut at 511, so it is left out rather than drawn as half a character.
    Back().Fill(0);
    DrawTextF(-(16 + 168 * 16), 0, "AB%s", many.c_str());
    EXPECT_EQ(InkBox(Back(), 0).left, 0);
    EXPECT_EQ(InkBox(Back(), 0).right, 16);
}

TEST_F(DisplayTest, DrawFrameRateDrawsAtXAndKeepsCentred) {
    measuredFrameRate = 19.5f;
    SetTextCentred(1);
    Back().Fill(0);
    EXPECT_FLOAT_EQ(DrawFrameRate(0, 0), 19.5f);
    const plat::Rect ink = InkBox(Back(), 0);
    EXPECT_LT(ink.left, 8);    // at x 0, not centred
    EXPECT_LE(ink.right, 32);  // "19.5": four cells of 8
    EXPECT_GT(ink.right, 24);
    EXPECT_EQ(textState.centred, 1);
}

TEST_F(DisplayTest, TextAtTheEdgesOrFarOutsideStaysInTheClip) {
    display->SetClipRegion(100, 100, 300, 200);
    SetTextFont(64, 128, 0xFFFFFF, "標準ゴシック");
    const int positions[] = {INT_MIN, -5000, 0, 90, 150, 290, 299, 300, 100000, INT_MAX};
    for (int x : positions)
        for (int y : positions) {
            Back().Fill(0);
            DrawTextF(x, y, "■漢\n%s", "■■");
            const plat::Rect ink = InkBox(Back(), 0);
            if (ink.right == 0) continue;
            ASSERT_GE(ink.left, 100) << x << "," << y;
            ASSERT_GE(ink.top, 100) << x << "," << y;
            ASSERT_LE(ink.right, 300) << x << "," << y;
            ASSERT_LE(ink.bottom, 200) << x << "," << y;
        }
}

}  // namespace
