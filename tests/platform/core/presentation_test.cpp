// presentation_test.cpp - the way to the screen without a display: where the
// picture lies in outputs of many sizes, the sharp scaler's taps (mixing only
// at the edges of enlarged pixels), the scaler's output, the scaling setting
// and UTF-8 repair of texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/presentation.h"

namespace {

using plat::ScaleMode;

TEST(Presentation, PictureFitsWithItsAspectKeptCentredBetweenBlackBars) {
    struct Case {
        int outW, outH;
        plat::Rect dst;
        int sharpPrescale;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}, 1},        // the window
        {1920, 1080, {240, 0, 1680, 1080}, 2},  // 2.25 times
        {1280, 1024, {0, 32, 1280, 992}, 2},    // bars above and below
        {1366, 768, {171, 0, 1195, 768}, 1},    // 1.6 times
        {1280, 720, {160, 0, 1120, 720}, 1},    // 1.5 times
        {2560, 1440, {320, 0, 2240, 1440}, 3},  // 3 times
        {3840, 2160, {480, 0, 3360, 2160}, 4},  // 4.5 times
        {1280, 960, {0, 0, 1280, 960}, 2},      // exactly twice
        {800, 600, {0, 0, 800, 600}, 1},
        {641, 481, {0, 0, 641, 481}, 1},        // one pixel more each way
        {320, 240, {0, 0, 320, 240}, 1},        // smaller than the picture
        {640, 100, {253, 0, 386, 100}, 1},      // very wide
        {1, 1, {0, 0, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        const plat::PictureLayout l = plat::FitPicture(640, 480, c.outW, c.outH, ScaleMode::Sharp);
        EXPECT_EQ(l.dst.left, c.dst.left) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.dst.top, c.dst.top) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.dst.right, c.dst.right) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.dst.bottom, c.dst.bottom) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.prescale, c.sharpPrescale) << c.outW << "x" << c.outH;
        // The other modes place the picture the same way and enlarge in one stage.
        for (ScaleMode m : {ScaleMode::Smooth, ScaleMode::Nearest}) {
            const plat::PictureLayout o = plat::FitPicture(640, 480, c.outW, c.outH, m);
            EXPECT_EQ(o.dst.left, l.dst.left);
            EXPECT_EQ(o.dst.right, l.dst.right);
            EXPECT_EQ(o.dst.bottom, l.dst.bottom);
            EXPECT_EQ(o.prescale, 1);
        }
    }
    const plat::PictureLayout none = plat::FitPicture(640, 480, 0, 480, ScaleMode::Sharp);
    EXPECT_EQ(none.dst.right - none.dst.left, 0);
}

int Mixed(const std::vector<plat::ScaleTap>& taps) {
    int n = 0;
    for (const plat::ScaleTap& t : taps) n += t.weight != 0;
    return n;
}

TEST(Presentation, SharpTapsMixOnlyAtTheEdgesOfTheEnlargedPixels) {
    // A whole multiple is pure pixel repetition, in every mode but smooth.
    for (ScaleMode m : {ScaleMode::Sharp, ScaleMode::Nearest}) {
        const std::vector<plat::ScaleTap> twice = plat::ScaleTaps(640, 1280, m, 2);
        EXPECT_EQ(Mixed(twice), 0);
        for (int x = 0; x < 1280; ++x) ASSERT_EQ(twice[x].a, x / 2);
    }
    // The same size is a copy whatever the mode.
    for (ScaleMode m : {ScaleMode::Sharp, ScaleMode::Smooth, ScaleMode::Nearest}) {
        const std::vector<plat::ScaleTap> same = plat::ScaleTaps(480, 480, m, 1);
        EXPECT_EQ(Mixed(same), 0);
        for (int y = 0; y < 480; ++y) ASSERT_EQ(same[y].a, y);
    }

    // 2.25 times (1080 lines from 480): sharp mixes only where an output pixel
    // straddles two source pixels (about one per source edge), smooth almost
    // everywhere.
    const std::vector<plat::ScaleTap> sharp = plat::ScaleTaps(480, 1080, ScaleMode::Sharp, 2);
    const std::vector<plat::ScaleTap> smooth = plat::ScaleTaps(480, 1080, ScaleMode::Smooth, 1);
    EXPECT_LE(Mixed(sharp), 480 * 5 / 4);
    EXPECT_GE(Mixed(smooth), 1080 * 8 / 10);
    for (size_t i = 0; i < sharp.size(); ++i) {
        const plat::ScaleTap& t = sharp[i];
        // Neighbours only, in order, every source line reached, none left out.
        ASSERT_TRUE(t.weight == 0 ? t.b == t.a : t.b == t.a + 1) << i;
        ASSERT_GE(t.weight, 0);
        ASSERT_LT(t.weight, 256);
        if (i > 0) {
            ASSERT_TRUE(t.a == sharp[i - 1].a || t.a == sharp[i - 1].a + 1) << i;
        }
    }
    EXPECT_EQ(sharp.front().a, 0);
    EXPECT_EQ(sharp.back().a, 479);
    // Nearest never mixes.
    EXPECT_EQ(Mixed(plat::ScaleTaps(640, 1440, ScaleMode::Nearest, 1)), 0);
}

