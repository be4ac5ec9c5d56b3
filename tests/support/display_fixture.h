// display_fixture.h - a freshly set-up display for the display tests: headless
// backend, 32-bit desktop unless a test asks for another, default text state.
#pragma once
#include <gtest/gtest.h>

#include <climits>

#include "app/app_state.h"
#include "app/engine.h"
#include "display/display.h"
#include "display/text.h"
#include "platform/backend.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "support/surface_ink.h"

class DisplayTest : public testing::Test {
protected:
    void SetUp() override { Start(32); }
    void TearDown() override { plat::headless::SetDesktopBitsPerPixel(32); }

    // Sets the display up again from scratch for a desktop of that depth.
    void Start(int desktopBits) {
        plat::UseHeadlessBackend();
        BuildEngine();
        appState.Reset();
        display->ReleaseSurfaces();
        display->ReleaseImageSurfaces();
        display->modeFixed = 0;
        display->cooperativeFlags = 0;
        display->bitsPerPixel = 0;
        display->rasterOp = 13;
        display->presentationSuspended = 0;
        display->lockScreenMode = AppConfig::lockScreenMode;
        display->sixteenBitFormat = plat::PixelFormat::Rgb565;
        plat::headless::SetDesktopBitsPerPixel(desktopBits);
        ASSERT_EQ(display->Setup(), 1);
        SetTextFont(8, 16, 0xFFFFFF, "標準ゴシック");
    }

    // Replaces the back buffer by one of another format (black).
    void UseBackFormat(plat::PixelFormat f) {
        display->backSurface = std::make_unique<plat::Surface>(640, 480, f);
    }

    plat::Surface& Back() { return *display->BackSurface(); }
};

inline bool SamePixels(const plat::Surface& a, const plat::Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}
