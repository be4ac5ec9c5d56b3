// surface_test.cpp - pixel surfaces: colour conversion in the three
// formats, clipped fills, blits with format conversion and colour key, the
// stretch blit's sampling, PNG output read back through zlib, and surfaces whose
// pixels live in memory someone else provides (copies, assignment, moves).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

using plat::PixelFormat;
using plat::Rect;
using plat::Surface;

namespace {

// Small surfaces are built, drawn on through the public calls and read back pixel by pixel against
// values worked out by hand. Fills, keys and SetPixel take raw values in the surface's own format,
// while COLORREF and ARGB colours must first pass through ColourToPixel or ArgbToPixel. The PNG
// test goes further, writing a file and walking its chunks before inflating the rows. The later
// tests hand a surface a CountedStore, whose counter shows when the memory is released as the
// surface is copied, assigned, moved or swapped.
struct ColourCase {
    PixelFormat format;
    COLORREF colour;
    uint32_t pixel;
};

TEST(Gfx2dSurface, ColourToPixelInEveryFormat) {
    const ColourCase cases[] = {
        {PixelFormat::Xrgb8888, RGBColour(0x12, 0x34, 0x56), 0x123456},
        {PixelFormat::Xrgb8888, 0xFFFFFF, 0xFFFFFF},
        {PixelFormat::Rgb565, RGBColour(255, 0, 0), 0xF800},
        {PixelFormat::Rgb565, RGBColour(0, 255, 0), 0x07E0},
        {PixelFormat::Rgb565, RGBColour(0, 0, 255), 0x001F},
        {PixelFormat::Rgb565, 0xFFFFFF, 0xFFFF},
        {PixelFormat::Rgb555, RGBColour(255, 0, 0), 0x7C00},
        {PixelFormat::Rgb555, RGBColour(0, 255, 0), 0x03E0},
        {PixelFormat::Rgb555, 0xFFFFFF, 0x7FFF},
        {PixelFormat::Rgb565, 0, 0},
    };
    for (const auto& c : cases) {
        Surface s(2, 2, c.format);
        EXPECT_EQ(s.ColourToPixel(c.colour), c.pixel) << int(c.format) << " " << std::hex << c.colour;
        // Full-intensity and zero channels survive the round trip exactly.
        EXPECT_EQ(s.ColourToPixel(s.PixelToColour(c.pixel)), c.pixel);
    }
    Surface s(1, 1, PixelFormat::Rgb565);
    // A 5-bit channel of 31 has to widen to 255; a plain shift by 3 would stop at 248 and white
    // would come back grey.
    EXPECT_EQ(s.PixelToColour(0xFFFF), 0xFFFFFFu);
    // The top byte is alpha and leaves no trace: green 255 becomes 63 in six bits, and 63 << 5 is
    // 0x07E0.
    EXPECT_EQ(s.ArgbToPixel(0xFF00FF00u), 0x07E0u);
}

TEST(Gfx2dSurface, FillRectIsClippedToTheSurface) {
    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        Surface s(8, 6, f);
        // Right and bottom are exclusive, so after clipping the fill covers x 0 to 2 and y 4 to 5.
        s.FillRect(Rect{-5, 4, 3, 100}, 7);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(s.GetPixel(x, y), (x < 3 && y >= 4) ? 7u : 0u) << x << "," << y;
        // Right and bottom lie before left and top. Pixel (3, 3) is between the two corners, so it
        // would turn 9 if the rectangle were put in order instead of being taken as empty.
        s.FillRect(Rect{5, 5, 2, 2}, 9);  // empty: nothing
        EXPECT_EQ(s.GetPixel(3, 3), 0u);
        // Outside reads answer 0 and writes are ignored.
        s.SetPixel(-1, 0, 5);
        s.SetPixel(8, 0, 5);
        EXPECT_EQ(s.GetPixel(-1, 0), 0u);
        // x 8 is one past the last column, on the last row, where an unchecked read of tightly
        // packed rows would leave the pixel memory.
        EXPECT_EQ(s.GetPixel(8, 5), 0u);
    }
}

