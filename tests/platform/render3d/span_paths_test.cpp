// span_paths_test.cpp - the span paths of the triangle fill (plain, SSE2, and
// AVX2 where the machine has it) give the same colour and depth bytes: random
// triangles of every texture mode, colour mode, key and blend, textures of odd
// and power-of-two sides, wrapping coordinates, depths across binades, rows of
// every length from 1 to 40 and long ones running off the clip rectangle.
// KORRIN_SPAN_ROUNDS=N runs N times as many rounds (a longer search).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render3d/key_mask.h"
#include "platform/render3d/raster_local.h"
#include "platform/render3d/raster_span.h"
#include "fixed_point_cases.h"
#include "support/test_random.h"

namespace {

using plat::r3d::Texture;
using namespace plat::r3d::raster;

constexpr int kW = 96, kH = 64;
constexpr uint32_t kKey = 0x00FF00FFu;

// Texels of every colour, a third of them the key (and some keyed in their
// low 24 bits only, with another alpha).
std::vector<std::unique_ptr<Texture>> MakeTextures(Lcg& rng) {
    const int sides[][2] = {{1, 1}, {2, 2}, {8, 4}, {16, 16}, {64, 32}, {256, 256}, {3, 5}, {7, 7}, {128, 3}, {1, 64}};
    std::vector<std::unique_ptr<Texture>> out;
    for (const auto& wh : sides) {
        auto t = std::make_unique<Texture>();
        t->width = wh[0];
        t->height = wh[1];
        t->argb.resize(size_t(wh[0]) * wh[1]);
        for (uint32_t& c : t->argb) {
            const int k = rng.Below(6);
            c = k < 2 ? (k == 0 ? 0xFF000000u | kKey : 0x12000000u | kKey) : rng.Next() | 0xFF000000u;
        }
        t->keyMask = plat::r3d::MakeKeyMask(*t, kKey);  // the wide paths skip what it knows keyed
        out.push_back(std::move(t));
    }
    return out;
}

// 1/z of a point: from 2^-12 to 2^6, so spans start and cross binades.
float Depth(Lcg& rng) { return std::ldexp(rng.Range(1.0f, 2.0f), rng.Below(19) - 12); }

ScreenVert Vert(Lcg& rng, float x, float y) {
    ScreenVert v{};
    v.X = static_cast<int64_t>(std::floor(x * kSub));
    v.Y = static_cast<int64_t>(std::floor(y * kSub));
    v.w = Depth(rng);
    const float wrap = rng.Below(4) == 0 ? 300.0f : 3.0f;  // far from the first repeat, or near it
    v.u = rng.Range(-wrap, wrap);
    v.v = rng.Range(-wrap, wrap);
    v.r = rng.Range(0.0f, 255.0f);
    v.g = rng.Range(0.0f, 255.0f);
    v.b = rng.Range(0.0f, 255.0f);
    v.fog = rng.Unit();
    return v;
}

struct Tri {
    FaceState s;
    ScreenVert v[3];
};

// One random triangle: a thin one whose rows are 1 to 40 pixels long (or up
// to 300, past the clip rectangle), or any three points around the target.
Tri RandomTri(Lcg& rng, const std::vector<std::unique_ptr<Texture>>& textures) {
    Tri t;
    FaceState& s = t.s;
    const int mode = rng.Below(6);
    s.texMode = mode == 0 ? TexMode::None : (mode == 5 ? TexMode::Linear : TexMode::Nearest);
    if (s.texMode != TexMode::None) s.texture = textures[size_t(rng.Below(int(textures.size())))].get();
    s.perspective = rng.Below(4) != 0;
    s.colourKey = rng.Below(2) == 0;
    s.keyRgb = kKey;
    s.smooth = rng.Below(5) == 0;
    s.fog = rng.Below(6) == 0;
    s.fogRgb = rng.Next();
    s.alpha = rng.Below(6) == 0 ? rng.Below(256) : 256;

    if (rng.Below(3) != 0) {
        const float len = rng.Below(4) == 0 ? rng.Range(40.0f, 300.0f) : float(1 + rng.Below(40));
        const float x = rng.Range(-20.0f, float(kW)), y = rng.Range(-4.0f, float(kH));
        const float h = rng.Range(1.0f, 24.0f);
        t.v[0] = Vert(rng, x, y);
        t.v[1] = Vert(rng, x + len + rng.Unit(), y + rng.Range(-0.5f, 0.5f));
        t.v[2] = Vert(rng, x + rng.Range(-4.0f, 4.0f), y + h);
    } else {
        for (ScreenVert& v : t.v) v = Vert(rng, rng.Range(-30.0f, kW + 30.0f), rng.Range(-30.0f, kH + 30.0f));
    }
    if (rng.Below(3) == 0) {  // one depth for the whole triangle, or nearly
        for (ScreenVert& v : t.v) v.w = t.v[0].w * (rng.Below(2) ? 1.0f : rng.Range(0.999f, 1.001f));
    }
    if (rng.Below(4) == 0) {  // white: the texels as they are
        for (ScreenVert& v : t.v) v.r = v.g = v.b = 255.0f;
    }
    if (rng.Below(4) == 0) {  // on whole or half pixels: the edges' divisions come out exact
        const int64_t grid = rng.Below(2) ? kSub : kSub / 2;
        for (ScreenVert& v : t.v) {
            v.X = v.X / grid * grid;
            v.Y = v.Y / grid * grid;
        }
    }
    // Clockwise on screen (the fill skips the others).
    const int64_t area = (t.v[1].X - t.v[0].X) * (t.v[2].Y - t.v[0].Y) - (t.v[2].X - t.v[0].X) * (t.v[1].Y - t.v[0].Y);
    if (area < 0) std::swap(t.v[1], t.v[2]);
    return t;
}

struct Frame {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
};

// The triangles drawn one after another over a start picture and Z-buffer
// that already hold depths of every binade (and empty places).
Frame Draw(const std::vector<Tri>& tris, uint64_t seed, const int clip[4]) {
    Lcg rng{seed};
    Frame f;
    f.colour.resize(size_t(kW) * kH);
    f.depth.resize(size_t(kW) * kH);
    for (uint32_t& c : f.colour) c = rng.Next() & 0xFFFFFFu;
    for (float& z : f.depth) z = rng.Below(4) == 0 ? 0.0f : Depth(rng);
    Target t;
    t.colour = f.colour.data();
    t.colourPitch = kW;
    t.depth = f.depth.data();
    t.depthPitch = kW;
    t.left = clip[0];
    t.top = clip[1];
    t.right = clip[2];
    t.bottom = clip[3];
    for (const Tri& tri : tris) DrawTriangle(t, tri.s, tri.v[0], tri.v[1], tri.v[2]);
    return f;
}

int Rounds() {
    const char* v = std::getenv("KORRIN_SPAN_ROUNDS");
    const int n = v != nullptr ? std::atoi(v) : 1;
    return n > 0 ? n : 1;
}

const char* Name(SpanPath p) {
    return p == SpanPath::Plain ? "plain" : p == SpanPath::Sse2 ? "sse2" : p == SpanPath::Avx2 ? "avx2" : "avx512";
}

// Restores the path the process had.
struct KeepPath {
    SpanPath was = ActiveSpanPath();
    ~KeepPath() { UseSpanPath(was); }
};

TEST(SpanPaths, EveryPathGivesTheSameColoursAndDepths) {
    KeepPath keep;
    std::vector<SpanPath> paths;
    for (SpanPath p : {SpanPath::Plain, SpanPath::Sse2, SpanPath::Avx2, SpanPath::Avx512})
        if (UseSpanPath(p)) paths.push_back(p);
    ASSERT_FALSE(paths.empty());
    if (paths.size() == 1) GTEST_SKIP() << "only the plain path on this machine";

    Lcg rng{0x5eed16};
    const auto textures = MakeTextures(rng);
    const int rounds = 60 * Rounds();
    for (int round = 0; round < rounds; ++round) {
        std::vector<Tri> tris;
        const int n = 1 + rng.Below(40);
        for (int i = 0; i < n; ++i) {
            tris.push_back(RandomTri(rng, textures));
            if (rng.Below(4) == 0) {  // again in another colour: depths equal to those drawn fail the test
                Tri again = tris.back();
                for (ScreenVert& v : again.v) v.r = 255.0f - v.r;
                tris.push_back(again);
            }
        }
        int clip[4] = {0, 0, kW, kH};
        if (rng.Below(3) == 0) clip[0] = rng.Below(20), clip[1] = rng.Below(20), clip[2] = kW - rng.Below(20), clip[3] = kH - rng.Below(20);
        const uint64_t seed = rng.Next();

        UseSpanPath(paths[0]);
        const Frame ref = Draw(tris, seed, clip);
        for (size_t k = 1; k < paths.size(); ++k) {
            UseSpanPath(paths[k]);
            const Frame got = Draw(tris, seed, clip);
            for (size_t i = 0; i < ref.colour.size(); ++i) {
                ASSERT_EQ(ref.colour[i], got.colour[i]) << Name(paths[k]) << " against " << Name(paths[0]) << ": round "
                                                        << round << ", pixel " << i % kW << "," << i / kW;
                ASSERT_EQ(std::memcmp(&ref.depth[i], &got.depth[i], 4), 0)
                    << Name(paths[k]) << " depth: round " << round << ", pixel " << i % kW << "," << i / kW << ": "
                    << ref.depth[i] << " against " << got.depth[i];
            }
        }
    }
}

#if defined(__SSE2__)
// The perspective chunk's two-lane fixed point is the scalar one, also where
// the random triangles hardly go: tiny negatives (whose fraction rounds to a
// whole repeat), whole numbers, the ends of the range, infinities and NaN.
TEST(SpanPaths, TwoLaneFixedPointIsTheScalarOne) {
    const std::vector<float> vals = FixedPointCases(0xf1a7, 20000);
    for (size_t i = 0; i + 1 < vals.size(); ++i) {
        const float a = vals[i], b = vals[i + 1];
        const __m128 x = _mm_setr_ps(a, b, 1.0f, 2.0f);
        const __m128i fr = FracFix2(x), st = StepFix2(x);
        EXPECT_EQ(static_cast<uint32_t>(_mm_cvtsi128_si32(fr)), FracFix(a)) << a;
        EXPECT_EQ(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(fr, 1))), FracFix(b)) << b;
        EXPECT_EQ(_mm_cvtsi128_si32(st), StepFix(a)) << a;
        EXPECT_EQ(_mm_cvtsi128_si32(_mm_shuffle_epi32(st, 1)), StepFix(b)) << b;
    }
}
#endif

// The widest path the processor has is the one taken (unless KORRIN_SIMD
// narrows it), and none the machine lacks can be chosen.
TEST(SpanPaths, TheWidestIsTakenAndNoneMissing) {
    KeepPath keep;
    EXPECT_TRUE(UseSpanPath(SpanPath::Plain));
#if defined(__x86_64__)
    EXPECT_TRUE(UseSpanPath(SpanPath::Sse2));
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    EXPECT_EQ(UseSpanPath(SpanPath::Avx2), avx2);
    EXPECT_EQ(UseSpanPath(SpanPath::Avx512), avx512);
    if (std::getenv("KORRIN_SIMD") == nullptr) {
        EXPECT_EQ(keep.was, avx512 ? SpanPath::Avx512 : avx2 ? SpanPath::Avx2 : SpanPath::Sse2);
    }
#endif
    for (SpanPath p : {SpanPath::Avx2, SpanPath::Avx512}) {
        const SpanPath before = ActiveSpanPath();
        if (!UseSpanPath(p)) {
            EXPECT_EQ(ActiveSpanPath(), before);
        }
    }
}

}  // namespace
