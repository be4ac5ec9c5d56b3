// raster_tri.cpp - triangle fill of the rasterizer: exact integer edges with the
// top-left rule, stepped row by row without divisions, and span loops
// specialised (templates, chosen once per triangle) for texture mode,
// perspective, colour key, colour variation, fog and blending.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/render3d/raster_local.h"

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

// One edge's bound on a row: q = floor(k / d), where k grows by a constant per
// row. Left edges bound the span at -q, right edges at q.
struct EdgeStep {
    int64_t q, r, d, qs, rs;
    void Next() {
        q += qs;
        r += rs;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

// A horizontal edge admits a row or not: k >= 0.
struct FlatEdge {
    int64_t k, s;
};

// attribute(x, y) = a0 + dx * (x - x0) + dy * (y - y0), x and y in pixels.
struct Plane {
    float a0 = 0, dx = 0, dy = 0;
};

struct TexInfo {
    const uint32_t* texels = nullptr;
    int w = 1, h = 1, wmask = 0, hmask = 0, shift = 0;
    bool pow2 = true;
    uint32_t keyRgb = 0;
};

struct Setup {
    int py0 = 0, py1 = -1;
    int nl = 0, nr = 0, nh = 0;
    EdgeStep left[3], right[3];
    FlatEdge flat[3];
    float x0 = 0, y0 = 0;
    Plane w, u, v, r, g, b, f;
    uint32_t constRgb = 0;
    uint32_t mulR = 256, mulG = 256, mulB = 256;  // constant modulation, 0..256
    TexInfo tex;
};

inline int32_t ToFix16(float v) {
    // Saturating float -> 16.16; NaN gives 0.
    const float s = v * 65536.0f;
    if (!(s > -1073741824.0f)) return s != s ? 0 : -1073741824;
    if (!(s < 1073741824.0f)) return 1073741824;
    return static_cast<int32_t>(s);
}

// Colour channel 0..255 as 16.16, clamped (extrapolation at pixel centres can
// leave the vertices' range by a hair).
inline int32_t ChannelFix(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) v = 255.0f;
    return static_cast<int32_t>(v * 65536.0f);
}

inline int32_t WeightFix(float v) {  // fog weight 0..1 -> 0..256 in 16.16
    if (!(v > 0.0f)) return 0;
    if (v > 1.0f) v = 1.0f;
    return static_cast<int32_t>(v * 256.0f * 65536.0f);
}

inline int Wrap(int32_t t, int size, int mask, bool pow2) {
    if (pow2) return t & mask;
    int m = t % size;
    return m < 0 ? m + size : m;
}

inline uint32_t Texel(const TexInfo& ti, int tx, int ty) {
    return ti.texels[(ty << ti.shift) + tx];
}

inline uint32_t TexelAt(const TexInfo& ti, int32_t uf, int32_t vf) {
    const int tx = Wrap(uf >> 16, ti.w, ti.wmask, ti.pow2);
    const int ty = Wrap(vf >> 16, ti.h, ti.hmask, ti.pow2);
    return ti.pow2 ? Texel(ti, tx, ty) : ti.texels[ty * ti.w + tx];
}

inline uint32_t LerpRgb(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t nf = 256u - f;
    const uint32_t rb = (((a & 0xFF00FFu) * nf + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * nf + (b & 0x00FF00u) * f) >> 8) & 0x00FF00u;
    return rb | g;
}

// Bilinear sample at 16.16 texel coordinates. With the colour key, a sample
// whose nearest texel is keyed is dropped (false), and keyed neighbours take
// the nearest texel's colour so the cut-out edge keeps no dark fringe.
template <bool Key>
inline bool SampleLinear(const TexInfo& ti, int32_t uf, int32_t vf, uint32_t& out) {
    const int32_t us = uf - 32768, vs = vf - 32768;
    const int tx0 = Wrap(us >> 16, ti.w, ti.wmask, ti.pow2);
    const int ty0 = Wrap(vs >> 16, ti.h, ti.hmask, ti.pow2);
    const int tx1 = (tx0 + 1 == ti.w) ? 0 : tx0 + 1;
    const int ty1 = (ty0 + 1 == ti.h) ? 0 : ty0 + 1;
    const uint32_t fx = (static_cast<uint32_t>(us) >> 8) & 0xFFu;
    const uint32_t fy = (static_cast<uint32_t>(vs) >> 8) & 0xFFu;
    uint32_t c00 = ti.texels[ty0 * ti.w + tx0] & 0xFFFFFFu;
    uint32_t c10 = ti.texels[ty0 * ti.w + tx1] & 0xFFFFFFu;
    uint32_t c01 = ti.texels[ty1 * ti.w + tx0] & 0xFFFFFFu;
    uint32_t c11 = ti.texels[ty1 * ti.w + tx1] & 0xFFFFFFu;
    if constexpr (Key) {
        const uint32_t nearest = (fy < 128) ? (fx < 128 ? c00 : c10) : (fx < 128 ? c01 : c11);
        if (nearest == ti.keyRgb) return false;
        if (c00 == ti.keyRgb) c00 = nearest;
        if (c10 == ti.keyRgb) c10 = nearest;
        if (c01 == ti.keyRgb) c01 = nearest;
        if (c11 == ti.keyRgb) c11 = nearest;
    }
    out = LerpRgb(LerpRgb(c00, c10, fx), LerpRgb(c01, c11, fx), fy);
    return true;
}

inline uint32_t Modulate(uint32_t texel, uint32_t mr, uint32_t mg, uint32_t mb) {
    const uint32_t r = (((texel >> 16) & 0xFFu) * mr) >> 8;
    const uint32_t g = (((texel >> 8) & 0xFFu) * mg) >> 8;
    const uint32_t b = ((texel & 0xFFu) * mb) >> 8;
    return (r << 16) | (g << 8) | b;
}

inline uint32_t Mul256(int32_t channelFix) {  // 16.16 channel 0..255 -> multiplier 0..256
    const uint32_t c = static_cast<uint32_t>(channelFix) >> 16;
    return c + (c >> 7);
}

inline uint32_t AddFog(uint32_t rgb, uint32_t fogRgb, uint32_t weight) {  // weight 0..256
    const uint32_t r = std::min(255u, ((rgb >> 16) & 0xFFu) + ((((fogRgb >> 16) & 0xFFu) * weight) >> 8));
    const uint32_t g = std::min(255u, ((rgb >> 8) & 0xFFu) + ((((fogRgb >> 8) & 0xFFu) * weight) >> 8));
    const uint32_t b = std::min(255u, (rgb & 0xFFu) + (((fogRgb & 0xFFu) * weight) >> 8));
    return (r << 16) | (g << 8) | b;
}

// Colour modes of the span loop.
constexpr int kColConst = 0, kColSmooth = 1, kColSmoothFog = 2;

template <TexMode TM, bool Persp, bool Key, int Col, bool Blend>
void RasterRows(const Target& t, const FaceState& s, Setup& su) {
    constexpr bool kTex = TM != TexMode::None;
    const TexInfo& ti = su.tex;
    for (int py = su.py0; py <= su.py1; ++py) {
        int64_t xl = t.left, xr = t.right - 1;
        for (int i = 0; i < su.nl; ++i) xl = std::max(xl, -su.left[i].q);
        for (int i = 0; i < su.nr; ++i) xr = std::min(xr, su.right[i].q);
        bool rowIn = true;
        for (int i = 0; i < su.nh; ++i) rowIn = rowIn && su.flat[i].k >= 0;
        for (int i = 0; i < su.nl; ++i) su.left[i].Next();
        for (int i = 0; i < su.nr; ++i) su.right[i].Next();
        for (int i = 0; i < su.nh; ++i) su.flat[i].k += su.flat[i].s;
        if (!rowIn || xl > xr) continue;

        const int x0 = static_cast<int>(xl), x1 = static_cast<int>(xr);
        const int n = x1 - x0;
        const float fx0 = x0 + 0.5f - su.x0, fx1 = x1 + 0.5f - su.x0;
        const float fy = py + 0.5f - su.y0;
        auto at = [&](const Plane& p, float fx) { return p.a0 + p.dx * fx + p.dy * fy; };

        uint32_t* crow = t.colour + static_cast<size_t>(py) * t.colourPitch;
        float* zrow = t.depth + static_cast<size_t>(py) * t.depthPitch;
        float w = at(su.w, fx0);
        const float dw = su.w.dx;

        int32_t r = 0, g = 0, b = 0, f = 0, dr = 0, dg = 0, db = 0, df = 0;
        if constexpr (Col != kColConst) {
            r = ChannelFix(at(su.r, fx0));
            g = ChannelFix(at(su.g, fx0));
            b = ChannelFix(at(su.b, fx0));
            if (n > 0) {
                dr = static_cast<int32_t>((int64_t(ChannelFix(at(su.r, fx1))) - r) / n);
                dg = static_cast<int32_t>((int64_t(ChannelFix(at(su.g, fx1))) - g) / n);
                db = static_cast<int32_t>((int64_t(ChannelFix(at(su.b, fx1))) - b) / n);
            }
            if constexpr (Col == kColSmoothFog) {
                f = WeightFix(at(su.f, fx0));
                if (n > 0) df = static_cast<int32_t>((int64_t(WeightFix(at(su.f, fx1))) - f) / n);
            }
        }

        // Pixels [xa, xa + count) with texture coordinates u, v stepping by du, dv.
        auto run = [&](int xa, int count, int32_t u, int32_t v, int32_t du, int32_t dv) {
            for (int x = xa; x < xa + count; ++x) {
                if (w > zrow[x]) {
                    uint32_t out;
                    uint32_t texel = 0;
                    bool keep = true;
                    if constexpr (TM == TexMode::Nearest) {
                        texel = TexelAt(ti, u, v) & 0xFFFFFFu;
                        if constexpr (Key) keep = texel != ti.keyRgb;
                    } else if constexpr (TM == TexMode::Linear) {
                        keep = SampleLinear<Key>(ti, u, v, texel);
                    }
                    if (keep) {
                        if constexpr (Col == kColConst) {
                            out = kTex ? Modulate(texel, su.mulR, su.mulG, su.mulB) : su.constRgb;
                        } else if constexpr (kTex) {
                            out = Modulate(texel, Mul256(r), Mul256(g), Mul256(b));
                        } else {
                            out = ((static_cast<uint32_t>(r) >> 16) << 16) |
                                  ((static_cast<uint32_t>(g) >> 16) << 8) | (static_cast<uint32_t>(b) >> 16);
                        }
                        if constexpr (Col == kColSmoothFog) {
                            out = AddFog(out, s.fogRgb, static_cast<uint32_t>(f) >> 16);
                        }
                        if constexpr (Blend) {
                            crow[x] = BlendRgb(out, crow[x], s.alpha);
                        } else {
                            crow[x] = out;
                            zrow[x] = w;
                        }
                    }
                }
                w += dw;
                if constexpr (Col != kColConst) {
                    r += dr;
                    g += dg;
                    b += db;
                    if constexpr (Col == kColSmoothFog) f += df;
                }
                if constexpr (kTex) {
                    u += du;
                    v += dv;
                }
            }
        };

        if constexpr (!kTex) {
            run(x0, n + 1, 0, 0, 0, 0);
        } else if constexpr (!Persp) {
            const int32_t u0 = ToFix16(at(su.u, fx0)), v0 = ToFix16(at(su.v, fx0));
            int32_t du = 0, dv = 0;
            if (n > 0) {
                du = static_cast<int32_t>((int64_t(ToFix16(at(su.u, fx1))) - u0) / n);
                dv = static_cast<int32_t>((int64_t(ToFix16(at(su.v, fx1))) - v0) / n);
            }
            run(x0, n + 1, u0, v0, du, dv);
        } else {
            // Exact u, v every 16 pixels, straight lines in between.
            constexpr int kChunk = 16;
            auto exact = [&](float fx, int32_t& uo, int32_t& vo) {
                const float ww = at(su.w, fx);
                const float iw = ww > 1e-12f ? 1.0f / ww : 0.0f;
                uo = ToFix16(at(su.u, fx) * iw);
                vo = ToFix16(at(su.v, fx) * iw);
            };
            int32_t ua, va;
            exact(fx0, ua, va);
            int xa = x0;
            while (xa <= x1) {
                const int left = x1 - xa + 1;
                if (left > kChunk) {
                    int32_t ub, vb;
                    exact(fx0 + float(xa + kChunk - x0), ub, vb);
                    run(xa, kChunk, ua, va, static_cast<int32_t>((int64_t(ub) - ua) / kChunk),
                        static_cast<int32_t>((int64_t(vb) - va) / kChunk));
                    ua = ub;
                    va = vb;
                    xa += kChunk;
                } else {
                    int32_t ub, vb;
                    exact(fx1, ub, vb);
                    const int steps = left - 1;
                    const int32_t du = steps > 0 ? static_cast<int32_t>((int64_t(ub) - ua) / steps) : 0;
                    const int32_t dv = steps > 0 ? static_cast<int32_t>((int64_t(vb) - va) / steps) : 0;
                    run(xa, left, ua, va, du, dv);
                    break;
                }
            }
        }
    }
}

using RasterFn = void (*)(const Target&, const FaceState&, Setup&);

// Index: tex(3) x persp(2) x key(2) x col(3) x blend(2).
constexpr int kFnCount = 3 * 2 * 2 * 3 * 2;

template <int I>
constexpr RasterFn PickFn() {
    constexpr int blend = I % 2;
    constexpr int col = (I / 2) % 3;
    constexpr int key = (I / 6) % 2;
    constexpr int persp = (I / 12) % 2;
    constexpr int tex = I / 24;
    return &RasterRows<static_cast<TexMode>(tex), persp != 0, key != 0, col, blend != 0>;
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

inline int Log2(int v) {
    int s = 0;
    while ((1 << s) < v) ++s;
    return s;
}

}  // namespace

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
        ti.w = tx.width;
        ti.h = tx.height;
        ti.pow2 = (tx.width & (tx.width - 1)) == 0 && (tx.height & (tx.height - 1)) == 0;
        ti.wmask = tx.width - 1;
        ti.hmask = tx.height - 1;
        ti.shift = Log2(tx.width);
        ti.keyRgb = s.keyRgb & 0xFFFFFFu;
        // Whole repeats move nothing; taking them off keeps the fixed-point
        // texel coordinates small.
        float ub = std::floor(std::min({a.u, b.u, c.u})), vb = std::floor(std::min({a.v, b.v, c.v}));
        if (!std::isfinite(ub)) ub = 0;
        if (!std::isfinite(vb)) vb = 0;
        const float uA = (a.u - ub) * tx.width, uB = (b.u - ub) * tx.width, uC = (c.u - ub) * tx.width;
        const float vA = (a.v - vb) * tx.height, vB = (b.v - vb) * tx.height, vC = (c.v - vb) * tx.height;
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
    } else {
        su.r = MakePlane(a.r, b.r, c.r, x1, y1, x2, y2, invArea);
        su.g = MakePlane(a.g, b.g, c.g, x1, y1, x2, y2, invArea);
        su.b = MakePlane(a.b, b.b, c.b, x1, y1, x2, y2, invArea);
        if (col == kColSmoothFog) su.f = MakePlane(a.fog, b.fog, c.fog, x1, y1, x2, y2, invArea);
    }

    const int tex = textured ? static_cast<int>(s.texMode) : 0;
    const int persp = textured && s.perspective ? 1 : 0;
    const int key = textured && s.colourKey ? 1 : 0;
    const int blend = s.alpha < 256 ? 1 : 0;
    const int index = (((tex * 2 + persp) * 2 + key) * 3 + col) * 2 + blend;
    kFns[index](t, s, su);
}

}  // namespace plat::r3d::raster
