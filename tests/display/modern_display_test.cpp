// modern_display_test.cpp - the modern display: surfaces at the window's size,
// the 2D layout in the centred 4:3 area at its scale, text rasterized at that
// scale with a dark edge, split-screen halves at their own shape, and the
// surfaces following a resized window.
#include <cmath>

#include "display/present.h"
#include "platform/frame_loop.h"
#include "platform/settings.h"
#include "support/display_fixture.h"

namespace {

// Checks how the modern mode maps the fixed 640 x 480 drawing coordinates onto surfaces of the
// window's size. Each test sets an output size, starts the display, draws with the ordinary 2D
// functions and reads pixels or layout values back. Presented pictures are read from the shown
// surface, which is separate from the back buffer and may keep an older size. Mode and output size
// are process-wide settings, so they have to be set before Start and put back when the test ends.
class ModernDisplayTest : public DisplayTest {
protected:
    // Start comes last because it builds the surfaces from the mode and size set here. It may be
    // called repeatedly within one test to rebuild them for another size.
    void StartModern(int w, int h) {
        plat::MutableSettings().video = plat::VideoMode::Modern;
        plat::headless::SetOutputSize(w, h);
        Start(32);
    }
    // The settings go back to classic and the modern surfaces are released before the base fixture
    // does its own clean-up.
    void TearDown() override {
        plat::MutableSettings().video = plat::VideoMode::Classic;
        plat::headless::SetOutputSize(0, 0);
        display->ReleaseSurfaces();
        display->modern = false;
        DisplayTest::TearDown();
    }
};

// The scale is the smaller of width / 640 and height / 480, and the space left over is halved. For
// 1920 x 1080 that is min(3, 2.25) = 2.25, an area 1440 wide, and left = (1920 - 1440) / 2 = 240.
// 1280 x 1024 is limited by its width instead: scale 2, 960 high, top = 32.
TEST_F(ModernDisplayTest, SurfacesAtTheWindowsSizeAndTheTextAreaCentredAtItsScale) {
    struct Case {
        int w, h;
        float scale;
        int left, top;
    } cases[] = {
        {1920, 1080, 2.25f, 240, 0}, {2560, 1080, 2.25f, 560, 0}, {1280, 1024, 2.0f, 0, 32},
        {640, 480, 1.0f, 0, 0},      {800, 600, 1.25f, 0, 0},     {1366, 768, 1.6f, 171, 0},
    };
    for (const Case& c : cases) {
        StartModern(c.w, c.h);
        EXPECT_EQ(display->BackSurfaceForState()->Width(), c.w);
        EXPECT_EQ(display->BackSurfaceForState()->Height(), c.h);
        EXPECT_EQ(display->FrontSurfaceToRead()->Width(), c.w);
        EXPECT_EQ(display->FrontSurfaceToRead()->Height(), c.h);
        const Display::Area2D& a = display->Layout2D();
        EXPECT_FLOAT_EQ(a.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(a.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(a.top, c.top) << c.w << "x" << c.h;
        // The 2D coordinates stay the game's own.
        EXPECT_EQ(display->width, 640);
        EXPECT_EQ(display->height, 480);
    }
}

// The table follows 20 steps a second: the refresh rate, or max_fps where that is lower, divided
// by 20 and rounded to the nearest. 144 Hz gives 7.2, so 7; 75 Hz gives 3.75, so 4; a cap of 30
// gives 1.5, so 2. A max_fps of 0 sets no cap.
TEST_F(ModernDisplayTest, PicturesPerStepFollowTheRefreshUnderTheCap) {
    struct Case {
        int refresh, maxFps, pictures;
    } cases[] = {
        {20, 0, 1}, {60, 0, 3}, {144, 0, 7}, {60, 30, 2}, {60, 20, 1}, {60, 1000, 3}, {320, 0, 16}, {75, 0, 4},
    };
    for (const Case& c : cases) {
        plat::headless::SetDisplayRefreshRate(c.refresh);
        plat::MutableSettings().maxFps = c.maxFps;
        StartModern(640, 480);
        EXPECT_EQ(display->picturesPerStep, c.pictures) << c.refresh << " Hz, max_fps " << c.maxFps;
    }
    plat::headless::SetDisplayRefreshRate(0);
    plat::MutableSettings().maxFps = 0;
    plat::MutableSettings().video = plat::VideoMode::Classic;
    // The modern mode makes 3 pictures a step at 60 Hz, so the 1 below comes from the classic mode
    // and not from a slow display.
    plat::headless::SetDisplayRefreshRate(60);
    Start(32);
    EXPECT_EQ(display->picturesPerStep, 1);  // classic: one picture a step, always
    // Reset by hand, because this fixture's TearDown puts back only the mode and the output size.
    plat::headless::SetDisplayRefreshRate(0);
}

TEST_F(ModernDisplayTest, ClassicIgnoresTheWindowsSize) {
    plat::headless::SetOutputSize(1920, 1080);
    Start(32);
    EXPECT_FALSE(display->modern);
    EXPECT_EQ(display->BackSurfaceForState()->Width(), 640);
    EXPECT_EQ(display->FrontSurfaceToRead()->Height(), 480);
    display->SetSplitView(true);  // nothing for classic
    EXPECT_EQ(display->BackSurfaceForState()->Width(), 640);
}

TEST_F(ModernDisplayTest, TextIsRasterizedAtTheScaleWithADarkEdge) {
    ClearBackBuffer(0x808080);
    DrawTextF(100, 100, "H");
    // The classic rendering is the reference. The background is read from a corner pixel, so the
    // box holds whatever differs from the colour actually stored.
    const plat::Rect small = InkBox(Back(), Back().GetPixel(0, 0));
    // Without a real glyph here the scaled sizes expected below would mean nothing.
    ASSERT_GT(small.bottom - small.top, 4);

    StartModern(1920, 1080);
    ClearBackBuffer(0x808080);
    DrawTextF(100, 100, "H");
    const plat::Surface& b = Back();
    const plat::Rect big = InkBox(b, b.GetPixel(0, 0));
    const double want = (small.bottom - small.top) * 2.25;
    // The glyph's height at the scale, give or take a pixel of hinting, plus the edge.
    EXPECT_NEAR(big.bottom - big.top, want + 2 * 2, 4.0);
    // 240 is the left side of the centred area, and the dark edge reaches 2 pixels further out.
    // The top has no such offset, since the area fills the full height at 1080.
    EXPECT_NEAR(big.left, 240 + small.left * 2.25 - 2, 4.0);
    EXPECT_NEAR(big.top, small.top * 2.25 - 2, 4.0);
    int white = 0, black = 0;
    for (int y = big.top; y < big.bottom; ++y)
        for (int x = big.left; x < big.right; ++x) {
            // Only pure white and pure black count. The grey background and blended pixels are
            // neither, so the totals measure the glyph's body and its edge.
            if (b.GetPixel(x, y) == 0xFFFFFFu) ++white;
            if (b.GetPixel(x, y) == 0x000000u) ++black;
        }
    EXPECT_GT(white, 40);  // drawn whole, not a pixel per source pixel blown up
    EXPECT_GT(black, 40);  // the edge

    // A dark text is not thickened by a dark edge.
    SetTextFont(8, 16, 0x202020, "標準ゴシック");
    ClearBackBuffer(0x808080);
    DrawTextF(100, 100, "H");
    black = 0;
    // The whole surface is searched, so a stray edge pixel anywhere would be found.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) black += b.GetPixel(x, y) == 0x000000u;
    EXPECT_EQ(black, 0);
    // Compared with the bare scaled height, without the 2 * 2 pixels that the edge added above.
    EXPECT_NEAR(InkBox(b, b.GetPixel(0, 0)).bottom - InkBox(b, b.GetPixel(0, 0)).top, want, 3.0);
}

TEST_F(ModernDisplayTest, LinesAndRectanglesKeepTheirPlaceInTheArea) {
    StartModern(1920, 1080);
    ClearBackBuffer(0);
    FillRectangle(0, 0, 640, 480, 0x0000FF);  // the whole 4:3 area, red
    const plat::Surface& b = Back();
    // The area covers columns 240 to 1679, as 240 + 640 * 2.25 = 1680 is the first one past it.
    // Both sides of each border are read, so a shift of one pixel shows.
    EXPECT_EQ(b.GetPixel(239, 540), 0u);
    EXPECT_NE(b.GetPixel(240, 540), 0u);
    EXPECT_NE(b.GetPixel(1679, 540), 0u);
    EXPECT_EQ(b.GetPixel(1680, 540), 0u);
    ClearBackBuffer(0);
    DrawLine(0, 240, 640, 240, 0xFFFFFF);
    EXPECT_NE(b.GetPixel(240, 540), 0u);
    EXPECT_NE(b.GetPixel(1679, 540), 0u);
    // Column 1680 is left unchecked, so the line's end point may fall on it. The row is 240 * 2.25
    // = 540.
    EXPECT_EQ(b.GetPixel(1681, 540), 0u);
}

TEST_F(ModernDisplayTest, SplitHalvesAreViewsOfTheirOwnShapeSideBySide) {
    StartModern(1921, 1080);
    {
        // The split lasts as long as this object: the closing brace ends it, and the full-width
        // view is checked after that.
        const SplitScreenView split;
        ASSERT_EQ(display->BackSurfaceForState()->Width(), 960);
        ASSERT_EQ(display->BackSurfaceForState()->Height(), 1080);
        // A half is 960 wide, so width decides: 960 / 640 = 1.5. The area is then 720 high and
        // centred at (1080 - 720) / 2 = 180.
        EXPECT_FLOAT_EQ(display->Layout2D().scale, 1.5f);
        EXPECT_EQ(display->Layout2D().top, 180);
        ClearBackBuffer(0x0000FF);
        ASSERT_EQ(PresentLeftHalf(), 1);
        ClearBackBuffer(0x00FF00);
        ASSERT_EQ(PresentRightHalf(), 1);
        ShowComposedFrame();
        const plat::Surface& shown = *display->ShownSurface();
        ASSERT_EQ(shown.Width(), 1921);
        // Top, middle and bottom rows show that each half fills the full height, beyond the 2D
        // area. Column 960, left over when 1921 is halved, is not checked.
        for (int y : {0, 539, 1079}) {
            EXPECT_EQ(shown.GetPixel(0, y), 0xFF0000u);
            EXPECT_EQ(shown.GetPixel(959, y), 0xFF0000u);
            EXPECT_EQ(shown.GetPixel(961, y), 0x00FF00u);
            EXPECT_EQ(shown.GetPixel(1920, y), 0x00FF00u);
        }
    }
    EXPECT_EQ(display->BackSurfaceForState()->Width(), 1921);
    // (1921 - 1440) / 2 is 240.5, cut down to 240.
    EXPECT_EQ(display->Layout2D().left, 240);
}

TEST_F(ModernDisplayTest, TheSurfacesFollowAResizedWindowBetweenFrames) {
    StartModern(1920, 1080);
    ClearBackBuffer(0xFFFFFF);
    ASSERT_EQ(PresentFrame(), 1);
    plat::headless::SetOutputSize(1280, 720);
    // The new size is taken up here, between frames, and not by SetOutputSize itself.
    ShowComposedFrame();
    EXPECT_EQ(display->BackSurfaceForState()->Width(), 1280);
    EXPECT_EQ(display->FrontSurfaceToRead()->Height(), 720);
    EXPECT_FLOAT_EQ(display->Layout2D().scale, 1.5f);
    EXPECT_EQ(display->ShownSurface()->Width(), 1920);  // the last picture stays until the next
    ClearBackBuffer(0x0000FF);
    ASSERT_EQ(PresentFrame(), 1);
    EXPECT_EQ(display->ShownSurface()->Width(), 1280);
    // Drawing colours hold red in the low byte and pixels hold it in the high one, so 0x0000FF
    // reads back as 0xFF0000. The last pixel shows that the new picture covers the new size.
    EXPECT_EQ(display->ShownSurface()->GetPixel(1279, 719), 0xFF0000u);
}

}  // namespace
