// text_test.cpp - the FreeType text renderer: the face mapping to a
// Japanese font, cell widths (a full-width character is two cells), glyph
// placement in its cells, transparent and opaque backgrounds, line breaks,
// clipping, the three pixel formats, and the UTF-8 helpers.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gfx2d/text_renderer.h"
#include "platform/surface.h"
#include "support/surface_ink.h"
#include "support/temp_folder.h"

using plat::PixelFormat;
using plat::Rect;
using plat::Surface;
using plat::TextStyle;

namespace {

constexpr const char* kFace = "標準ゴシック";

TextStyle Style(int w, int h, COLORREF colour = 0xFFFFFF) {
    TextStyle s;
    s.cellWidth = w;
    s.cellHeight = h;
    s.colour = colour;
    s.faceName = kFace;
    return s;
}

Rect Whole(const Surface& s) { return Rect{0, 0, s.Width(), s.Height()}; }

int InkCount(const Surface& s, uint32_t background) {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) n += s.GetPixel(x, y) != background;
    return n;
}

TEST(Gfx2dText, StandardGothicMapsToAJapaneseFont) {
    const std::string file = plat::ResolvedFontFile(kFace);
    EXPECT_NE(file.find("gothic"), std::string::npos) << file;  // IPAGothic's file
    // A face that is not installed still gets a font that has Japanese.
    const std::string other = plat::ResolvedFontFile("No Such Face 123");
    EXPECT_EQ(other.find("DejaVu"), std::string::npos) << other;
    EXPECT_FALSE(other.empty());
}

TEST(Gfx2dText, Utf8Helpers) {
    struct Case {
        const char* text;
        int doubleByteLength;
    } cases[] = {{"", 0}, {"ABC", 3}, {"３", 2}, {"ｱｲ", 2}, {"┓┏", 4}, {"○×↑↓←→", 12}, {"A漢b", 4}};
    for (const auto& c : cases) EXPECT_EQ(plat::DoubleByteLength(c.text), c.doubleByteLength) << c.text;

    const std::string kanji = "漢字";  // 6 bytes
    for (size_t len = 0; len <= 6; ++len)
        EXPECT_EQ(plat::Utf8SafeLength(kanji.c_str(), len), len / 3 * 3) << len;
    EXPECT_EQ(plat::Utf8SafeLength("ab", 2), 2u);

    uint32_t cp;
    EXPECT_EQ(plat::DecodeUtf8("\xE3\x82", &cp), 1);  // cut sequence
    EXPECT_EQ(cp, 0xFFFDu);
    EXPECT_EQ(plat::DecodeUtf8("\xC0\x80", &cp), 1);  // overlong
    EXPECT_EQ(cp, 0xFFFDu);
    EXPECT_EQ(plat::DecodeUtf8("ア", &cp), 3);
    EXPECT_EQ(cp, 0x30A2u);
}

TEST(Gfx2dText, WidthCountsTwoCellsPerFullWidthCharacter) {
    EXPECT_EQ(plat::TextWidth("AB", Style(8, 16)), 16);
    EXPECT_EQ(plat::TextWidth("３", Style(8, 16)), 16);
    EXPECT_EQ(plat::TextWidth("カー３", Style(16, 16)), 96);
    EXPECT_EQ(plat::TextWidth("A\nBCD\nE", Style(8, 16)), 24);  // widest line
    EXPECT_EQ(plat::TextWidth("", Style(8, 16)), 0);
}

TEST(Gfx2dText, JapaneseGlyphsAreDrawnInsideTheirCells) {
    // Each character alone on a black surface at (20, 10), cell 16 x 16: the ink
    // lies in its two cells (32 x 16), a pixel of overhang allowed.
    const char* glyphs[] = {"カ", "漢", "３", "┓", "┏", "■", "▲", "▼", "○", "×", "↑", "↓", "←", "→", "ゴ"};
    for (const char* g : glyphs) {
        Surface s(80, 40, PixelFormat::Xrgb8888);
        plat::DrawText(s, 20, 10, g, Style(16, 16), Whole(s));
        Rect ink = InkBox(s, 0);
        EXPECT_GT(InkCount(s, 0), 15) << g;
        EXPECT_GE(ink.left, 19) << g;
        EXPECT_LE(ink.right, 20 + 32 + 1) << g;
        EXPECT_GE(ink.top, 10 - 1) << g;
        EXPECT_LE(ink.bottom, 10 + 16 + 1) << g;
        // Full-width glyphs fill a good part of both cells.
        EXPECT_GT(ink.right - ink.left, 8) << g;
    }
}

