// present_test.cpp - presentation: the whole picture copied to the front
// surface, the two split-screen halves squeezed from the 639 x 479 source, the
// present count, and the lost-surface step of the main thread.
#include <atomic>
#include <string>
#include <thread>

#include "display/present.h"
#include "support/display_fixture.h"

namespace {

// Every back-buffer pixel names its own position (and a tag per picture).
void DrawPositionPicture(plat::Surface& s, uint32_t tag) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, tag << 20 | uint32_t(x) << 9 | uint32_t(y));
}

TEST_F(DisplayTest, PresentFrameCopiesTheBackBufferAndCounts) {
    DrawPositionPicture(Back(), 1);
    const uint64_t before = display->PresentCount();
    ASSERT_EQ(PresentFrame(), 1);
    EXPECT_EQ(display->PresentCount(), before + 1);
    EXPECT_TRUE(SamePixels(*display->FrontSurface(), Back()));
}

TEST_F(DisplayTest, TwoHalvesShowBothPicturesSqueezed) {
    DrawPositionPicture(Back(), 1);
    ASSERT_EQ(PresentLeftHalf(), 1);
    DrawPositionPicture(Back(), 2);
    ASSERT_EQ(PresentRightHalf(), 1);

    const plat::Surface& f = *display->FrontSurface();
    int maxX = 0, maxY = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = f.GetPixel(x, y);
            const uint32_t tag = p >> 20;
            const int sx = int((p >> 9) & 0x3FF), sy = int(p & 0x1FF);
            ASSERT_EQ(tag, x < 320 ? 1u : 2u) << x << "," << y;
            // Each half is the source squeezed to half width, full height.
            const int hx = x < 320 ? x : x - 320;
            ASSERT_NEAR(sx, hx * 639.0 / 320.0, 2.0) << x << "," << y;
            ASSERT_NEAR(sy, y * 479.0 / 480.0, 1.0) << x << "," << y;
            maxX = std::max(maxX, sx);
            maxY = std::max(maxY, sy);
        }
    // The last column and the last row of the back buffer are left out.
    EXPECT_EQ(maxX, 638);
    EXPECT_EQ(maxY, 478);
}

// The window gets whole frames: the two halves of a split screen reach it
// together, once, when the frame ends; a whole picture goes at once.
TEST_F(DisplayTest, SplitScreenHalvesReachTheWindowTogetherOncePerFrame) {
    Back().Fill(0x0000FF);
    ASSERT_EQ(PresentFrame(), 1);
    const uint64_t shown = display->ShownCount();
    ASSERT_NE(display->ShownSurface(), nullptr);
    EXPECT_TRUE(SamePixels(*display->ShownSurface(), Back()));

    DrawPositionPicture(Back(), 1);
    ASSERT_EQ(PresentLeftHalf(), 1);
    DrawPositionPicture(Back(), 2);
    ASSERT_EQ(PresentRightHalf(), 1);
    // Nothing of the new frame on the window yet: it still shows the old picture whole.
    EXPECT_EQ(display->ShownCount(), shown);
    EXPECT_EQ(display->ShownSurface()->GetPixel(10, 10), display->ShownSurface()->GetPixel(630, 470));

    ShowComposedFrame();
    EXPECT_EQ(display->ShownCount(), shown + 1);
    EXPECT_TRUE(SamePixels(*display->ShownSurface(), *display->FrontSurface()));
    EXPECT_EQ(display->ShownSurface()->GetPixel(10, 10) >> 20, 1u);
    EXPECT_EQ(display->ShownSurface()->GetPixel(630, 10) >> 20, 2u);

    ShowComposedFrame();  // a frame that presented nothing shows nothing new
    EXPECT_EQ(display->ShownCount(), shown + 1);
}

