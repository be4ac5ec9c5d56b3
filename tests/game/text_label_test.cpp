// text_label_test.cpp - TextLabel: menu styles, the shaken offset, literal
// texts, caption glyph positions (full-width glyphs two cells wide), centring
// and the default font restored after every draw.
#include <cstdlib>
#include <string>

#include "support/display_fixture.h"
#include "game/text_label.h"

namespace {

void ExpectDefaultFont() {
    EXPECT_EQ(textState.cellWidth, 8);
    EXPECT_EQ(textState.cellHeight, 16);
    EXPECT_EQ(textState.textColour, 0xFFFFFFu);
    EXPECT_STREQ(textState.faceName, "標準ゴシック");
}

plat::Surface Snapshot() { return *display->BackSurface(); }

TEST_F(DisplayTest, LabelConstructionDefaults) {
    TextLabel menu;
    EXPECT_TRUE(menu.text.empty());
    EXPECT_TRUE(menu.caption.empty());
    EXPECT_EQ(menu.frontColour, 0xFAFAFAu);
    EXPECT_EQ(menu.middleColour, 0xC8C8C8u);
    EXPECT_EQ(menu.backColour, 0x6E6E6Eu);

    TextLabel cap("３");
    EXPECT_EQ(cap.caption, "３");
    EXPECT_EQ(cap.glyphSize, 64);
    EXPECT_EQ(cap.frontColour, 0x0505FFu);
    EXPECT_EQ(cap.middleColour, 0x00009Bu);
    EXPECT_EQ(cap.backColour, 0x000037u);

    cap.Place(3, 4, "x");
    TextLabel copy = cap;
    EXPECT_EQ(copy.text, "x");
    EXPECT_EQ(copy.x, 3);
}

TEST_F(DisplayTest, BrightAndDimDifferOnlyInColour) {
    TextLabel label;
    label.Place(100, 200, "コース選択");
    // Opaque cells show exactly where each layer went, whatever its colour.
    SetTextBackground(kOpaque, RGBColour(0, 0, 255));
    Back().Fill(0);
    label.Draw(true);
    const plat::Surface bright = Snapshot();
    ExpectDefaultFont();
    Back().Fill(0);
    label.Draw(false);
    const plat::Surface dim = Snapshot();
    ExpectDefaultFont();

    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(bright.GetPixel(x, y) == 0, dim.GetPixel(x, y) == 0) << x << "," << y;
            differing += bright.GetPixel(x, y) != dim.GetPixel(x, y);
        }
    EXPECT_GT(differing, 50);
    // Three 16 x 16 layers at +0, +1, +2: "コース選択" is 5 full-width characters.
    const plat::Rect cells = InkBox(bright, 0);
    EXPECT_EQ(cells.left, 100);
    EXPECT_EQ(cells.top, 200);
    EXPECT_EQ(cells.right, 100 + 2 + 5 * 32);
    EXPECT_EQ(cells.bottom, 200 + 2 + 16);
}

TEST_F(DisplayTest, BrightLayersAreGreyShadowUnderWhite) {
    TextLabel label;
    Back().Fill(0);
    label.DrawBright(50, 50, "■");
    // Top layer white in the middle of the square; the shadows show at its lower right edge.
    EXPECT_EQ(Back().GetPixel(50 + 16, 50 + 8), 0xFFFFFFu);
    Back().Fill(0);
    label.DrawDim(50, 50, "■");
    EXPECT_EQ(Back().GetPixel(50 + 16, 50 + 8), 0x050505u);
    ExpectDefaultFont();
}

TEST_F(DisplayTest, ShakenMovesAllLayersByOneVerticalOffset) {
    TextLabel label;
    Back().Fill(0);
    std::srand(1);
    int seen[11] = {};
    for (int round = 0; round < 12; ++round) {
        Back().Fill(0);
        label.DrawShaken(200, 100, "ABC");
        const plat::Surface shaken = Snapshot();
        // It must be the bright picture at (200, 100 + d) for one d in -5..5.
        int match = -100;
        for (int d = -5; d <= 5 && match == -100; ++d) {
            Back().Fill(0);
            label.DrawBright(200, 100 + d, "ABC");
            if (SamePixels(shaken, *display->BackSurface())) match = d;
        }
        ASSERT_NE(match, -100) << "round " << round;
        ++seen[match + 5];
    }
    int distinct = 0;
    for (int n : seen) distinct += n > 0;
    EXPECT_GE(distinct, 3);  // it does shake
    ExpectDefaultFont();
}