TEST(Gfx2dText, BaselineSitsAtTheCellsAscent) {
    // "H" stands on the baseline; its top is well below the cell top.
    Surface s(40, 40, PixelFormat::Xrgb8888);
    plat::DrawText(s, 4, 8, "H", Style(8, 16), Whole(s));
    Rect ink = InkBox(s, 0);
    EXPECT_GE(ink.bottom, 8 + 12);
    EXPECT_LE(ink.bottom, 8 + 15);
    EXPECT_GE(ink.top, 8 + 1);
    EXPECT_GE(ink.left, 4);
    EXPECT_LE(ink.right, 4 + 8);

    // A "■" at 64 x 128 (the large figures' size) is about 128 wide and tall.
    Surface big(200, 160, PixelFormat::Xrgb8888);
    plat::DrawText(big, 10, 10, "■", Style(64, 128), Whole(big));
    Rect b = InkBox(big, 0);
    EXPECT_GT(b.right - b.left, 90);
    EXPECT_LE(b.right, 10 + 128 + 1);
    EXPECT_GT(b.bottom - b.top, 80);
    EXPECT_LE(b.bottom, 10 + 128 + 1);
}

TEST(Gfx2dText, TransparentLeavesCellsUnfilledOpaqueFillsThem) {
    Surface t(60, 30, PixelFormat::Xrgb8888);
    t.Fill(0x123456);
    plat::DrawText(t, 5, 5, "A", Style(8, 16), Whole(t));
    EXPECT_EQ(t.GetPixel(5, 5), 0x123456u);   // cell corner untouched
    EXPECT_EQ(t.GetPixel(12, 20), 0x123456u);
    EXPECT_GT(InkCount(t, 0x123456), 10);

    Surface o(60, 30, PixelFormat::Xrgb8888);
    o.Fill(0x123456);
    TextStyle st = Style(8, 16);
    st.opaque = true;
    st.background = RGBColour(0, 0, 255);  // blue: 0x0000FF as a pixel
    plat::DrawText(o, 5, 5, "A３", st, Whole(o));
    EXPECT_EQ(o.GetPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(o.GetPixel(5 + 24 - 1, 5 + 16 - 1), 0x0000FFu);  // last cell of the line
    EXPECT_EQ(o.GetPixel(5 + 24, 5), 0x123456u);                // just after it
    EXPECT_EQ(o.GetPixel(4, 5), 0x123456u);
    EXPECT_EQ(o.GetPixel(5, 5 + 16), 0x123456u);
}

TEST(Gfx2dText, LineBreaksStartAgainAtX) {
    Surface one(60, 60, PixelFormat::Xrgb8888), two(60, 60, PixelFormat::Xrgb8888);
    plat::DrawText(one, 10, 4, "AB", Style(8, 16), Whole(one));
    plat::DrawText(two, 10, 4, "AB\nAB", Style(8, 16), Whole(two));
    // The second line is the first moved 16 pixels down.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            uint32_t expect = one.GetPixel(x, y);
            if (y >= 20) expect = one.GetPixel(x, y - 16);
            if (y >= 20 && y < 20 + 16 && one.GetPixel(x, y) != 0) expect = two.GetPixel(x, y);
            ASSERT_EQ(two.GetPixel(x, y), expect) << x << "," << y;
        }
}

