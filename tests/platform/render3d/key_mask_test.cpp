// key_mask_test.cpp - the table of a keyed texture's drawn texels: its
// rectangle queries against counting (wrapping, edges, every size), when it is
// made again, and the spans that skip keyed stretches and rows against the same
// spans drawn texel by texel, colour and depth byte for byte.
// KORRIN_SPAN_ROUNDS=N runs N times as many triangles (a longer search).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/render3d/key_mask.h"
#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/raster_local.h"

namespace {

using plat::r3d::KeyMask;
using plat::r3d::MakeKeyMask;
using plat::r3d::Texture;
using plat::r3d::UpdateKeyMask;

constexpr uint32_t kKey = 0x000000;

// A w x h texture, texels keyed except those opaque(x, y) names.
template <typename F>
Texture MakeTexture(int w, int h, F opaque) {
    Texture t;
    t.width = w;
    t.height = h;
    t.argb.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.argb[size_t(y) * w + x] = opaque(x, y) ? 0xFF10A0F0u : 0xFF000000u | kKey;
    t.transparencyOn = true;
    t.transparentArgb = 0xFF000000u | kKey;
    return t;
}

bool Opaque(const Texture& t, int64_t x, int64_t y) {
    const int64_t w = t.width, h = t.height;
    x = ((x % w) + w) % w;
    y = ((y % h) + h) % h;
    return (t.argb[size_t(y * w + x)] & 0xFFFFFFu) != kKey;
}

bool CountedAny(const Texture& t, int64_t c0, int64_t c1, int64_t r0, int64_t r1) {
    for (int64_t y = r0; y <= r1; ++y)
        for (int64_t x = c0; x <= c1; ++x)
            if (Opaque(t, x, y)) return true;
    return false;
}

TEST(KeyMask, RectanglesAsCountedIncludingWrapsAndEdges) {
    // 8 x 4, opaque only at (0, 0), (7, 3) and (3, 1): the corners and a middle.
    const Texture t = MakeTexture(8, 4, [](int x, int y) {
        return (x == 0 && y == 0) || (x == 7 && y == 3) || (x == 3 && y == 1);
    });
    const auto m = MakeKeyMask(t, kKey);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->view.opaque, 3u);
    struct Case {
        int64_t c0, c1, r0, r1;
        bool any;
        const char* what;
    } cases[] = {
        {0, 0, 0, 0, true, "the first texel"},
        {1, 6, 0, 0, false, "the first row between its ends"},
        {7, 7, 3, 3, true, "the last texel"},
        {4, 6, 0, 3, false, "columns right of the middle"},
        {3, 3, 1, 1, true, "the middle texel alone"},
        {2, 4, 2, 3, false, "below the middle"},
        {1, 2, 0, 3, false, "two keyed columns"},
        {7, 8, 0, 0, true, "across the right edge onto column 0"},
        {7, 8, 1, 2, false, "across the right edge, keyed rows"},
        {-1, -1, -1, -1, true, "one repeat back: the last texel"},
        {-1, 0, 1, 2, false, "across the left edge, keyed rows"},
        {8, 8, 4, 4, true, "one repeat on: the first texel"},
        {11, 11, 5, 5, true, "one repeat on: the middle"},
        {12, 14, 5, 5, false, "one repeat on: right of the middle"},
        {6, 9, 3, 4, true, "both edges at once: (7, 3) and (0, 0)"},
        {4, 5, 3, 4, false, "over the bottom edge, keyed columns"},
        {1, 8, 1, 1, true, "as wide as the texture"},
        {-100, 100, 2, 2, false, "far wider than the texture, a keyed row"},
        {-100, 100, -100, 100, true, "everything many times over"},
        {1000001, 1000002, -7, -6, false, "far away, keyed"},
        {-8 * 1000, -8 * 1000, 4 * 77, 4 * 77, true, "far away: the first texel"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::r3d::KeyAnyOpaque(m->view, c.c0, c.c1, c.r0, c.r1), c.any) << c.what;

    const Texture none = MakeTexture(4, 4, [](int, int) { return false; });
    const auto mn = MakeKeyMask(none, kKey);
    ASSERT_NE(mn, nullptr);
    EXPECT_FALSE(plat::r3d::KeyAnyOpaque(mn->view, -50, 50, -50, 50));
    const Texture all = MakeTexture(4, 4, [](int, int) { return true; });
    EXPECT_TRUE(plat::r3d::KeyAnyOpaque(MakeKeyMask(all, kKey)->view, 2, 2, 3, 3));
}

TEST(KeyMask, EveryRectangleOfEverySizeAsCounted) {
    std::mt19937 rng(7);
    for (int w : {1, 2, 3, 5, 8, 16}) {
        for (int h : {1, 2, 4, 7, 16}) {
            std::vector<uint8_t> bits(size_t(w) * h);
            for (auto& b : bits) b = (rng() % 5) == 0;
            const Texture t = MakeTexture(w, h, [&](int x, int y) { return bits[size_t(y) * w + x] != 0; });
            const auto m = MakeKeyMask(t, kKey);
            ASSERT_NE(m, nullptr);
            for (int64_t c0 = -w - 1; c0 <= w + 1; ++c0)
                for (int64_t c1 = c0; c1 <= c0 + w + 1; ++c1)
                    for (int64_t r0 = -h - 1; r0 <= h + 1; ++r0)
                        for (int64_t r1 = r0; r1 <= r0 + h + 1; ++r1)
                            ASSERT_EQ(plat::r3d::KeyAnyOpaque(m->view, c0, c1, r0, r1), CountedAny(t, c0, c1, r0, r1))
                                << w << "x" << h << " columns " << c0 << ".." << c1 << " rows " << r0 << ".." << r1;
        }
    }
}

// The texel that u, v sample (as the spans find it), and whether it is drawn.
bool SampledOpaque(const Texture& t, uint32_t u, uint32_t v) {
    const uint32_t x = static_cast<uint32_t>((uint64_t(u) * uint32_t(t.width)) >> 32);
    const uint32_t y = static_cast<uint32_t>((uint64_t(v) * uint32_t(t.height)) >> 32);
    return (t.argb[size_t(y) * t.width + x] & 0xFFFFFFu) != kKey;
}

TEST(KeyMask, StretchesOfSamplesNeverMissADrawnTexel) {
    std::mt19937 rng(11);
    int keyedOnly = 0;
    for (int w : {1, 4, 16, 32, 512, 6, 24}) {
        for (int h : {1, 8, 256, 5}) {
            const Texture t = MakeTexture(w, h, [&](int x, int y) { return (x % 13 == 3 && y % 5 == 1) || (x * 7 + y) % 97 == 0; });
            const auto m = MakeKeyMask(t, kKey);
            ASSERT_NE(m, nullptr);
            for (int i = 0; i < 4000; ++i) {
                const uint32_t u = rng(), v = rng();
                // Steps from tiny to the largest, either way: some stay within
                // one repeat, some wrap once, some many times.
                const int su = int(rng() % 32), sv = int(rng() % 32);
                const int32_t du = static_cast<int32_t>(rng()) >> su, dv = static_cast<int32_t>(rng()) >> sv;
                const int n = 1 + int(rng() % 16);
                bool any = false;
                for (int k = 0; k < n; ++k) any = any || SampledOpaque(t, u + uint32_t(k) * du, v + uint32_t(k) * dv);
                const bool said = plat::r3d::KeyAnyOpaqueAlong(m->view, u, du, v, dv, n);
                if (any) {
                    ASSERT_TRUE(said) << w << "x" << h << " u " << u << " du " << du << " v " << v << " dv " << dv << " n " << n;
                }
                keyedOnly += !said;
            }
        }
    }
    EXPECT_GT(keyedOnly, 10000);  // and it does tell keyed stretches
}

TEST(KeyMask, MadeAgainWhenTheTexelsOrTheKeyChange) {
    Texture t = MakeTexture(16, 8, [](int x, int y) { return x == 5 && y == 5; });
    UpdateKeyMask(t);
    ASSERT_NE(t.keyMask, nullptr);
    const KeyMask* first = t.keyMask.get();
    EXPECT_TRUE(first->Fits(t, kKey));
    UpdateKeyMask(t);
    EXPECT_EQ(t.keyMask.get(), first);  // nothing changed: kept
    EXPECT_FALSE(plat::r3d::KeyAnyOpaque(t.keyMask->view, 0, 3, 0, 7));

    // A texel changed in place, the revision told.
    t.argb[2] = 0xFFFFFFFFu;
    ++t.revision;
    EXPECT_FALSE(t.keyMask->Fits(t, kKey));
    UpdateKeyMask(t);
    EXPECT_TRUE(t.keyMask->Fits(t, kKey));
    EXPECT_TRUE(plat::r3d::KeyAnyOpaque(t.keyMask->view, 0, 3, 0, 7));

    // Another key: what was keyed is drawn now.
    t.transparentArgb = 0xFF10A0F0u;
    EXPECT_FALSE(t.keyMask->Fits(t, 0x10A0F0u));
    UpdateKeyMask(t);
    ASSERT_TRUE(t.keyMask->Fits(t, 0x10A0F0u));
    EXPECT_TRUE(plat::r3d::KeyAnyOpaque(t.keyMask->view, 0, 0, 0, 0));
    EXPECT_FALSE(plat::r3d::KeyAnyOpaque(t.keyMask->view, 5, 5, 5, 5));

    // New texels, all of the key now; then another size.
    t.argb = std::vector<uint32_t>(16 * 8, 0xFF10A0F0u);
    ++t.revision;
    EXPECT_FALSE(t.keyMask->Fits(t, 0x10A0F0u));
    UpdateKeyMask(t);
    EXPECT_FALSE(plat::r3d::KeyAnyOpaque(t.keyMask->view, -100, 100, -100, 100));
    t.width = 8;
    EXPECT_FALSE(t.keyMask->Fits(t, 0x10A0F0u));

    // No table where the spans cannot use one: sides not powers of two.
    Texture odd = MakeTexture(12, 8, [](int, int) { return false; });
    UpdateKeyMask(odd);
    EXPECT_EQ(odd.keyMask, nullptr);
    Texture off = MakeTexture(16, 16, [](int, int) { return false; });
    off.transparencyOn = false;
    UpdateKeyMask(off);
    EXPECT_EQ(off.keyMask, nullptr);
    Texture empty;
    empty.transparencyOn = true;
    UpdateKeyMask(empty);
    EXPECT_EQ(empty.keyMask, nullptr);
    EXPECT_EQ(MakeKeyMask(empty, kKey), nullptr);
}

// Spans drawn with the table and without it: the same colours and depths.
namespace raster = plat::r3d::raster;

struct Buffers {
    int w, h;
    std::vector<uint32_t> colour;
    std::vector<float> depth;
    raster::Target Target(int top, int bottom) {
        raster::Target t;
        t.colour = colour.data();
        t.colourPitch = w;
        t.depth = depth.data();
        t.depthPitch = w;
        t.left = 0;
        t.top = top;
        t.right = w;
        t.bottom = bottom;
        return t;
    }
};

void DrawBoth(const std::vector<Texture*>& textures, uint32_t seed, int* drawnPixels) {
    std::mt19937 rng(seed);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const int W = 97, H = 61;
    Buffers a{W, H, {}, {}};
    a.colour.resize(size_t(W) * H);
    a.depth.resize(size_t(W) * H);
    for (auto& c : a.colour) c = rng() & 0xFFFFFFu;
    for (auto& d : a.depth) d = (rng() % 3 == 0) ? 0.0f : uni(0.0f, 1.5f);
    Buffers b = a;
    const std::vector<uint32_t> before = a.colour;
    for (int tri = 0; tri < 60; ++tri) {
        Texture& tex = *textures[rng() % textures.size()];
        raster::ScreenVert v[3];
        // Big and small triangles, some past the target's edges.
        const float size = (rng() % 3 == 0) ? 12.0f : 160.0f;
        const float cx = uni(-10.0f, W + 10.0f), cy = uni(-10.0f, H + 10.0f);
        // Texture coordinates: within one repeat, over a few, or far out.
        const float span = (rng() % 3 == 0) ? 1.0f : ((rng() % 2) ? 6.0f : 0.2f);
        const float base = (rng() % 4 == 0) ? uni(-3000.0f, 3000.0f) : uni(-2.0f, 2.0f);
        // A third with corners on texel edges (as the backdrop's cells are,
        // 16 texels each way), where a span's last texel is the next one's first.
        const bool onEdges = rng() % 3 == 0;
        for (auto& p : v) {
            p.X = static_cast<int64_t>((cx + uni(-size, size)) * raster::kSub);
            p.Y = static_cast<int64_t>((cy + uni(-size, size)) * raster::kSub);
            p.w = uni(0.05f, 1.5f);
            p.u = base + uni(-span, span);
            p.v = base * 0.5f + uni(-span, span);
            if (onEdges) {
                p.u = std::floor(base) + float(rng() % 64) / 32.0f;
                p.v = float(rng() % 32) / 16.0f;
            }
            p.r = uni(0.0f, 255.0f);
            p.g = uni(0.0f, 255.0f);
            p.b = uni(0.0f, 255.0f);
            p.fog = uni(0.0f, 1.0f);
            p.edge = true;
        }
        if ((v[1].X - v[0].X) * (v[2].Y - v[0].Y) - (v[2].X - v[0].X) * (v[1].Y - v[0].Y) < 0) std::swap(v[1], v[2]);
        raster::FaceState s;
        s.texture = &tex;
        s.texMode = (rng() % 5 == 0) ? raster::TexMode::Linear : raster::TexMode::Nearest;
        s.perspective = rng() % 4 != 0;
        s.colourKey = rng() % 8 != 0;
        s.keyRgb = tex.transparentArgb & 0xFFFFFFu;
        const int col = int(rng() % 4);
        s.smooth = col == 1 || col == 2;
        s.fog = col == 2;
        s.fogRgb = 0x406080;
        s.alpha = (rng() % 6 == 0) ? 128 : 256;
        if (col == 3) {
            for (auto& p : v) p.r = p.g = p.b = 255.0f;  // the texels as they are
        }
        // Sometimes one band of rows only, as the render threads draw.
        int top = 0, bottom = H;
        if (rng() % 3 == 0) {
            top = int(rng() % H);
            bottom = std::min(H, top + 1 + int(rng() % 16));
        }
        const std::shared_ptr<const KeyMask> mask = tex.keyMask;
        raster::DrawTriangle(a.Target(top, bottom), s, v[0], v[1], v[2]);
        tex.keyMask.reset();  // the spans as they were before the table
        raster::DrawTriangle(b.Target(top, bottom), s, v[0], v[1], v[2]);
        tex.keyMask = mask;
    }
    for (size_t i = 0; i < a.colour.size(); ++i) *drawnPixels += a.colour[i] != before[i];
    ASSERT_EQ(std::memcmp(a.colour.data(), b.colour.data(), a.colour.size() * 4), 0) << "seed " << seed;
    ASSERT_EQ(std::memcmp(a.depth.data(), b.depth.data(), a.depth.size() * 4), 0) << "seed " << seed;
}

TEST(KeyMask, SpansSkippingKeyedStretchesDrawTheSamePixelsAndDepths) {
    std::vector<Texture> textures;
    std::mt19937 rng(3);
    // Every kind of size, each sparse (a grid of thin lines and a few dots,
    // as the title's backdrop), half and half, or all keyed.
    for (int w : {1, 2, 8, 64, 256, 512, 5, 48})
        for (int h : {1, 4, 32, 256, 3, 20}) {
            const int kind = int(textures.size() % 3);
            textures.push_back(MakeTexture(w, h, [&](int x, int y) {
                if (kind == 0) return x % 32 < 2 || y % 32 < 2 || rng() % 200 == 0;
                if (kind == 1) return rng() % 2 == 0;
                return false;
            }));
        }
    // The title's own backdrop, when the game data is built.
    if (auto shell = plat::r3d::LoadBmpTexture((std::string(KORRIN_BIN_DIR) + "/pc-bk-01.bmp").c_str())) {
        shell->transparencyOn = true;
        shell->transparentArgb = 0xFF000000u;
        textures.push_back(*shell);
    }
    std::vector<Texture*> list;
    for (Texture& t : textures) {
        UpdateKeyMask(t);
        list.push_back(&t);
    }
    // KORRIN_SPAN_ROUNDS=N: N times as many triangles (a longer search).
    const char* more = std::getenv("KORRIN_SPAN_ROUNDS");
    const uint32_t rounds = more != nullptr && std::atoi(more) > 0 ? static_cast<uint32_t>(std::atoi(more)) : 1;
    // The paths that use it: four pixels a step, and eight where the machine has
    // AVX2 (and AVX-512).
    const raster::SpanPath was = raster::ActiveSpanPath();
    for (raster::SpanPath path : {raster::SpanPath::Sse2, raster::SpanPath::Avx2, raster::SpanPath::Avx512}) {
        if (!raster::UseSpanPath(path)) continue;
        int drawn = 0;
        for (uint32_t seed = 1; seed <= 300 * rounds; ++seed) {
            DrawBoth(list, seed, &drawn);
            if (HasFatalFailure()) break;
        }
        EXPECT_GT(drawn, 100000);
        if (HasFatalFailure()) break;
    }
    raster::UseSpanPath(was);
}

}  // namespace