TEST_F(DisplayTest, LabelTextIsDrawnLiterally) {
    TextLabel label;
    // As a format "%%" would be one "%"; drawn literally it is two half-width cells.
    SetTextBackground(kOpaque, RGBColour(0, 0, 255));
    Back().Fill(0);
    label.DrawBright(10, 10, "%%");
    EXPECT_EQ(InkBox(Back(), 0).right, 10 + 2 + 2 * 16);
    Back().Fill(0);
    label.DrawDim(10, 10, "%s%d%n");  // would crash or print garbage as a format
    EXPECT_EQ(InkBox(Back(), 0).right, 10 + 2 + 6 * 16);
}

TEST_F(DisplayTest, SingleCaptionGlyphSpansTwoCellsCentredOnTheMiddle) {
    TextLabel cap("３");
    SetTextBackground(kOpaque, RGBColour(0, 0, 255));
    Back().Fill(0);
    cap.DrawCaptionCentred();
    // Largest layer: cell 64, left edge 256, rows 208..272; the glyph is two cells wide.
    const plat::Rect cells = InkBox(Back(), 0);
    EXPECT_EQ(cells.left, 256);
    EXPECT_EQ(cells.top, 208);
    EXPECT_EQ(cells.right, 384);
    EXPECT_EQ(cells.bottom, 272);
    ExpectDefaultFont();

    // Transparent, as the game draws it: the ink lies inside those cells, about x 320.
    SetTextBackground(kTransparent, 0);
    Back().Fill(0);
    cap.DrawCaptionCentred();
    const plat::Rect ink = InkBox(Back(), 0);
    EXPECT_GE(ink.left, 256);
    EXPECT_LE(ink.right, 384);
    EXPECT_GE(ink.top, 208);
    EXPECT_LE(ink.bottom, 272);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 320, 8);
    // All three reds show: the front layer's solid strokes over the others.
    int front = 0, back = 0;
    for (int y = 208; y < 272; ++y)
        for (int x = 256; x < 384; ++x) {
            front += Back().GetPixel(x, y) == Back().ColourToPixel(0x0505FF);
            back += Back().GetPixel(x, y) == Back().ColourToPixel(0x000037);
        }
    EXPECT_GT(front, 100);
    EXPECT_GT(back, 20);
}

TEST_F(DisplayTest, CaptionLayersShareRightEdgeAndCentre) {
    TextLabel cap("■");
    SetTextBackground(kOpaque, RGBColour(0, 0, 255));
    // Each layer alone: glyph sizes 64, 57, 51 at (x - s, y - s / 2).
    Back().Fill(0);
    cap.DrawCaptionGlyph(300, 200, "■");
    const plat::Rect all = InkBox(Back(), 0);
    EXPECT_EQ(all.left, 300 - 64);
    EXPECT_EQ(all.top, 200 - 32);
    // The smallest layer is on top: its cell (x - 51.2 -> 248, y - 25.6 -> 174), 51 high.
    EXPECT_EQ(Back().GetPixel(248, 174), Back().ColourToPixel(RGBColour(0, 0, 255)));
    EXPECT_EQ(Back().GetPixel(248 + 102 - 1, 174 + 51 - 1), Back().ColourToPixel(RGBColour(0, 0, 255)));
}

TEST_F(DisplayTest, CaptionTextAdvancesByDoubleByteCount) {
    SetTextBackground(kOpaque, RGBColour(0, 0, 255));
    struct Case {
        const char* caption;
        int left, right;
    } cases[] = {
        // n = 6: x = trunc(320 - 4 * 44.8 * 0.5) = 230; glyphs at 230, 319, 409.
        {"３２１", 230 - 64, 409 + 64},
        // n = 3: x = 297; "A" (one cell) at 297, "３" at trunc(297 + 44.8) = 341.
        {"A３", 297 - 64, 341 + 64},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        TextLabel cap(c.caption);
        Back().Fill(0);
        cap.DrawCaptionCentred();
        const plat::Rect cells = InkBox(Back(), 0);
        EXPECT_EQ(cells.left, c.left) << c.caption;
        EXPECT_EQ(cells.right, c.right) << c.caption;
    }
    ExpectDefaultFont();
}

}  // namespace