// The window keeps the picture it was handed and shows it without the lock, so
// nothing may draw into it afterwards: the front surface goes on from a copy
// (what a half or a rectangle leaves keeps showing the last frame), or, for a
// whole picture, from a recycled buffer that the blit overwrites entirely.
TEST_F(DisplayTest, APictureHandedToTheWindowIsNeverWrittenAgain) {
    Back().Fill(0x0000FF);
    ASSERT_EQ(PresentFrame(), 1);
    const std::shared_ptr<const plat::Surface> first = display->ShownPicture();
    ASSERT_NE(first, nullptr);
    const plat::Surface firstAsShown = *first;

    DrawPositionPicture(Back(), 1);
    ASSERT_EQ(PresentLeftHalf(), 1);
    EXPECT_TRUE(SamePixels(*first, firstAsShown));
    {
        const plat::Surface& f = *display->FrontSurface();
        EXPECT_EQ(f.GetPixel(10, 10) >> 20, 1u);
        EXPECT_EQ(f.GetPixel(630, 470), firstAsShown.GetPixel(630, 470));  // the old right half
    }
    ShowComposedFrame();
    const std::shared_ptr<const plat::Surface> second = display->ShownPicture();
    ASSERT_NE(second, first);
    const plat::Surface secondAsShown = *second;

    // Whole pictures, one after another, while the window still holds both.
    for (uint32_t tag : {3u, 4u, 5u}) {
        DrawPositionPicture(Back(), tag);
        ASSERT_EQ(PresentFrame(), 1);
        EXPECT_TRUE(SamePixels(*display->ShownSurface(), Back())) << tag;
        EXPECT_TRUE(SamePixels(*display->FrontSurface(), Back())) << tag;
    }
    EXPECT_TRUE(SamePixels(*first, firstAsShown));
    EXPECT_TRUE(SamePixels(*second, secondAsShown));

    // A colour-keyed back buffer leaves the keyed pixels as they were.
    const plat::Surface before = *display->ShownSurface();
    Back().Fill(0x00FF00);
    Back().SetPixel(7, 9, 0x123456);
    Back().SetColourKey(true, 0x00FF00);
    ASSERT_EQ(PresentFrame(), 1);
    Back().SetColourKey(false, 0);
    const plat::Surface& f = *display->ShownSurface();
    EXPECT_EQ(f.GetPixel(7, 9), 0x123456u);
    EXPECT_EQ(f.GetPixel(100, 200), before.GetPixel(100, 200));
    EXPECT_EQ(f.GetPixel(639, 479), before.GetPixel(639, 479));
}

// A whole presentation hands the back buffer's pixels to the window without a
// copy; the back buffer still holds its picture for the next frame to draw on,
// at either depth, and no picture handed over changes afterwards.
TEST_F(DisplayTest, TheBackBufferKeepsItsPictureAcrossWholePresentations) {
    for (int bits : {32, 16}) {
        Start(bits);
        DrawPositionPicture(Back(), 1);
        const plat::Surface drawn = Back();
        ASSERT_EQ(PresentFrame(), 1);
        const std::shared_ptr<const plat::Surface> first = display->ShownPicture();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(SamePixels(*first, drawn)) << bits;
        EXPECT_TRUE(SamePixels(Back(), drawn)) << bits;

        // Drawing on what is there, as a 2D screen does.
        Back().SetPixel(5, 6, 0x00FF00 & Back().ColourToPixel(0x00FF00));
        const plat::Surface drawnAgain = Back();
        ASSERT_EQ(PresentFrame(), 1);
        EXPECT_TRUE(SamePixels(*display->ShownSurface(), drawnAgain)) << bits;
        EXPECT_TRUE(SamePixels(*first, drawn)) << bits;

        // Nothing drawn in between: the same picture again, counted each time.
        for (int i = 0; i < 2; ++i) {
            const uint64_t shown = display->ShownCount();
            ASSERT_EQ(PresentFrame(), 1);
            EXPECT_EQ(display->ShownCount(), shown + 1);
            EXPECT_TRUE(SamePixels(*display->ShownSurface(), drawnAgain)) << bits;
            EXPECT_TRUE(SamePixels(Back(), drawnAgain)) << bits;
        }

        // A frame that overwrites the whole back buffer (a 3D frame) needs nothing back.
        const std::shared_ptr<const plat::Surface> before = display->ShownPicture();
        display->BackSurfaceToOverwrite()->Fill(0x1F);
        ASSERT_EQ(PresentFrame(), 1);
        EXPECT_EQ(display->ShownSurface()->GetPixel(0, 0), 0x1Fu) << bits;
        EXPECT_EQ(display->ShownSurface()->GetPixel(639, 479), 0x1Fu) << bits;
        EXPECT_TRUE(SamePixels(*before, drawnAgain)) << bits;

        // Halves after a whole presentation read the back buffer's own picture.
        DrawPositionPicture(Back(), 2);
        ASSERT_EQ(PresentFrame(), 1);
        ASSERT_EQ(PresentLeftHalf(), 1);
        EXPECT_EQ(display->FrontSurface()->GetPixel(0, 0), Back().GetPixel(0, 0)) << bits;
        EXPECT_EQ(display->FrontSurface()->GetPixel(100, 0), Back().GetPixel(200, 0)) << bits;  // (2 * 100 + 1) * 639 / 640
        EXPECT_TRUE(SamePixels(*first, drawn)) << bits;
    }
}