TEST(Presentation, ScalerFillsTheBarsBlackAndKeepsPixelsWhole) {
    // A 4 x 2 picture of distinct colours into 10 x 4: twice, centred, bars of 1.
    const std::vector<uint32_t> src = {0x110000, 0x220000, 0x330000, 0x440000,
                                       0x000011, 0x000022, 0x000033, 0x000044};
    std::vector<uint32_t> out(10 * 4, 0xDEADBEEF);
    plat::PictureScaler scaler;
    scaler.Scale(src.data(), 4, 4, 2, out.data(), 10, 10, 4, ScaleMode::Sharp);
    EXPECT_EQ(scaler.Layout().dst.left, 1);
    EXPECT_EQ(scaler.Layout().dst.right, 9);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(out[y * 10 + 0], 0u);
        EXPECT_EQ(out[y * 10 + 9], 0u);
        for (int x = 1; x < 9; ++x) ASSERT_EQ(out[y * 10 + x], src[(y / 2) * 4 + (x - 1) / 2]) << x << "," << y;
    }

    // A black / white edge at 1.5 times: sharp leaves pure pixels with at most
    // one mixed column between them, smooth mixes more.
    std::vector<uint32_t> edge(8 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) edge[y * 8 + x] = x < 4 ? 0 : 0xFFFFFF;
    auto mixedColumns = [&](ScaleMode m) {
        std::vector<uint32_t> o(12 * 3);
        plat::PictureScaler s;
        s.Scale(edge.data(), 8, 8, 2, o.data(), 12, 12, 3, m);
        int n = 0;
        for (int x = 0; x < 12; ++x) n += o[x] != 0 && o[x] != 0xFFFFFF;
        return n;
    };
    EXPECT_LE(mixedColumns(ScaleMode::Sharp), 2);
    EXPECT_EQ(mixedColumns(ScaleMode::Nearest), 0);
    EXPECT_GE(mixedColumns(ScaleMode::Smooth), 1);
}

// The picture at its own size is copied as it is in every mode, whether the rows
// follow each other or either side has room after each row (left untouched).
TEST(Presentation, ScalerCopiesAPictureAtItsOwnSizeWhateverThePitches) {
    const int w = 5, h = 3;
    for (ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Smooth, ScaleMode::Nearest}) {
        for (int srcPitch : {w, w + 2}) {
            for (int outPitch : {w, w + 3}) {
                std::vector<uint32_t> src(static_cast<size_t>(srcPitch) * h);
                for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(0x10203 * (i + 1)) & 0xFFFFFF;
                std::vector<uint32_t> out(static_cast<size_t>(outPitch) * h, 0xDEADBEEF);
                plat::PictureScaler scaler;
                scaler.Scale(src.data(), srcPitch, w, h, out.data(), outPitch, w, h, mode);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < outPitch; ++x) {
                        const uint32_t want = x < w ? src[static_cast<size_t>(y) * srcPitch + x] : 0xDEADBEEF;
                        ASSERT_EQ(out[static_cast<size_t>(y) * outPitch + x], want)
                            << int(mode) << " " << srcPitch << " " << outPitch << ": " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(Presentation, ScaleSettingTakesTheThreeNamesAndTheEnvironmentWins) {
    unsetenv("KORRIN_SCALE");
    EXPECT_EQ(plat::CurrentScaleMode(), ScaleMode::Sharp);  // the default
    EXPECT_TRUE(plat::SetScaleSetting("smooth"));
    EXPECT_EQ(plat::CurrentScaleMode(), ScaleMode::Smooth);
    EXPECT_FALSE(plat::SetScaleSetting("bicubic"));
    EXPECT_FALSE(plat::SetScaleSetting(nullptr));
    EXPECT_EQ(plat::CurrentScaleMode(), ScaleMode::Smooth);  // unchanged by a bad value
    setenv("KORRIN_SCALE", "Nearest", 1);
    EXPECT_EQ(plat::CurrentScaleMode(), ScaleMode::Nearest);
    setenv("KORRIN_SCALE", "blurry", 1);  // not a name: the setting holds
    EXPECT_EQ(plat::CurrentScaleMode(), ScaleMode::Smooth);
    unsetenv("KORRIN_SCALE");
    EXPECT_TRUE(plat::SetScaleSetting("sharp"));
}

TEST(Presentation, TextsAreMadeValidUtf8) {
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"Couldn't find matching render driver", "Couldn't find matching render driver"},
        {"ウインドウ", "ウインドウ"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE3\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},         // a character cut short
        {"latin-1 caf\xE9!", "latin-1 caf\xEF\xBF\xBD!"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ValidUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(plat::ValidUtf8(nullptr), "");
}

}  // namespace
