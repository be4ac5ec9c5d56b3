// The brand logo screen: "ＫＥＬＯ" white on black, centred; only a fresh press of
// an arrow key or Space asks to skip.
#include <gtest/gtest.h>

#include "testing/test_host.h"
#include "display/display.h"
#include "game/flow/title_sequence.h"
#include "platform/input.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace {

class BrandLogo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartLibraryForTests(), 1); }
    void TearDown() override { StopLibraryForTests(); }
};

TEST_F(BrandLogo, DrawsTheNameWhiteOnBlackInTheMiddle) {
    bool skip = false;
    DrawBrandLogo(skip);
    EXPECT_FALSE(skip);
    const plat::Surface& back = *display->BackSurface();
    int lit = 0, litOutside = 0, minX = 640, maxX = -1;
    for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x) {
            COLORREF c = back.PixelToColour(back.GetPixel(x, y));
            if (c == 0) continue;
            bool inside = x >= 288 && x < 352 && y >= 202 && y < 218;
            (inside ? lit : litOutside)++;
            if (inside && c == 0xFFFFFF) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(litOutside, 0);
    // The four letters spread over the cell row, centred on x = 320.
    EXPECT_LT(minX, 300);
    EXPECT_GT(maxX, 340);
}

TEST_F(BrandLogo, SkipKeys) {
    struct Case {
        int key;
        bool skips;
    } cases[] = {{vk::Up, true},     {vk::Down, true}, {vk::Left, true}, {vk::Right, true},
                 {vk::Space, true},  {'B', false},     {vk::Return, false}, {vk::Escape, false}};
    for (const Case& c : cases) {
        plat::headless::ReleaseAllKeys();
        bool skip = false;
        DrawBrandLogo(skip);  // all keys up: codes back to 0
        DrawBrandLogo(skip);
        plat::headless::SetKeyDown(c.key, true);
        DrawBrandLogo(skip);
        EXPECT_EQ(skip, c.skips) << c.key;
        skip = false;
        DrawBrandLogo(skip);  // held, not pressed again
        EXPECT_FALSE(skip) << c.key;
    }
    plat::headless::ReleaseAllKeys();
}

}  // namespace