TEST(Gfx2dSurface, BlitConvertsClipsAndSkipsTheColourKey) {
    Surface src(4, 3, PixelFormat::Xrgb8888);
    src.Fill(0xFF0000);
    src.SetPixel(1, 1, 0x00FF00);
    src.SetPixel(2, 1, 0x000001);  // the key
    // The key is a pixel value of the source and has to be compared before conversion: 0x000001
    // loses its low blue bit in Rgb565 and would become 0, the same as black.
    src.SetColourKey(true, 0x000001);

    Surface dst(5, 4, PixelFormat::Rgb565);
    dst.Fill(0x001F);
    // Source columns 0 to 2 land on x 2 to 4 and column 3 is cut off; rows 0 to 2 land on y 1 to
    // 3. The keyed pixel (2, 1) therefore belongs at (4, 2).
    ASSERT_TRUE(dst.Blit(2, 1, src));  // hangs over the right edge
    EXPECT_EQ(dst.GetPixel(1, 1), 0x001Fu);
    EXPECT_EQ(dst.GetPixel(2, 1), 0xF800u);
    EXPECT_EQ(dst.GetPixel(3, 2), 0x07E0u);
    EXPECT_EQ(dst.GetPixel(4, 2), 0x001Fu);  // keyed pixel left the blue through
    EXPECT_EQ(dst.GetPixel(4, 3), 0xF800u);

    Surface neg(3, 3, PixelFormat::Xrgb8888);
    ASSERT_TRUE(neg.Blit(-3, -1, src));  // only the source column x 3 lands
    // The offset (-3, -1) puts source pixel (3, 1) here, which is red.
    EXPECT_EQ(neg.GetPixel(0, 0), 0xFF0000u);
    ASSERT_TRUE(neg.Blit(1000, -1000, src));  // far outside: nothing, no crash
}

// Blits of whole rows (the whole-picture presentation) against what each pixel
// must get: shifted up and down, clipped at the top and bottom, in both depths,
// and the near misses that must go row by row (narrower source, x offset).
TEST(Gfx2dSurface, BlitOfWholeRowsLandsEveryRowWhereItBelongs) {
    struct Case {
        PixelFormat format;
        int srcW, srcH, x, y;
    } cases[] = {
        {PixelFormat::Xrgb8888, 5, 4, 0, 0},  {PixelFormat::Xrgb8888, 5, 4, 0, 1},
        {PixelFormat::Xrgb8888, 5, 4, 0, -2}, {PixelFormat::Xrgb8888, 5, 7, 0, -1},
        {PixelFormat::Xrgb8888, 5, 2, 0, 3},  {PixelFormat::Xrgb8888, 5, 4, 0, 4},
        {PixelFormat::Rgb565, 5, 4, 0, 1},    {PixelFormat::Rgb565, 5, 6, 0, -1},
        {PixelFormat::Xrgb8888, 4, 4, 0, 0},  {PixelFormat::Xrgb8888, 5, 4, 1, 0},
        {PixelFormat::Xrgb8888, 5, 4, -1, 1},
    };
    for (const Case& c : cases) {
        Surface src(c.srcW, c.srcH, c.format);
        // The value tells row and column apart, so a misplaced row shows up. The largest, 0x1000 +
        // 6 * 16 + 4 = 0x1064, still fits a 16-bit pixel, and none equals the background 7.
        for (int y = 0; y < c.srcH; ++y)
            for (int x = 0; x < c.srcW; ++x) src.SetPixel(x, y, uint32_t(0x1000 + y * 16 + x));
        Surface dst(5, 4, c.format);
        dst.Fill(0x7);
        // Success does not depend on anything being drawn: at y 4 the source lies wholly below the
        // four rows, and the call must still return true.
        ASSERT_TRUE(dst.Blit(c.x, c.y, src));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Maps the destination pixel back to its source. With the 5 x 7 source at y -1,
                // destination rows 0 to 3 come from source rows 1 to 4, and rows 0, 5 and 6 are
                // dropped.
                const int sx = x - c.x, sy = y - c.y;
                const bool covered = sx >= 0 && sx < c.srcW && sy >= 0 && sy < c.srcH;
                EXPECT_EQ(dst.GetPixel(x, y), covered ? src.GetPixel(sx, sy) : 0x7u)
                    << c.srcW << "x" << c.srcH << " at " << c.x << "," << c.y << ": " << x << "," << y;
            }
        }
    }
}