TEST(Gfx2dText, NothingOutsideTheClipIsWritten) {
    const Rect clip{10, 10, 50, 40};
    const int xs[] = {INT_MIN, -100000, -40, -7, 0, 9, 30, 45, 49, 50, 1000, INT_MAX - 5};
    const int ys[] = {INT_MIN, -100000, -20, 0, 5, 25, 38, 39, 40, INT_MAX - 5};
    for (int x : xs)
        for (int y : ys) {
            Surface s(60, 50, PixelFormat::Rgb565);
            plat::DrawText(s, x, y, "■漢ABC\n■■■", Style(16, 16), clip);
            Rect ink = InkBox(s, 0);
            if (ink.right == 0) continue;
            ASSERT_GE(ink.left, clip.left) << x << "," << y;
            ASSERT_GE(ink.top, clip.top) << x << "," << y;
            ASSERT_LE(ink.right, clip.right) << x << "," << y;
            ASSERT_LE(ink.bottom, clip.bottom) << x << "," << y;
        }
    // A clip that reaches past the surface is cut to it.
    Surface small(20, 20, PixelFormat::Xrgb8888);
    plat::DrawText(small, 12, 12, "■■", Style(16, 16), Rect{-100, -100, 100, 100});
    EXPECT_NE(small.GetPixel(19, 19), 0u);
}

TEST(Gfx2dText, DrawsInEveryPixelFormat) {
    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        Surface s(40, 30, f);
        plat::DrawText(s, 4, 4, "■", Style(8, 16, RGBColour(255, 0, 0)), Whole(s));
        // The middle of the square is solid red in the surface's own format.
        EXPECT_EQ(s.GetPixel(4 + 8, 4 + 8), s.ColourToPixel(RGBColour(255, 0, 0))) << int(f);
        EXPECT_EQ(s.GetPixel(1, 1), 0u);
    }
}

}  // namespace

namespace {

// A font fontconfig knows of that turns out unusable when the text is drawn.
class BrokenFont : public TempFolderTest {
protected:
    BrokenFont() : TempFolderTest("korrin-fonts-") {}
};

enum class Breakage { Truncated, Fifo, Missing };

// In a process of its own (fontconfig's state is the process's): fontconfig
// sees the fonts whole, then IPAGothic breaks, then the game's face draws.
// Exits 0 when the text left ink on the surface.
[[noreturn]] void DrawAfterTheFontBroke(const std::string& dir, Breakage breakage, bool withProportional) {
    mkdir((dir + "/fonts").c_str(), 0700);
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                          "<fontconfig><dir>" << dir << "/fonts</dir><cachedir>" << dir
                                       << "/cache</cachedir></fontconfig>\n";
    auto copy = [&](const char* from, const char* to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(dir + "/fonts/" + to, std::ios::binary) << in.rdbuf();
    };
    copy("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "ipag.ttf");
    copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf");
    if (withProportional) copy("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", "ipagp.ttf");
    setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
    if (!FcInit()) std::exit(3);
    const std::string font = dir + "/fonts/ipag.ttf";
    switch (breakage) {
    case Breakage::Truncated: truncate(font.c_str(), 200000); break;  // the glyphs' table cut off
    case Breakage::Fifo:
        unlink(font.c_str());
        mkfifo(font.c_str(), 0600);
        break;
    case Breakage::Missing: unlink(font.c_str()); break;
    }
    Surface s(64, 32, PixelFormat::Xrgb8888);
    s.Fill(0);
    plat::DrawText(s, 0, 0, withProportional ? "あ" : "A", Style(16, 16), Whole(s));
    std::exit(InkCount(s, 0) > 20 ? 0 : 1);
}

TEST_F(BrokenFont, IsLoggedWithItsPathAndAnotherFontDrawsTheText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        Breakage breakage;
        bool withProportional;
        const char* said;  // after what the first font's trouble is logged
    };
    const Case cases[] = {
        {Breakage::Truncated, true, "代わりにフォント\\[.*ipagp.ttf\\]を使います"},
        {Breakage::Fifo, true, "代わりにフォント\\[.*ipagp.ttf\\]を使います"},
        {Breakage::Missing, false, "日本語のフォントがありません。代わりにフォント\\[.*DejaVuSans.ttf\\]を使います"},
        {Breakage::Truncated, false, "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(DrawAfterTheFontBroke(dir, c.breakage, c.withProportional), testing::ExitedWithCode(0),
                    std::string("フォント\\[.*/fonts/ipag.ttf\\]を使えません.*") + c.said);
    }
}

}  // namespace