TEST_F(DisplayTest, PresentToRectsStretchIntoTheGivenRectangle) {
    Back().Fill(0xFF0000);
    display->FrontSurface()->Fill(0);
    ASSERT_EQ(PresentToRect(100, 50, 200, 150), 1);
    EXPECT_EQ(InkBox(*display->FrontSurface(), 0).left, 100);
    EXPECT_EQ(InkBox(*display->FrontSurface(), 0).bottom, 150);

    DrawPositionPicture(Back(), 3);
    ASSERT_EQ(PresentRectToRect(0, 0, 10, 10, 40, 30, 50, 40), 1);  // one to one
    EXPECT_EQ(display->FrontSurface()->GetPixel(0, 0), 3u << 20 | 40u << 9 | 30u);
    EXPECT_EQ(display->FrontSurface()->GetPixel(9, 9), 3u << 20 | 49u << 9 | 39u);
    EXPECT_EQ(PresentRectToRect(0, 0, 10, 10, 630, 0, 650, 10), 0);  // source beyond the buffer
}

TEST_F(DisplayTest, LostFrontSurfaceIsRestoredAtTheEndOfTheFrame) {
    display->FrontSurface()->SetLost(true);
    display->BackSurface()->SetLost(true);
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(PresentLeftHalf(), 0);

    testing::internal::CaptureStderr();
    EndOfFrameDisplayStep();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Flont/Back Bufferを復元します。\n");
    EXPECT_FALSE(display->FrontSurface()->IsLost());
    EXPECT_FALSE(display->BackSurface()->IsLost());
    EXPECT_EQ(PresentFrame(), 1);

    testing::internal::CaptureStderr();
    EndOfFrameDisplayStep();  // nothing lost: nothing logged, nothing presented
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DisplayTest, MainThreadNeverSeesAHalfPresentedPicture) {
    // The game thread presents whole pictures of one colour each; the main thread
    // reads the front surface under its lock as it shows it.
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (uint32_t i = 1; i <= 60; ++i) {
            Back().Fill(i);
            PresentFrame();
        }
        done = true;
    });
    int torn = 0, looks = 0;
    while (!done || looks == 0) {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface& f = *display->FrontSurface();
        const uint32_t first = f.GetPixel(0, 0);
        torn += f.GetPixel(639, 479) != first || f.GetPixel(320, 240) != first;
        ++looks;
    }
    game.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(display->FrontSurface()->GetPixel(100, 100), 60u);
}

}  // namespace