TEST(Gfx2dSurface, StretchBlitSamplesNearestAndRefusesBadRects) {
    Surface src(4, 2, PixelFormat::Xrgb8888);
    // Row 0 holds 1 to 4 and row 1 holds 11 to 14, so a sampled value names the source pixel it
    // came from.
    for (int x = 0; x < 4; ++x) {
        src.SetPixel(x, 0, uint32_t(x + 1));
        src.SetPixel(x, 1, uint32_t(x + 11));
    }
    Surface dst(2, 1, PixelFormat::Xrgb8888);
    ASSERT_TRUE(dst.StretchBlit(Rect{0, 0, 2, 1}, src, Rect{0, 0, 4, 2}));
    // Pixel centres at source x 1 and 3, source row 1.
    EXPECT_EQ(dst.GetPixel(0, 0), 12u);
    EXPECT_EQ(dst.GetPixel(1, 0), 14u);

    Surface big(8, 4, PixelFormat::Rgb555);
    ASSERT_TRUE(big.StretchBlit(Rect{-4, 0, 4, 4}, src, Rect{0, 0, 4, 2}));  // clipped on the left
    // The scale comes from the whole 8-pixel-wide rectangle, not its visible half. Destination x 0
    // is its fifth column, centred at 4.5 * 4 / 8 = 2.25, so source x 2 is sampled, which holds 3.
    EXPECT_EQ(big.GetPixel(0, 0), big.ArgbToPixel(3));

    // Only the destination is clipped; a source rectangle reaching past the source's width of 4 is
    // refused.
    EXPECT_FALSE(dst.StretchBlit(Rect{0, 0, 2, 1}, src, Rect{0, 0, 5, 2}));  // source out of range
    EXPECT_FALSE(dst.StretchBlit(Rect{0, 0, 0, 1}, src, Rect{0, 0, 4, 2}));  // empty destination
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the caller's size check catches
    // before any indexing.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// PNG stores its numbers high byte first. The casts come before the shifts because a byte of 0x80
// or more, promoted to int, would overflow when shifted by 24.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

TEST(Gfx2dSurface, WritePngHoldsThePixelsAsRgb) {
    Surface s(3, 2, PixelFormat::Rgb565);
    s.SetPixel(0, 0, s.ColourToPixel(RGBColour(255, 0, 0)));
    s.SetPixel(2, 1, s.ColourToPixel(0xFFFFFF));
    const std::string path = testing::TempDir() + "gfx2d_surface_test.png";
    ASSERT_TRUE(plat::WritePng(path.c_str(), s));
    std::vector<uint8_t> f = ReadFile(path);
    // The signature takes 8 bytes, IHDR 25, and IDAT and IEND 12 each without data. This must stop
    // the test on a short file, since fixed offsets are read next.
    ASSERT_GT(f.size(), 8u + 25 + 12 + 12);
    EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 4), "PNG");
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "IHDR");
    EXPECT_EQ(Be32(&f[16]), 3u);
    EXPECT_EQ(Be32(&f[20]), 2u);
    // Each chunk's CRC over type and data.
    size_t at = 8;
    std::vector<uint8_t> idat;
    while (at + 12 <= f.size()) {
        uint32_t len = Be32(&f[at]);
        // A wrong length would send the CRC and the copy below past the end of the buffer.
        ASSERT_LE(at + 12 + len, f.size());
        uLong crc = crc32(0, &f[at + 4], 4 + len);
        EXPECT_EQ(Be32(&f[at + 8 + len]), uint32_t(crc));
        // assign replaces what was there, so the inflate below relies on the whole zlib stream
        // sitting in one IDAT chunk.
        if (std::string(f.begin() + at + 4, f.begin() + at + 8) == "IDAT") idat.assign(&f[at + 8], &f[at + 8] + len);
        at += 12 + len;
    }
    EXPECT_EQ(at, f.size());
    // Two rows, each a filter byte followed by 3 pixels of 3 bytes: 20 bytes in all.
    std::vector<uint8_t> raw(2 * (1 + 9));
    // uncompress reads this as the room available and writes back the bytes produced, so the check
    // after it catches a stream that is too short.
    uLongf rawLen = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawLen, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawLen, raw.size());
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 255);
    EXPECT_EQ(raw[2], 0);
    // Row 1 starts at 10; past its filter byte, pixel 2 begins at 6, so its red is byte 17 and its
    // blue byte 19.
    EXPECT_EQ(raw[10 + 1 + 6], 255);
    EXPECT_EQ(raw[10 + 1 + 8], 255);
    std::remove(path.c_str());

    EXPECT_FALSE(plat::WritePng("/nonexistent-dir/x.png", s));
}

// Memory of its own that tells when it goes.
class CountedStore final : public plat::PixelStore {
public:
    // The bytes start as 0xAB, not 0, so a surface that reads black must have cleared the store
    // itself.
    CountedStore(size_t bytes, int& alive) : bytes_(bytes, 0xAB), alive_(alive) { ++alive_; }
    ~CountedStore() override { --alive_; }
    uint8_t* Data() override { return bytes_.data(); }
    size_t Size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    // Refers to the test's own counter, which has to outlive the store because the destructor
    // writes to it.
    int& alive_;
};

