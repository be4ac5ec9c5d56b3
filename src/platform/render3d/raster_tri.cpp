// raster_tri.cpp - triangle fill of the rasterizer: exact integer edges with the
// top-left rule, stepped row by row without divisions, and span loops
// specialised (templates, chosen once per triangle) for texture mode,
// perspective, colour key, colour variation, fog and blending; the loops
// themselves are in raster_span.h.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/render3d/key_mask.h"
#include "platform/render3d/raster_span.h"

namespace plat::r3d::raster {
namespace {

// floor(n / d) and the remainder, for d > 0.
inline void FloorDivMod(int64_t n, int64_t d, int64_t& q, int64_t& r) {
    q = n / d;
    r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
}


// The span path every triangle takes, -1 until chosen.
std::atomic<int> gSpanPath{-1};

bool HaveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return kWideFns != nullptr && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool HaveAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    return HaveAvx2() && kWide512Fns != nullptr && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

SpanPath WidestPath() {
    if (HaveAvx512()) return SpanPath::Avx512;
    if (HaveAvx2()) return SpanPath::Avx2;
#if defined(__SSE2__)
    return SpanPath::Sse2;
#else
    return SpanPath::Plain;
#endif
}

// The machine's widest, or KORRIN_SIMD's (plain, sse2, avx2, avx512) when the
// machine has it.
SpanPath DefaultSpanPath() {
    SpanPath p = WidestPath();
    if (const char* v = std::getenv("KORRIN_SIMD")) {
        const std::string_view name(v);
        SpanPath want = p;
        if (name == "plain") want = SpanPath::Plain;
        else if (name == "sse2") want = SpanPath::Sse2;
        else if (name == "avx2") want = SpanPath::Avx2;
        else if (name == "avx512") want = SpanPath::Avx512;
        if (want <= p) p = want;
    }
    return p;
}

// The plain and SSE2 loops by FnIndex.
template <int I>
constexpr RasterFn PickFn() {
    return LoopAt<I>::Fn();
}

template <int... I>
constexpr std::array<RasterFn, kFnCount> MakeTable(std::integer_sequence<int, I...>) {
    return {PickFn<I>()...};
}

constexpr std::array<RasterFn, kFnCount> kFns = MakeTable(std::make_integer_sequence<int, kFnCount>{});

// Gradients of one attribute over the triangle (positions relative to vertex 0).
Plane MakePlane(float a0, float a1, float a2, double x1, double y1, double x2, double y2, double invArea) {
    Plane p;
    const double d1 = double(a1) - a0, d2 = double(a2) - a0;
    p.a0 = a0;
    p.dx = static_cast<float>((d1 * y2 - d2 * y1) * invArea);
    p.dy = static_cast<float>((d2 * x1 - d1 * x2) * invArea);
    return p;
}


}  // namespace

SpanPath ActiveSpanPath() {
    int p = gSpanPath.load(std::memory_order_relaxed);
    if (p < 0) {  // every thread finds the same, so a race here is harmless
        p = static_cast<int>(DefaultSpanPath());
        gSpanPath.store(p, std::memory_order_relaxed);
    }
    return static_cast<SpanPath>(p);
}

bool UseSpanPath(SpanPath p) {
    if (p > WidestPath()) return false;
    gSpanPath.store(static_cast<int>(p), std::memory_order_relaxed);
    return true;
}

void DrawTriangle(const Target& t, const FaceState& s, const ScreenVert& a, const ScreenVert& b,
                  const ScreenVert& c) {
    const int64_t area2 = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
    if (area2 <= 0) return;  // back-facing or degenerate once snapped

    Setup su;
    // Rows whose centres (py + 0.5) can lie inside; the edges decide exactly.
    const int64_t ymin = std::min({a.Y, b.Y, c.Y}), ymax = std::max({a.Y, b.Y, c.Y});
    const int64_t half = kSub / 2;
    int64_t py0 = -((-(ymin - half)) >> kSubBits);  // ceil((ymin - half) / kSub)
    int64_t py1 = (ymax - half) >> kSubBits;        // floor
    py0 = std::max<int64_t>(py0, t.top);
    py1 = std::min<int64_t>(py1, t.bottom - 1);
    if (py0 > py1) return;
    {
        // Columns whose centres can lie inside: none means a sliver between
        // pixel centres, the common case far down a course.
        const int64_t xmin = std::min({a.X, b.X, c.X}), xmax = std::max({a.X, b.X, c.X});
        const int64_t px0 = std::max<int64_t>(-((-(xmin - half)) >> kSubBits), t.left);
        const int64_t px1 = std::min<int64_t>((xmax - half) >> kSubBits, t.right - 1);
        if (px0 > px1) return;
        su.px0 = static_cast<int>(px0);
        su.px1 = static_cast<int>(px1);
    }
    su.py0 = static_cast<int>(py0);
    su.py1 = static_cast<int>(py1);

    const ScreenVert* vs[3] = {&a, &b, &c};
    const int64_t yc0 = py0 * kSub + half;
    for (int e = 0; e < 3; ++e) {
        const ScreenVert& p = *vs[e];
        const ScreenVert& q = *vs[(e + 1) % 3];
        const int64_t A = p.Y - q.Y, B = q.X - p.X;
        const int64_t C = (q.Y - p.Y) * p.X - (q.X - p.X) * p.Y;
        const bool topLeft = A > 0 || (A == 0 && B > 0);
        // E at the centre of pixel (px, py0) = A * kSub * px + k.
        const int64_t k = A * half + B * yc0 + C + (topLeft ? 0 : -1);
        const int64_t step = B * kSub;
        if (A == 0) {
            su.flat[su.nh++] = {k, step};
            continue;
        }
        EdgeStep es;
        es.d = (A > 0 ? A : -A) * kSub;
        FloorDivMod(k, es.d, es.q, es.r);
        FloorDivMod(step, es.d, es.qs, es.rs);
        if (A > 0) su.left[su.nl++] = es;
        else su.right[su.nr++] = es;
    }

    const double invSub = 1.0 / kSub;
    su.x0 = static_cast<float>(a.X * invSub);
    su.y0 = static_cast<float>(a.Y * invSub);
    const double x1 = (b.X - a.X) * invSub, y1 = (b.Y - a.Y) * invSub;
    const double x2 = (c.X - a.X) * invSub, y2 = (c.Y - a.Y) * invSub;
    const double invArea = 1.0 / (x1 * y2 - x2 * y1);
    su.w = MakePlane(a.w, b.w, c.w, x1, y1, x2, y2, invArea);

    const bool textured = s.texture != nullptr && s.texMode != TexMode::None && s.texture->width > 0 &&
                          s.texture->height > 0 &&
                          s.texture->argb.size() >= size_t(s.texture->width) * size_t(s.texture->height);
    if (textured) {
        const Texture& tx = *s.texture;
        TexInfo& ti = su.tex;
        ti.texels = tx.argb.data();
        ti.w = static_cast<uint32_t>(tx.width);
        ti.h = static_cast<uint32_t>(tx.height);
        ti.halfU = static_cast<uint32_t>((uint64_t(1) << 31) / ti.w);
        ti.halfV = static_cast<uint32_t>((uint64_t(1) << 31) / ti.h);
        ti.keyRgb = s.keyRgb & 0xFFFFFFu;
        const auto shiftOf = [](uint32_t side) {  // side > 0
            return (side & (side - 1)) == 0 && side <= (1u << 16) ? 16 - __builtin_ctz(side) : -1;
        };
        ti.shiftU = shiftOf(ti.w);
        ti.shiftV = shiftOf(ti.h);
        ti.logW = ti.shiftU >= 0 ? 16 - ti.shiftU : 0;
        if (s.colourKey && ti.shiftU >= 0 && ti.shiftV >= 0 && tx.keyMask != nullptr &&
            tx.keyMask->Fits(tx, ti.keyRgb))
            ti.mask = &tx.keyMask->view;
        // Whole repeats move nothing; taking them off keeps the coordinates
        // small where float precision is best.
        float ub = std::floor(std::min({a.u, b.u, c.u})), vb = std::floor(std::min({a.v, b.v, c.v}));
        if (!std::isfinite(ub)) ub = 0;
        if (!std::isfinite(vb)) vb = 0;
        const float uA = a.u - ub, uB = b.u - ub, uC = c.u - ub;
        const float vA = a.v - vb, vB = b.v - vb, vC = c.v - vb;
        if (s.perspective) {
            su.u = MakePlane(uA * a.w, uB * b.w, uC * c.w, x1, y1, x2, y2, invArea);
            su.v = MakePlane(vA * a.w, vB * b.w, vC * c.w, x1, y1, x2, y2, invArea);
        } else {
            su.u = MakePlane(uA, uB, uC, x1, y1, x2, y2, invArea);
            su.v = MakePlane(vA, vB, vC, x1, y1, x2, y2, invArea);
        }
    }

    int col = kColConst;
    if (textured && s.fog) col = kColSmoothFog;
    else if (s.smooth || s.fog) col = kColSmooth;
    if (col == kColConst) {
        const int32_t r = ChannelFix(a.r), g = ChannelFix(a.g), bb = ChannelFix(a.b);
        su.constRgb = ((uint32_t(r) >> 16) << 16) | ((uint32_t(g) >> 16) << 8) | (uint32_t(bb) >> 16);
        su.mulR = Mul256(r);
        su.mulG = Mul256(g);
        su.mulB = Mul256(bb);
        su.mul = Multipliers(su.mulR, su.mulG, su.mulB);
        if (textured && su.mulR == 256 && su.mulG == 256 && su.mulB == 256) col = kColWhite;
    } else {
        su.r = MakePlane(a.r, b.r, c.r, x1, y1, x2, y2, invArea);
        su.g = MakePlane(a.g, b.g, c.g, x1, y1, x2, y2, invArea);
        su.b = MakePlane(a.b, b.b, c.b, x1, y1, x2, y2, invArea);
        if (col == kColSmoothFog) {
            su.f = MakePlane(a.fog, b.fog, c.fog, x1, y1, x2, y2, invArea);
            su.fog = Widen(s.fogRgb & 0xFFFFFFu);
        }
    }

    const int tex = textured ? static_cast<int>(s.texMode) : 0;
    const int persp = textured && s.perspective ? 1 : 0;
    const int key = textured && s.colourKey ? 1 : 0;
    const int blend = s.alpha < 256 ? 1 : 0;
    const int index = FnIndex(tex, persp, key, col, blend);
    RasterFn fn = kFns[index];
    const SpanPath path = ActiveSpanPath();
    if (path == SpanPath::Plain) {
        su.vectors = false;
    } else if (path >= SpanPath::Avx2 && kWideFns[index] != nullptr &&
               uint64_t(su.tex.w) * su.tex.h <= (uint64_t(1) << 31)) {  // the gathers' indices are signed
        fn = path == SpanPath::Avx512 ? kWide512Fns[index] : kWideFns[index];
    }
    fn(t, s, su);
}

}  // namespace plat::r3d::raster

