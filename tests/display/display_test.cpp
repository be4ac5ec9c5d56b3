// display_test.cpp - Display set-up: mode choice per desktop depth with its log
// lines, pixel-format analysis, colour to pixel, clip region, work surface,
// releasing the surfaces and the screen-mode toggle.
#include <ostream>
#include <string>

#include "platform/settings.h"
#include "support/display_fixture.h"

namespace {

// Display set-up is run on simulated desktops of several depths, and the resulting mode, surfaces,
// channel layout and log are compared with a table of expected rows. The remaining tests work on
// the fixture's display and its back buffer: they read and write pixels directly, change the clip
// region, create and release surfaces, and toggle between full screen and window. Surface pointers
// and clip state belong to that shared display, so a release or a toggle changes what later calls
// in the same test see.
struct DepthCase {
    int desktop;
    int bitsPerPixel;
    plat::PixelFormat format;
    int modeFixed;
    // Both arrays run red, green, blue. A shift is the position of the channel's lowest bit and a
    // max its largest value, so 565 green is 5 and 63.
    uint16_t shifts[3], maxes[3];
    // All channel bits except the lowest of each channel. A masked pixel can be shifted right by
    // one to halve it without a bit falling into the next channel: in 565, 0xF7DE leaves out bits
    // 11, 5 and 0.
    uint32_t halfMask;
};
// A case prints as its desktop depth, which names its test: printed as bytes
// (padding too) it made a ctest name that changed from build to build.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << "Desktop" << c.desktop; }

class DisplaySetupTest : public DisplayTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DisplaySetupTest, ModeAndPixelFormatFollowTheDesktop) {
    const DepthCase& c = GetParam();
    testing::internal::CaptureStderr();
    // Start has to run inside the capture, because the log lines checked at the end are written
    // during set-up.
    Start(c.desktop);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(display->width, 640);
    EXPECT_EQ(display->height, 480);
    EXPECT_EQ(display->bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(display->modeFixed, c.modeFixed);
    EXPECT_EQ(display->bufferCount, 2);
    EXPECT_TRUE(display->IsFullScreen());
    EXPECT_EQ(display->cooperativeFlags, 0x11u);
    EXPECT_TRUE(display->IsReady());
    EXPECT_TRUE(display->CanStretch());
    ASSERT_NE(display->FrontSurface(), nullptr);
    ASSERT_NE(display->BackSurface(), nullptr);
    for (plat::Surface* s : {display->FrontSurface(), display->BackSurface()}) {
        EXPECT_EQ(s->Width(), 640);
        EXPECT_EQ(s->Height(), 480);
        EXPECT_EQ(s->Format(), c.format);
    }
    EXPECT_EQ(display->redShift, c.shifts[0]);
    EXPECT_EQ(display->greenShift, c.shifts[1]);
    EXPECT_EQ(display->blueShift, c.shifts[2]);
    EXPECT_EQ(display->redMax, c.maxes[0]);
    EXPECT_EQ(display->greenMax, c.maxes[1]);
    EXPECT_EQ(display->blueMax, c.maxes[2]);
    EXPECT_EQ(display->halfMask, c.halfMask);
    // Whole-screen clip rectangle.
    EXPECT_EQ(display->clipLeft, 0);
    EXPECT_EQ(display->clipTop, 0);
    EXPECT_EQ(display->clipRight, 640);
    EXPECT_EQ(display->clipBottom, 480);
    EXPECT_EQ(appState.hardware3D, 0);

    EXPECT_NE(log.find("標準のデバイスを使用します\n"), std::string::npos) << log;
    // This line reports the desktop's own depth and the next one the depth chosen, which can
    // differ: a desktop of 15 logs 15 here, then 16.
    EXPECT_NE(log.find("現在のディスプレイモードは" + std::to_string(c.desktop) + "bitカラーです\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(std::to_string(c.bitsPerPixel) + "bitカラーで起動します\n"), std::string::npos) << log;
}

// Depth and format are separate results. 24 keeps its depth but uses the Xrgb8888 layout, 15 is
// reported as 16 bits with 555 channels, and 8 is raised to 16, the one row with modeFixed set.
INSTANTIATE_TEST_SUITE_P(
    Depths, DisplaySetupTest,
    testing::Values(DepthCase{32, 32, plat::PixelFormat::Xrgb8888, 0, {16, 8, 0}, {255, 255, 255}, 0xFEFEFE},
                    DepthCase{24, 24, plat::PixelFormat::Xrgb8888, 0, {16, 8, 0}, {255, 255, 255}, 0xFEFEFE},
                    DepthCase{16, 16, plat::PixelFormat::Rgb565, 0, {11, 5, 0}, {31, 63, 31}, 0xF7DE},
                    DepthCase{15, 16, plat::PixelFormat::Rgb555, 0, {10, 5, 0}, {31, 31, 31}, 0x7BDE},
                    DepthCase{8, 16, plat::PixelFormat::Rgb565, 1, {11, 5, 0}, {31, 63, 31}, 0xF7DE}));

TEST_F(DisplayTest, FiveFiveFiveBackBufferAnalysis) {
    UseBackFormat(plat::PixelFormat::Rgb555);
    // Analysis is called directly on the changed back buffer and must give the same channel values
    // as the 15-bit desktop row.
    ASSERT_EQ(display->AnalysePixelFormat(), 1);
    EXPECT_EQ(display->redShift, 10);
    EXPECT_EQ(display->greenShift, 5);
    EXPECT_EQ(display->blueShift, 0);
    EXPECT_EQ(display->greenMax, 31);
    EXPECT_EQ(display->halfMask, 0x7BDEu);
}

TEST_F(DisplayTest, ColourToPixelReadsTheFirstPixelOnly) {
    Start(16);
    plat::Surface& s = Back();
    s.SetPixel(0, 0, 0x1234);
    // Pixels are two bytes wide here, so a four-byte read at the corner would take in this
    // neighbour as well. Its distinct value would show up in the result.
    s.SetPixel(1, 0, 0xABCD);
    // Invalid colour: the current top-left pixel, low 16 bits only.
    EXPECT_EQ(display->ColourToPixel(&s, kInvalidColour), 0x1234u);
    // A colour: its pixel value; the top-left pixel is put back.
    EXPECT_EQ(display->ColourToPixel(&s, RGBColour(255, 0, 0)), 0xF800u);
    EXPECT_EQ(s.GetPixel(0, 0), 0x1234u);
    EXPECT_EQ(s.GetPixel(1, 0), 0xABCDu);

    // All bits set is the failure value, returned both for no surface and for one that can't be
    // locked.
    EXPECT_EQ(display->ColourToPixel(nullptr, 0), 0xFFFFFFFFu);
    s.SetLost(true);  // cannot be locked
    EXPECT_EQ(display->ColourToPixel(&s, 0), 0xFFFFFFFFu);
    s.Restore();
}

TEST_F(DisplayTest, ClipRegionAllZeroMeansTheWholeScreen) {
    display->SetClipRegion(10, 20, 30, 40);
    EXPECT_TRUE(display->hasClipRegion);
    EXPECT_EQ(display->clipLeft, 10);
    EXPECT_EQ(display->clipBottom, 40);
    plat::Rect clip;
    ASSERT_NE(display->GetBackBufferDC(&clip), nullptr);
    EXPECT_EQ(clip.right, 30);

    // Four zeros remove the region instead of setting an empty one, so the bounds return to 640 x
    // 480 and the flag drops.
    display->SetClipRegion(0, 0, 0, 0);
    EXPECT_FALSE(display->hasClipRegion);
    EXPECT_EQ(display->clipRight, 640);
    EXPECT_EQ(display->clipBottom, 480);
    ASSERT_NE(display->GetBackBufferDC(&clip), nullptr);
    EXPECT_EQ(clip.right, 640);
    EXPECT_EQ(clip.bottom, 480);
}

TEST_F(DisplayTest, WorkSurfaceIsBlackAndKeyedOnItsCorner) {
    ASSERT_EQ(display->CreateWorkSurface(), 1);
    plat::Surface* w = display->WorkSurface();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Width(), 640);
    EXPECT_EQ(w->Height(), 480);
    // InkBox bounds the pixels that differ from the given value, so a right edge of 0 means none
    // differ from black.
    EXPECT_EQ(InkBox(*w, 0).right, 0);
    // The key makes the black work surface blit as nothing at all.
    Back().Fill(0x00FF00);
    Back().Blit(0, 0, *w);
    EXPECT_EQ(Back().GetPixel(320, 240), 0x00FF00u);
    display->ReleaseImageSurfaces();
    EXPECT_EQ(display->WorkSurface(), nullptr);
}

TEST_F(DisplayTest, ReleasedSurfacesMakeDrawingANoOp) {
    display->ReleaseSurfaces();
    EXPECT_FALSE(display->IsReady());
    EXPECT_EQ(display->FrontSurface(), nullptr);
    EXPECT_EQ(display->BackSurface(), nullptr);
    EXPECT_EQ(ClearBackBuffer(0), 0);
    EXPECT_EQ(FillRectangle(0, 0, 10, 10, 0xFFFFFF), 0);
    EXPECT_EQ(DrawLine(0, 0, 10, 10, 0xFFFFFF), 0);
    // There is no result to check; the call only has to return with no back buffer to draw on.
    DrawTextF(0, 0, "nothing %d", 1);
    EXPECT_EQ(display->CreatePalette(nullptr), 1);  // palettes: never needed, always fine
}

// A window asked for is a window: the display does not count as full screen, so
// the window's paint presents and the system keys pass.
TEST_F(DisplayTest, AWindowedStartCountsAsAWindow) {
    plat::Settings& settings = plat::MutableSettings();
    const plat::Settings saved = settings;
    for (const int depth : {32, 24, 16}) {
        settings.fullscreen = false;
        Start(depth);
        EXPECT_FALSE(display->IsFullScreen()) << depth;
        EXPECT_EQ(display->cooperativeFlags, 8u) << depth;
        EXPECT_TRUE(display->IsReady()) << depth;
        settings.fullscreen = true;
        Start(depth);
        EXPECT_TRUE(display->IsFullScreen()) << depth;
    }
    settings = saved;
}

TEST_F(DisplayTest, ToggleIsRefusedWhileTheModeIsLocked) {
    // The same pointer afterwards shows that the refused toggle did not rebuild the surfaces.
    plat::Surface* back = display->BackSurface();
    display->ToggleScreenMode();
    EXPECT_EQ(display->BackSurface(), back);
    EXPECT_TRUE(display->IsFullScreen());
}

TEST_F(DisplayTest, UnlockedToggleSwitchesModeAndRebuildsSurfaces) {
    display->lockScreenMode = 0;
    // Marks the old back buffer, so the zero read after the toggle can't come from a surface that
    // was kept.
    Back().Fill(0x123456);
    display->ToggleScreenMode();
    EXPECT_FALSE(display->IsFullScreen());
    EXPECT_EQ(display->cooperativeFlags, 8u);
    EXPECT_TRUE(display->IsReady());
    ASSERT_NE(display->BackSurface(), nullptr);
    EXPECT_EQ(Back().Format(), plat::PixelFormat::Xrgb8888);
    EXPECT_EQ(Back().GetPixel(5, 5), 0u);  // a new surface
    EXPECT_FALSE(display->hasClipRegion);   // released with the surfaces, not made again
    // The lock is still off, so a second toggle must lead back to full screen.
    display->ToggleScreenMode();
    EXPECT_TRUE(display->IsFullScreen());
}

}  // namespace