TEST(Gfx2dSurface, PixelsInAStoreAreBlackAndCopiesHaveMemoryOfTheirOwn) {
    int alive = 0;
    {
        auto store = std::make_unique<CountedStore>(4 * 3 * 4, alive);
        // Taken before the move, after which the unique_ptr is null.
        const uint8_t* memory = store->Data();
        Surface s(4, 3, PixelFormat::Xrgb8888, std::move(store));
        ASSERT_NE(s.Store(), nullptr);
        EXPECT_EQ(s.Pixels(), memory);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(s.GetPixel(x, y), 0u) << x << "," << y;
        s.SetPixel(1, 2, 0x123456);

        const Surface copy = s;
        EXPECT_EQ(copy.Store(), nullptr);
        EXPECT_NE(copy.Pixels(), s.Pixels());
        EXPECT_EQ(copy.GetPixel(1, 2), 0x123456u);
        s.SetPixel(1, 2, 0x654321);
        EXPECT_EQ(copy.GetPixel(1, 2), 0x123456u);

        // Same size and format: the store stays, the pixels are copied into it.
        Surface other(4, 3, PixelFormat::Xrgb8888);
        other.SetPixel(3, 0, 0xABCDEF);
        other.SetColourKey(true, 7);
        // The colour key is assigned along with the pixels, and the earlier 0x123456-era contents
        // are overwritten: (1, 2) goes back to 0.
        s = other;
        EXPECT_EQ(s.Pixels(), memory);
        EXPECT_EQ(s.GetPixel(3, 0), 0xABCDEFu);
        EXPECT_EQ(s.GetPixel(1, 2), 0u);
        EXPECT_TRUE(s.HasColourKey());
        EXPECT_EQ(alive, 1);

        // Moved: the memory goes along; the surface left behind is empty.
        Surface moved = std::move(s);
        EXPECT_EQ(moved.Pixels(), memory);
        EXPECT_EQ(moved.Store() != nullptr, true);
        EXPECT_EQ(s.Width(), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0u);

        // Another size: the surface takes memory of its own and lets go of the store.
        const Surface small(2, 2, PixelFormat::Rgb565);
        moved = small;
        EXPECT_EQ(moved.Store(), nullptr);
        EXPECT_EQ(moved.Width(), 2);
        EXPECT_EQ(moved.Format(), PixelFormat::Rgb565);
        // Checked while the surface still lives, so the store must have gone during the assignment
        // and not at the end of the block.
        EXPECT_EQ(alive, 0);
    }
    EXPECT_EQ(alive, 0);
}

TEST(Gfx2dSurface, SwapPixelsExchangesTheMemoryAndKeepsEachSurfacesState) {
    int alive = 0;
    Surface a(3, 2, PixelFormat::Xrgb8888, std::make_unique<CountedStore>(3 * 2 * 4, alive));
    Surface b(3, 2, PixelFormat::Xrgb8888);
    a.SetPixel(0, 0, 0xA);
    b.SetPixel(2, 1, 0xB);
    a.SetColourKey(true, 0xA);
    b.SetLost(true);
    const uint8_t* aMemory = a.Pixels();
    // The buffers and their store change hands, not the pixel values one by one, so a's old
    // address is now b's. Colour key and lost flag stay with their surface.
    ASSERT_TRUE(a.SwapPixels(b));
    EXPECT_EQ(b.Pixels(), aMemory);
    EXPECT_NE(b.Store(), nullptr);
    EXPECT_EQ(a.Store(), nullptr);
    EXPECT_EQ(a.GetPixel(2, 1), 0xBu);
    EXPECT_EQ(b.GetPixel(0, 0), 0xAu);
    EXPECT_TRUE(a.HasColourKey());
    EXPECT_FALSE(b.HasColourKey());
    EXPECT_TRUE(b.IsLost());
    EXPECT_FALSE(a.IsLost());

    Surface wider(4, 2, PixelFormat::Xrgb8888), other(3, 2, PixelFormat::Rgb565);
    // Size and format must both match; a refused swap leaves the pixels as they were.
    EXPECT_FALSE(a.SwapPixels(wider));
    EXPECT_FALSE(a.SwapPixels(other));
    EXPECT_EQ(a.GetPixel(2, 1), 0xBu);
    EXPECT_EQ(alive, 1);
}

TEST(Gfx2dSurface, AStoreTooSmallIsNotUsed) {
    int alive = 0;
    // 47 bytes where 48 are needed. The surface falls back to memory of its own and destroys the
    // rejected store at once.
    Surface s(4, 3, PixelFormat::Xrgb8888, std::make_unique<CountedStore>(4 * 3 * 4 - 1, alive));
    EXPECT_EQ(s.Store(), nullptr);
    EXPECT_EQ(alive, 0);
    s.SetPixel(3, 2, 0xFFFFFF);
    EXPECT_EQ(s.GetPixel(3, 2), 0xFFFFFFu);
    Surface none(2, 2, PixelFormat::Rgb555, nullptr);
    EXPECT_EQ(none.Store(), nullptr);
    EXPECT_EQ(none.GetPixel(1, 1), 0u);
}

}  // namespace
