// raster_span.h - the span loops of the triangle fill, shared by raster_tri.cpp
// (SSE2 or plain) and raster_tri_avx2.cpp (the same loops eight pixels a step,
// built with AVX2 and taken only where the processor has it).
//
// Everything with code in it lies in an anonymous namespace, so each file has
// its own copy built for its own instructions: the linker can never take an
// AVX2 copy of a shared inline function for the SSE2 path. For the same reason
// the loops call no inline function of another header (builtins instead of
// std::fabs, std::isfinite, std::max), and the data shared by both files is
// plain structs that only raster_tri.cpp makes.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/render3d/key_mask.h"
#include "platform/render3d/raster_local.h"

namespace plat::r3d::raster {

// One edge's bound on a row: q = floor(k / d), where k grows by a constant per
// row. Left edges bound the span at -q, right edges at q.
struct EdgeStep {
    int64_t q, r, d, qs, rs;
};

// A horizontal edge admits a row or not: k >= 0.
struct FlatEdge {
    int64_t k, s;
};

// attribute(x, y) = a0 + dx * (x - x0) + dy * (y - y0), x and y in pixels.
struct Plane {
    float a0 = 0, dx = 0, dy = 0;
};

// Texture coordinates run in repeats as 0.32 fixed point, so wrapping is the
// integer overflow and a texel index is one multiply, whatever the size.
struct TexInfo {
    const uint32_t* texels = nullptr;
    uint32_t w = 1, h = 1;
    uint32_t halfU = 0, halfV = 0;  // half a texel, for linear filtering
    uint32_t keyRgb = 0;
    // Sides of 2^k texels (k <= 16) index by shifts: tx = (u >> 16) >> shiftU
    // is (u x w) >> 32 exactly. -1 when a side is no such power.
    int shiftU = -1, shiftV = -1, logW = 0;
    // Where the keyed texels are, when known (colour key on, sides as above).
    const KeyMaskView* mask = nullptr;
};

// Four 8-bit channels widened to 16 bits, so one vector multiply modulates
// all three at once (lanes in memory order: blue, green, red, unused).
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
typedef uint16_t Words4 __attribute__((vector_size(8)));
typedef int32_t Int4 __attribute__((vector_size(16)));

struct Setup {
    int py0 = 0, py1 = -1;
    int px0 = 0, px1 = -1;  // the columns whose centres can lie inside
    int nl = 0, nr = 0, nh = 0;
    EdgeStep left[3], right[3];
    FlatEdge flat[3];
    float x0 = 0, y0 = 0;
    Plane w, u, v, r, g, b, f;
    uint32_t constRgb = 0;
    uint32_t mulR = 256, mulG = 256, mulB = 256;  // constant modulation, 0..256
    Words4 mul = {256, 256, 256, 0};
    Words4 fog = {0, 0, 0, 0};  // fog colour, lanes in memory order
    TexInfo tex;
    bool vectors = true;  // false: the plain loop only (SpanPath::Plain)
};


static_assert(std::is_trivially_copyable_v<Setup> && std::is_trivially_destructible_v<Setup>);

// Colour modes of the span loop.
constexpr int kColConst = 0, kColSmooth = 1, kColSmoothFog = 2, kColWhite = 3;  // white: texels as they are

using RasterFn = void (*)(const Target&, const FaceState&, Setup&);

// Index of a span loop: tex(3) x persp(2) x key(2) x col(4) x blend(2).
constexpr int kFnCount = 3 * 2 * 2 * 4 * 2;
constexpr int FnIndex(int tex, int persp, int key, int col, int blend) {
    return (((tex * 2 + persp) * 2 + key) * 4 + col) * 2 + blend;
}

// The loops of raster_tri_avx2.cpp by FnIndex, null where a loop has no wide
// form (the caller takes raster_tri.cpp's); the table itself is null when that
// file was built without AVX2 (not an x86 machine). Data, not a function: no
// code of that file runs before the processor is known to have AVX2.
extern const RasterFn* const kWideFns;
// The same loops of raster_tri_avx512.cpp (built for AVX-512 as well), null
// where that file was built without it.
extern const RasterFn* const kWide512Fns;

namespace {

// Whether any of the n texels from u, v stepping by du, dv may be drawn: false
// only when the mask knows them all keyed, so the pixels keep what they have.
__attribute__((always_inline)) inline bool MayDraw(const TexInfo& ti, uint32_t u, int32_t du, uint32_t v, int32_t dv, int n) {
    return ti.mask == nullptr || KeyAnyOpaqueAlong(*ti.mask, u, du, v, dv, n);
}

// The next row's bound, without a branch: the carry follows the slope's
// remainder, which no predictor learns.
inline void NextRow(EdgeStep& e) {
    e.q += e.qs;
    e.r += e.rs;
    const int64_t carry = e.r >= e.d;
    e.q += carry;
    e.r -= e.d & -carry;
}

// frac(v) as 0.32 fixed; NaN and infinities give 0.
inline uint32_t FracFix(float v) {
    if (!__builtin_isfinite(v)) return 0;
    // v - floor(v) without a call: truncation, one down for negatives; a float
    // this large is a whole number already.
    double d = v;
    if (__builtin_fabs(d) < 2147483648.0) {
        double t = static_cast<double>(static_cast<int32_t>(d));
        if (t > d) t -= 1.0;
        d -= t;
    } else {
        d = 0.0;
    }
    return static_cast<uint32_t>(d * 4294967296.0);
}

// A step in repeats per pixel as 0.32 fixed, saturating at half a repeat
// (beyond that the texture is noise anyway).
inline int32_t StepFix(float v) {
    const double d = static_cast<double>(v) * 4294967296.0;
    if (!(d > -2147483647.0)) return d != d ? 0 : -2147483647;
    if (!(d < 2147483647.0)) return 2147483647;
    return static_cast<int32_t>(d);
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

inline uint32_t TexelAt(const TexInfo& ti, uint32_t u, uint32_t v) {
    const uint32_t tx = static_cast<uint32_t>((uint64_t(u) * ti.w) >> 32);
    const uint32_t ty = static_cast<uint32_t>((uint64_t(v) * ti.h) >> 32);
    return ti.texels[ty * ti.w + tx];
}

inline Words4 Widen(uint32_t rgb) {
    Bytes4 t;
    __builtin_memcpy(&t, &rgb, 4);
    return __builtin_convertvector(t, Words4);
}

inline uint32_t Narrow(Words4 w) {  // lanes 0..255
    const Bytes4 b = __builtin_convertvector(w, Bytes4);
    uint32_t r;
    __builtin_memcpy(&r, &b, 4);
    return r;
}

// a + (b - a) x f / 256 per channel, f 0..256; sums stay within 16 bits.
inline Words4 LerpWords(Words4 a, Words4 b, uint16_t f) {
    return (a * static_cast<uint16_t>(256 - f) + b * f) >> 8;
}

// Bilinear sample at 0.32 texture coordinates. With the colour key, a sample
// whose nearest texel is keyed is dropped (false), and keyed neighbours take
// the nearest texel's colour so the cut-out edge keeps no dark fringe.
template <bool Key>
inline bool SampleLinear(const TexInfo& ti, uint32_t u, uint32_t v, uint32_t& out) {
    const uint64_t tu = uint64_t(u - ti.halfU) * ti.w, tv = uint64_t(v - ti.halfV) * ti.h;
    const uint32_t tx0 = static_cast<uint32_t>(tu >> 32), ty0 = static_cast<uint32_t>(tv >> 32);
    const uint32_t tx1 = (tx0 + 1 == ti.w) ? 0 : tx0 + 1;
    const uint32_t ty1 = (ty0 + 1 == ti.h) ? 0 : ty0 + 1;
    const uint32_t fx = static_cast<uint32_t>(tu) >> 24, fy = static_cast<uint32_t>(tv) >> 24;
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
    const uint16_t wx = static_cast<uint16_t>(fx), wy = static_cast<uint16_t>(fy);
    out = Narrow(LerpWords(LerpWords(Widen(c00), Widen(c10), wx), LerpWords(Widen(c01), Widen(c11), wx), wy));
    return true;
}

inline Words4 Multipliers(uint32_t mr, uint32_t mg, uint32_t mb) {
    return Words4{static_cast<uint16_t>(mb), static_cast<uint16_t>(mg), static_cast<uint16_t>(mr), 0};
}

inline uint32_t Modulate(uint32_t texel, Words4 mul) {  // multipliers 0..256
    return Narrow((Widen(texel) * mul) >> 8);
}

inline uint32_t Mul256(int32_t channelFix) {  // 16.16 channel 0..255 -> multiplier 0..256
    const uint32_t c = static_cast<uint32_t>(channelFix) >> 16;
    return c + (c >> 7);
}

// rgb + fog x weight / 256 per channel, weight 0..256, saturated.
inline uint32_t AddFog(uint32_t rgb, Words4 fog, uint16_t weight) {
    Words4 sum = Widen(rgb) + ((fog * weight) >> 8);
    const Words4 top = {255, 255, 255, 255};
    sum = sum > top ? top : sum;
    return Narrow(sum);
}


// Exact u, v every kChunk pixels of a perspective span, straight lines in between.
constexpr int kChunk = 16;

// 1 / (n - 1) for the last chunk of n pixels (0 for one pixel), made once: the
// same quotients the division gives.
constexpr std::array<float, kChunk + 1> kInverse = [] {
    std::array<float, kChunk + 1> t{};
    for (int n = 2; n <= kChunk; ++n) t[n] = 1.0f / float(n - 1);
    return t;
}();

#if defined(__SSE2__)
inline uint32_t FloatBits(float f) {
    uint32_t b;
    __builtin_memcpy(&b, &f, 4);
    return b;
}

inline float BitsFloat(uint32_t b) {
    float f;
    __builtin_memcpy(&f, &b, 4);
    return f;
}

// Depth along a span is w += dw a pixel at a time, each sum rounded. A chain of
// float additions is slow, but it has an exact cheaper form: while w stays
// strictly inside one binade (and is a positive normal float), every sum adds
// dw rounded to that binade's ulp, the same whole number of ulps each time,
// unless dw lies exactly half-way between two such numbers (where the parity of
// w decides). So the bits of w step by a constant, four lanes at once; the
// rest (a half-way dw, a change of binade, odd values) takes the float sums.
struct DepthSteps {
    uint32_t W = 0;             // bits of the current w
    float dw = 0;
    int32_t R = 0;              // bits added per pixel when ok
    uint32_t lo = 0;            // bits strictly inside the binade: [lo, lo + kSpan]
    bool ok = false;
    uint32_t knownE = ~0u;      // a binade whose R is known (R depends on dw and the binade only)
    __m128i lanes = _mm_setzero_si128(), step4 = _mm_setzero_si128();  // {0, R, 2R, 3R}, 4R
#if defined(__AVX2__)
    __m256i lanes8 = _mm256_setzero_si256(), step8 = _mm256_setzero_si256();  // {0, R, .. 7R}, 8R
#endif
    static constexpr int64_t kSpan = 0x7FFFFE;

    explicit DepthSteps(float d) : dw(d) {}
    void Start(float w) {
        W = FloatBits(w);
        const uint32_t e = W >> 23;
        if (e == knownE) {
            lo = (e << 23) + 1;
            ok = true;
        } else {
            Refresh();
        }
    }
    // Finds R from one float sum at the current w.
    void Refresh() {
        ok = false;
        const uint32_t e = W >> 23;  // sign and exponent
        if (e < 25 || e > 254) return;  // not a positive normal float with a normal half-ulp
        const float w = BitsFloat(W), w1 = w + dw;
        const uint32_t W1 = FloatBits(w1);
        if ((W1 >> 23) != e) return;
        // Fast2Sum: within one binade w1 - w and dw - (w1 - w) are exact, the
        // latter the rounding error of the sum; half an ulp means half-way.
        const float z = w1 - w, err = dw - z;
        if (__builtin_fabsf(err) == BitsFloat((e - 24) << 23)) return;
        const int32_t r = static_cast<int32_t>(W1 - W);
        if (r != R || knownE == ~0u) {
            R = r;
            lanes = _mm_setr_epi32(0, r, 2 * r, 3 * r);  // |r| < 2^23
            step4 = _mm_set1_epi32(4 * r);
#if defined(__AVX2__)
            lanes8 = _mm256_setr_epi32(0, r, 2 * r, 3 * r, 4 * r, 5 * r, 6 * r, 7 * r);
            step8 = _mm256_set1_epi32(8 * r);
#endif
        }
        knownE = e;
        lo = (e << 23) + 1;
        ok = true;
    }
    // Whether the next n sums are n steps of R (all of them strictly inside).
    bool Fits(int n) const { return ok && static_cast<uint64_t>(int64_t(W) + int64_t(n) * R - lo) <= uint64_t(kSpan); }
    __m128i Lanes() const { return _mm_add_epi32(_mm_set1_epi32(static_cast<int>(W)), lanes); }
#if defined(__AVX2__)
    __m256i Lanes8() const { return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(W)), lanes8); }
#endif
    void Skip(int n) { W += static_cast<uint32_t>(n * R); }  // after Fits(n)
    // The next four values of w and w past them, by the float sums.
    __m128i SlowQuad() {
        const float w0 = BitsFloat(W), w1 = w0 + dw, w2 = w1 + dw, w3 = w2 + dw;
        W = FloatBits(w3 + dw);
        Refresh();
        return _mm_castps_si128(_mm_setr_ps(w0, w1, w2, w3));
    }
};

// The texture's shifts, the key and the colour of a triangle as vectors.
struct QuadConsts {
    __m128i shiftU, shiftV, logW, rgbMask, key, mul, flat;
#if defined(__AVX2__)
    __m256i rgbMask8, key8, mul8, flat8;
#endif
    QuadConsts(const TexInfo& ti, const Setup& su)
        : shiftU(_mm_cvtsi32_si128(16 + ti.shiftU)),
          shiftV(_mm_cvtsi32_si128(16 + ti.shiftV)),
          logW(_mm_cvtsi32_si128(ti.logW)),
          rgbMask(_mm_set1_epi32(0xFFFFFF)),
          key(_mm_set1_epi32(static_cast<int>(ti.keyRgb))),
          mul(_mm_setr_epi16(static_cast<int16_t>(su.mul[0]), static_cast<int16_t>(su.mul[1]),
                             static_cast<int16_t>(su.mul[2]), 0, static_cast<int16_t>(su.mul[0]),
                             static_cast<int16_t>(su.mul[1]), static_cast<int16_t>(su.mul[2]), 0)),
          flat(_mm_set1_epi32(static_cast<int>(su.constRgb)))
#if defined(__AVX2__)
          ,
          rgbMask8(_mm256_set1_epi32(0xFFFFFF)),
          key8(_mm256_set1_epi32(static_cast<int>(ti.keyRgb))),
          mul8(_mm256_broadcastsi128_si256(mul)),
          flat8(_mm256_set1_epi32(static_cast<int>(su.constRgb)))
#endif
    {
    }
};

// FracFix of lanes 0 and 1, in lanes 0 and 1: the same double sums, and the
// conversion to 32 bits as the scalar one makes it (the low bits of a 64-bit
// truncation, so 2^32 gives 0).
inline __m128i FracFix2(__m128 a) {
#if defined(__SSE4_1__)
    // The same sums with floors, in fewer steps: floor(d) is the truncation
    // taken one down, and f is a whole number but where d is tiny, so once
    // floored it converts exactly after the shift by 2^31 (2^32 still gives 0).
    const __m128d d0 = _mm_cvtps_pd(a);
    const __m128d two31 = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_and_pd(d0, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    const __m128d d = _mm_and_pd(d0, _mm_cmplt_pd(magnitude, two31));
    const __m128d f = _mm_floor_pd(_mm_mul_pd(_mm_sub_pd(d, _mm_floor_pd(d)), _mm_set1_pd(4294967296.0)));
    const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(f, two31));
    return _mm_xor_si128(low, _mm_setr_epi32(static_cast<int>(0x80000000u), static_cast<int>(0x80000000u), 0, 0));
#else
    const __m128d d0 = _mm_cvtps_pd(a);
    const __m128d two31 = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_and_pd(d0, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    const __m128d d = _mm_and_pd(d0, _mm_cmplt_pd(magnitude, two31));  // NaN, infinities and whole numbers: 0
    __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(d));
    t = _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, d), _mm_set1_pd(1.0)));
    const __m128d f = _mm_mul_pd(_mm_sub_pd(d, t), _mm_set1_pd(4294967296.0));  // 0 .. 2^32
    const __m128d high = _mm_cmpge_pd(f, two31);  // converted less 2^31 (exactly), which goes back as the top bit
    const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(f, _mm_and_pd(high, two31)));
    const __m128i top = _mm_and_si128(_mm_shuffle_epi32(_mm_castpd_si128(high), _MM_SHUFFLE(3, 3, 2, 0)),
                                      _mm_set1_epi32(static_cast<int>(0x80000000u)));
    return _mm_xor_si128(low, top);
#endif
}

// StepFix of lanes 0 and 1, in lanes 0 and 1.
inline __m128i StepFix2(__m128 a) {
    const __m128d d = _mm_mul_pd(_mm_cvtps_pd(a), _mm_set1_pd(4294967296.0));
    // maxpd gives its second operand for a NaN; the mask then makes it 0.
    const __m128d c = _mm_min_pd(_mm_max_pd(d, _mm_set1_pd(-2147483647.0)), _mm_set1_pd(2147483647.0));
    const __m128i number = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpord_pd(d, d)), _MM_SHUFFLE(3, 3, 2, 0));
    return _mm_and_si128(_mm_cvttpd_epi32(c), number);
}

#if defined(__AVX2__)
// FracFix of four values, as FracFix2 with floors makes it.
inline __m128i FracFix4(__m256d d0) {
    const __m256d two31 = _mm256_set1_pd(2147483648.0);
    const __m256d magnitude = _mm256_and_pd(d0, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    const __m256d d = _mm256_and_pd(d0, _mm256_cmp_pd(magnitude, two31, _CMP_LT_OS));
    const __m256d f = _mm256_floor_pd(_mm256_mul_pd(_mm256_sub_pd(d, _mm256_floor_pd(d)), _mm256_set1_pd(4294967296.0)));
    return _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(f, two31)), _mm_set1_epi32(static_cast<int>(0x80000000u)));
}

// StepFix of four values (a NaN is 0 before the clamp, as it is after it there).
inline __m128i StepFix4(__m256d x) {
    __m256d d = _mm256_mul_pd(x, _mm256_set1_pd(4294967296.0));
    d = _mm256_and_pd(d, _mm256_cmp_pd(d, d, _CMP_ORD_Q));
    d = _mm256_min_pd(_mm256_max_pd(d, _mm256_set1_pd(-2147483647.0)), _mm256_set1_pd(2147483647.0));
    return _mm256_cvttpd_epi32(d);
}
#endif

// The planes of u x w, v x w and w as one vector, for a perspective chunk's
// exact coordinates: lane by lane the products and sums of at().
struct PerspPlanes {
    __m128 a0, dx, dy;
    explicit PerspPlanes(const Setup& su)
        : a0(_mm_setr_ps(su.u.a0, su.v.a0, su.w.a0, 0.0f)),
          dx(_mm_setr_ps(su.u.dx, su.v.dx, su.w.dx, 0.0f)),
          dy(_mm_setr_ps(su.u.dy, su.v.dy, su.w.dy, 0.0f)) {}
};

// Whether every texel a perspective row samples is keyed, known from its ends:
// a and b are u, v (lanes 0, 1) as the chunks find them at fx0 and fxe, the
// first and the last place where they are found (fx1, or fx0 + n rounded,
// whichever is greater). Between those the chunks sample (a straight line
// from each exact point to the next, short of it) within the points found;
// those stray from u*w / w, which is monotonic, by roundings bounded below from
// the sizes of the terms; so the texels lie in one rectangle, widened by that
// bound and read modulo the sides. False whenever a bound does not hold.
inline bool RowKeyed(const KeyMaskView& m, const PerspPlanes& pp, __m128 dyfy, float fx0, float fxe, __m128 a,
                     __m128 b) {
    const auto plane = [&](float fx) __attribute__((always_inline)) {
        return _mm_add_ps(_mm_add_ps(pp.a0, _mm_mul_ps(pp.dx, _mm_set1_ps(fx))), dyfy);
    };
    float pa[4], pb[4], a0[4], dx[4], dy[4], ua[4], ub[4];
    _mm_storeu_ps(pa, plane(fx0));
    _mm_storeu_ps(pb, plane(fxe));
    _mm_storeu_ps(a0, pp.a0);
    _mm_storeu_ps(dx, pp.dx);
    _mm_storeu_ps(dy, dyfy);
    _mm_storeu_ps(ua, a);
    _mm_storeu_ps(ub, b);
    // 1/z along the row lies between its ends (each rounding is monotonic).
    if (!(pa[2] > 1e-12f) || !(pb[2] > 1e-12f)) return false;
    const double fxm = __builtin_fabs(double(fx0)) > __builtin_fabs(double(fxe)) ? __builtin_fabs(double(fx0))
                                                                                  : __builtin_fabs(double(fxe));
    // Three roundings of a sum of terms of at most these sizes: each off by
    // at most 2^-24 of them; 2^-20 leaves room.
    double err[3];
    for (int k = 0; k < 3; ++k)
        err[k] = 0x1p-20 * (__builtin_fabs(double(a0[k])) + __builtin_fabs(double(dx[k])) * fxm +
                            __builtin_fabs(double(dy[k])));
    const double wmin = pa[2] < pb[2] ? pa[2] : pb[2];
    if (!(wmin > 4.0 * err[2])) return false;  // the true 1/z positive all along
    int64_t lo[2], hi[2];
    const double side[2] = {double(m.width), double(m.height)};
    for (int k = 0; k < 2; ++k) {
        const double x = ua[k], y = ub[k];
        const double big = (__builtin_fabs(x) > __builtin_fabs(y) ? __builtin_fabs(x) : __builtin_fabs(y)) + 1.0;
        if (!(big < 1073741824.0)) return false;  // and not NaN: the fractions stay exact
        // Off u*w / w at a point found: the sums, then 1/w and the product.
        const double eps = (err[k] + big * err[2]) / (wmin - err[2]) + 0x1p-22 * big;
        if (!(eps < 0.25)) return false;
        const double l = x < y ? x : y, h = x < y ? y : x;
        // Twice: a point found against the true value there, the true value
        // at an end against the point found there. Then a little for the
        // last chunk's step (its reciprocal and product rounded) and the
        // fractions cut to 2^-32.
        const double margin = 2.0 * eps + 0x1p-20 * (h - l) + 0x1p-30;
        lo[k] = static_cast<int64_t>(__builtin_floor((l - margin) * side[k]));
        hi[k] = static_cast<int64_t>(__builtin_floor((h + margin) * side[k]));
    }
    return !KeyAnyOpaque(m, lo[0], hi[0], lo[1], hi[1]);
}

// RowKeyed's bounds for every row of a triangle at once, from the box of its
// pixel centres (widened a pixel each way, so every place a row finds exact
// coordinates lies inside): the planes' largest terms over the box, the least
// 1/z and the largest u, v there. 1/z is linear, so positive over the box when
// at its corners, and u*w / w, whose level sets are lines, is then greatest and
// least at corners. Each bound is at least the one RowKeyed finds for a row,
// so a row's rectangle only grows. ok false when a bound does not hold: the
// rows then ask RowKeyed.
struct RowKeyBounds {
    bool ok = false;
    __m128d near = _mm_setzero_pd();  // twice the stray of a point found, and 2^-30 (lanes u, v)
    __m128d side = _mm_setzero_pd();
};

inline RowKeyBounds KeyBoundsOf(const KeyMaskView& m, const PerspPlanes& pp, const Setup& su) {
    RowKeyBounds kb;
    float a0[4], dx[4], dy[4];
    _mm_storeu_ps(a0, pp.a0);
    _mm_storeu_ps(dx, pp.dx);
    _mm_storeu_ps(dy, pp.dy);
    const double fx[2] = {double(su.px0) - 0.5 - double(su.x0), double(su.px1) + 1.5 - double(su.x0)};
    const double fy[2] = {double(su.py0) - 0.5 - double(su.y0), double(su.py1) + 1.5 - double(su.y0)};
    const double fxm = __builtin_fmax(__builtin_fabs(fx[0]), __builtin_fabs(fx[1]));
    const double fym = __builtin_fmax(__builtin_fabs(fy[0]), __builtin_fabs(fy[1]));
    // As RowKeyed, with the row's term dy x fy at its largest.
    double err[3];
    for (int k = 0; k < 3; ++k)
        err[k] = 0x1p-20 * (__builtin_fabs(double(a0[k])) + __builtin_fabs(double(dx[k])) * fxm +
                            __builtin_fabs(double(dy[k])) * fym);
    // The planes at the corners in double, far closer to the true values
    // than the bounds are wide.
    double wmin = 0, big[2] = {0, 0};
    for (int c = 0; c < 4; ++c) {
        const double x = fx[c & 1], y = fy[c >> 1];
        const double w = double(a0[2]) + double(dx[2]) * x + double(dy[2]) * y;
        // Positive (and not NaN), and every w found above exact()'s 1e-12.
        if (!(w > 4.0 * err[2] + 2e-12)) return kb;
        wmin = c == 0 || w < wmin ? w : wmin;
        for (int k = 0; k < 2; ++k) {
            const double uv = __builtin_fabs((double(a0[k]) + double(dx[k]) * x + double(dy[k]) * y) / w);
            big[k] = uv > big[k] ? uv : big[k];
        }
    }
    double near[2];
    for (int k = 0; k < 2; ++k) {
        const double b = big[k] + 1.0;
        if (!(b < 1073741824.0)) return kb;  // and not NaN: the fractions stay exact
        const double eps = (err[k] + b * err[2]) / (wmin - err[2]) + 0x1p-22 * b;
        if (!(eps < 0.25)) return kb;
        near[k] = 2.0 * eps + 0x1p-30;
    }
    kb.ok = true;
    kb.near = _mm_setr_pd(near[0], near[1]);
    kb.side = _mm_setr_pd(double(m.width), double(m.height));
    return kb;
}

// floor(x) as an integer, for x well inside the range of int64_t.
__attribute__((always_inline)) inline int64_t FloorToInt64(double x) {
    const int64_t t = static_cast<int64_t>(x);
    return t - (double(t) > x ? 1 : 0);
}

// RowKeyed with the triangle's bounds kb (ok): a and b as there.
__attribute__((always_inline)) inline bool RowKeyedIn(const KeyMaskView& m, const RowKeyBounds& kb, __m128 a,
                                                      __m128 b) {
    const __m128d da = _mm_cvtps_pd(a), db = _mm_cvtps_pd(b);
    const __m128d l = _mm_min_pd(da, db), h = _mm_max_pd(da, db);
    const __m128d margin = _mm_add_pd(kb.near, _mm_mul_pd(_mm_sub_pd(h, l), _mm_set1_pd(0x1p-20)));
    __m128d lo = _mm_mul_pd(_mm_sub_pd(l, margin), kb.side), hi = _mm_mul_pd(_mm_add_pd(h, margin), kb.side);
    // floor: the bounds keep these well inside 2^53.
#if defined(__SSE4_1__)
    lo = _mm_floor_pd(lo);
    hi = _mm_floor_pd(hi);
    return !KeyAnyOpaque(m, _mm_cvttsd_si64(lo), _mm_cvttsd_si64(hi), _mm_cvttsd_si64(_mm_unpackhi_pd(lo, lo)),
                         _mm_cvttsd_si64(_mm_unpackhi_pd(hi, hi)));
#else
    double los[2], his[2];
    _mm_storeu_pd(los, lo);
    _mm_storeu_pd(his, hi);
    return !KeyAnyOpaque(m, FloorToInt64(los[0]), FloorToInt64(his[0]), FloorToInt64(los[1]), FloorToInt64(his[1]));
#endif
}

// Whether the texel at u, v (lanes 0 and 1 of a, as a row finds them at one of
// its ends) is drawn. RowKeyed and RowKeyedIn test a rectangle of texels that
// holds it, so such a row is not keyed whole and need not be asked about: a
// third of a title's keyed rows, in two bit reads. False when not known.
__attribute__((always_inline)) inline bool KeyDrawnAt(const KeyMaskView& m, __m128 a) {
    if (m.shiftU < 0 || m.shiftV < 0) return false;
    const __m128d p = _mm_mul_pd(_mm_cvtps_pd(a), _mm_setr_pd(double(m.width), double(m.height)));  // exact
    double at[2];
    _mm_storeu_pd(at, p);
    // In range (and not NaN) for the truncation, as the rectangles' bounds are.
    if (!(__builtin_fabs(at[0]) < 0x1p52) || !(__builtin_fabs(at[1]) < 0x1p52)) return false;
    const uint64_t tx = static_cast<uint64_t>(FloorToInt64(at[0])) & static_cast<uint64_t>(m.width - 1);
    const uint64_t ty = static_cast<uint64_t>(FloorToInt64(at[1])) & static_cast<uint64_t>(m.height - 1);
    return ((m.bits[ty * m.rowBytes + (tx >> 3)] >> (tx & 7)) & 1u) != 0;
}
#endif

// Loops whose colour is the texel or one constant step several pixels at a time.
constexpr bool SteppedInQuads(TexMode tm, int col, bool blend) {
    return !blend && tm != TexMode::Linear && (col == kColConst || col == kColWhite);
}

template <TexMode TM, bool Persp, bool Key, int Col, bool Blend>
void RasterRows(const Target& t, const FaceState& s, Setup& su) {
    constexpr bool kTex = TM != TexMode::None;
    [[maybe_unused]] constexpr bool kQuads = SteppedInQuads(TM, Col, Blend);
    const TexInfo& ti = su.tex;
#if defined(__SSE2__)
    // What the four-pixel steps keep for the whole triangle.
    [[maybe_unused]] const bool quads = su.vectors && (TM == TexMode::None || (ti.shiftU >= 0 && ti.shiftV >= 0));
    [[maybe_unused]] const QuadConsts qc(ti, su);
    [[maybe_unused]] const PerspPlanes pp(su);
    [[maybe_unused]] DepthSteps ds(su.w.dx);
    [[maybe_unused]] const Int4 noCol = {0, 0, 0, 0};
#endif
    // A triangle has one or two left edges, one or two right ones and at most
    // one flat one: padded to two, two and one with bounds that never bind,
    // the rows step them without loops of their own (whose counts change from
    // one small triangle to the next).
    const bool padded = su.nl <= 2 && su.nr <= 2 && su.nh <= 1;
    const EdgeStep none = {int64_t(1) << 62, 0, 1, 0, 0};
    EdgeStep el[2] = {none, none}, er[2] = {none, none};
    FlatEdge fl = {0, 0};
    if (padded) {
        el[0] = su.nl > 0 ? su.left[0] : none;
        el[1] = su.nl > 1 ? su.left[1] : none;
        er[0] = su.nr > 0 ? su.right[0] : none;
        er[1] = su.nr > 1 ? su.right[1] : none;
        if (su.nh > 0) fl = su.flat[0];
    }
#if defined(__AVX2__)
    // The four edges step in the lanes of vectors (left, left, right, right),
    // the same integer sums as NextRow.
    const __m256i ed = _mm256_setr_epi64x(el[0].d, el[1].d, er[0].d, er[1].d);
    const __m256i edLess = _mm256_sub_epi64(ed, _mm256_set1_epi64x(1));
    const __m256i eqs = _mm256_setr_epi64x(el[0].qs, el[1].qs, er[0].qs, er[1].qs);
    const __m256i ers = _mm256_setr_epi64x(el[0].rs, el[1].rs, er[0].rs, er[1].rs);
    __m256i eq = _mm256_setr_epi64x(el[0].q, el[1].q, er[0].q, er[1].q);
    __m256i erem = _mm256_setr_epi64x(el[0].r, el[1].r, er[0].r, er[1].r);
#endif
#if defined(__SSE2__)
    // The bounds of the row check, once for the triangle.
    [[maybe_unused]] RowKeyBounds kb;
    if constexpr (kQuads && Persp && Key) {
        if (quads && ti.mask != nullptr) kb = KeyBoundsOf(*ti.mask, pp, su);
    }
#endif
    for (int py = su.py0; py <= su.py1; ++py) {
        int64_t xl = t.left, xr = t.right - 1;
        bool rowIn = true;
        if (padded) {
#if defined(__AVX2__)
            const __m128i ql = _mm256_castsi256_si128(eq), qr = _mm256_extracti128_si256(eq, 1);
            const int64_t l0 = -_mm_cvtsi128_si64(ql), l1 = -_mm_extract_epi64(ql, 1);
            const int64_t r0 = _mm_cvtsi128_si64(qr), r1 = _mm_extract_epi64(qr, 1);
            eq = _mm256_add_epi64(eq, eqs);
            erem = _mm256_add_epi64(erem, ers);
            const __m256i carry = _mm256_cmpgt_epi64(erem, edLess);  // r >= d, as -1
            eq = _mm256_sub_epi64(eq, carry);
            erem = _mm256_sub_epi64(erem, _mm256_and_si256(ed, carry));
#else
            const int64_t l0 = -el[0].q, l1 = -el[1].q, r0 = er[0].q, r1 = er[1].q;
            NextRow(el[0]);
            NextRow(el[1]);
            NextRow(er[0]);
            NextRow(er[1]);
#endif
            xl = xl > l0 ? xl : l0;
            xl = xl > l1 ? xl : l1;
            xr = xr < r0 ? xr : r0;
            xr = xr < r1 ? xr : r1;
            rowIn = fl.k >= 0;
            fl.k += fl.s;
        } else {
            for (int i = 0; i < su.nl; ++i) xl = xl > -su.left[i].q ? xl : -su.left[i].q;
            for (int i = 0; i < su.nr; ++i) xr = xr < su.right[i].q ? xr : su.right[i].q;
            for (int i = 0; i < su.nh; ++i) rowIn = rowIn && su.flat[i].k >= 0;
            for (int i = 0; i < su.nl; ++i) NextRow(su.left[i]);
            for (int i = 0; i < su.nr; ++i) NextRow(su.right[i]);
            for (int i = 0; i < su.nh; ++i) su.flat[i].k += su.flat[i].s;
        }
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

        // The colour of pixel x of texture coordinates u, v (colour and fog
        // weight col), if it is drawn.
        auto shade = [&](uint32_t u, uint32_t v, const Int4& col, uint32_t& out) __attribute__((always_inline)) {
            uint32_t texel = 0;
            bool keep = true;
            if constexpr (TM == TexMode::Nearest) {
                texel = TexelAt(ti, u, v) & 0xFFFFFFu;
                if constexpr (Key) keep = texel != ti.keyRgb;
            } else if constexpr (TM == TexMode::Linear) {
                keep = SampleLinear<Key>(ti, u, v, texel);
            }
            if (!keep) return false;
            if constexpr (Col == kColWhite) {
                out = kTex ? texel : su.constRgb;
            } else if constexpr (Col == kColConst) {
                out = kTex ? Modulate(texel, su.mul) : su.constRgb;
            } else {
                const Int4 c8 = col >> 16;  // colour 0..255, fog weight 0..256
                if constexpr (kTex) {
                    out = Modulate(texel, __builtin_convertvector(c8 + (c8 >> 7), Words4));
                } else {
                    out = Narrow(__builtin_convertvector(c8, Words4)) & 0xFFFFFFu;
                }
                if constexpr (Col == kColSmoothFog) {
                    out = AddFog(out, su.fog, static_cast<uint16_t>(c8[3]));
                }
            }
            return true;
        };

#if defined(__SSE2__)
        if constexpr (kQuads) {
            // Four pixels a step where the colour is the texel or one constant:
            // the same depth test, depths, texels and colours as the loop
            // below, pixel for pixel.
            if (quads) {
                ds.Start(w);
                // Four pixels from xa: depths wv, the test's result pass (its
                // sign bits in bits).
                auto quad = [&](int xa, __m128i wv, __m128i pass, int bits, __m128i uu, __m128i vv)
                                __attribute__((always_inline)) {
                    __m128i out = qc.flat;
                    if constexpr (kTex) {
                        const __m128i at = _mm_add_epi32(_mm_sll_epi32(_mm_srl_epi32(vv, qc.shiftV), qc.logW),
                                                         _mm_srl_epi32(uu, qc.shiftU));
                        const uint32_t* tx = ti.texels;
                        __m128i texel =
                            _mm_setr_epi32(static_cast<int>(tx[static_cast<uint32_t>(_mm_cvtsi128_si32(at))]),
                                           static_cast<int>(tx[static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1)))]),
                                           static_cast<int>(tx[static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2)))]),
                                           static_cast<int>(tx[static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 3)))]));
                        // The top byte goes; modulated, its multiplier of 0 takes it already.
                        if constexpr (Key || Col != kColConst) texel = _mm_and_si128(texel, qc.rgbMask);
                        if constexpr (Key) {  // keyed texels are not drawn: maybe none, maybe all still are
                            pass = _mm_andnot_si128(_mm_cmpeq_epi32(texel, qc.key), pass);
                            bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
                            if (bits == 0) return;
                        }
                        if constexpr (Col == kColWhite) {
                            out = texel;
                        } else {
                            const __m128i zero = _mm_setzero_si128();
                            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(texel, zero), qc.mul), 8);
                            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(texel, zero), qc.mul), 8);
                            out = _mm_packus_epi16(lo, hi);
                        }
                    }
                    if (bits == 15) {  // all four drawn: nothing of the old to keep
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(crow + xa), out);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow + xa), wv);
                        return;
                    }
                    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(crow + xa));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(crow + xa),
                                     _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, old)));
                    const __m128i zv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + xa));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow + xa),
                                     _mm_or_si128(_mm_and_si128(pass, wv), _mm_andnot_si128(pass, zv)));
                };
                auto test = [&](int xa, __m128i wv) __attribute__((always_inline)) {
                    return _mm_castps_si128(_mm_cmpgt_ps(_mm_castsi128_ps(wv), _mm_loadu_ps(zrow + xa)));
                };
                // Lanes a + k x d, wrapped as the sums of the loop below wrap.
                const auto steps = [](uint32_t a, int32_t d) __attribute__((always_inline)) {
                    const uint32_t s = static_cast<uint32_t>(d);
                    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(a + s), static_cast<int>(a + 2u * s),
                                          static_cast<int>(a + 3u * s));
                };
                const auto times4 = [](int32_t d) __attribute__((always_inline)) {
                    return _mm_set1_epi32(static_cast<int>(4u * static_cast<uint32_t>(d)));
                };
#if defined(__AVX2__)
                // The same eight pixels at a time: one gather instead of four
                // loads and inserts, a blend instead of and, andnot and or.
                // Masked: the lanes past the row's end are not in pass, and
                // nothing beyond it is read or written.
                auto oct = [&](int xa, __m256i wv, __m256i pass, int bits, __m256i uu, __m256i vv, bool masked)
                               __attribute__((always_inline)) {
                    __m256i out = qc.flat8;
                    if constexpr (kTex) {
                        const __m256i at =
                            _mm256_add_epi32(_mm256_sll_epi32(_mm256_srl_epi32(vv, qc.shiftV), qc.logW),
                                             _mm256_srl_epi32(uu, qc.shiftU));
                        __m256i texel = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ti.texels), at, 4);
                        // The top byte goes; modulated, its multiplier of 0 takes it already.
                        if constexpr (Key || Col != kColConst) texel = _mm256_and_si256(texel, qc.rgbMask8);
                        if constexpr (Key) pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, qc.key8), pass);
                        if constexpr (Col == kColWhite) {
                            out = texel;
                        } else {
                            // Unpacking and packing work within each half: the order comes back.
                            const __m256i zero = _mm256_setzero_si256();
                            const __m256i lo =
                                _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(texel, zero), qc.mul8), 8);
                            const __m256i hi =
                                _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(texel, zero), qc.mul8), 8);
                            out = _mm256_packus_epi16(lo, hi);
                        }
                    }
                    if (masked) {
                        _mm256_maskstore_epi32(reinterpret_cast<int*>(crow + xa), pass, out);
                        _mm256_maskstore_ps(zrow + xa, pass, _mm256_castsi256_ps(wv));
                        return;
                    }
                    if (!Key && bits == 255) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(crow + xa), out);
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(zrow + xa), wv);
                        return;
                    }
                    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(crow + xa));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crow + xa), _mm256_blendv_epi8(old, out, pass));
                    const __m256i zv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zrow + xa));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(zrow + xa), _mm256_blendv_epi8(zv, wv, pass));
                };
                auto test8 = [&](int xa, __m256i wv) __attribute__((always_inline)) {
                    return _mm256_castps_si256(
                        _mm256_cmp_ps(_mm256_castsi256_ps(wv), _mm256_loadu_ps(zrow + xa), _CMP_GT_OQ));
                };
                const auto bits8 = [](__m256i pass) __attribute__((always_inline)) {
                    return _mm256_movemask_ps(_mm256_castsi256_ps(pass));
                };
                const auto steps8 = [](uint32_t a, int32_t d) __attribute__((always_inline)) {
                    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(a)),
                                            _mm256_mullo_epi32(_mm256_set1_epi32(d), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
                };
                const auto times8 = [](int32_t d) __attribute__((always_inline)) {
                    return _mm256_set1_epi32(static_cast<int>(8u * static_cast<uint32_t>(d)));
                };
                // The last 1 to 15 pixels of a row from xa, their depths in
                // steps of R (ds.Fits(count)): two masked eights whatever the
                // count, so that rows of every length take the same branches
                // (a row's length is what no predictor learns). The texture
                // coordinates are found (coords(uu, vv, du8, dv8), false when
                // nothing would be drawn) only once a pixel passes the test.
                auto rest = [&](int xa, int count, auto&& coords) __attribute__((always_inline)) {
                    const __m256i left = _mm256_set1_epi32(count);
                    const __m256i lanes0 = _mm256_cmpgt_epi32(left, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
                    const __m256i lanes1 = _mm256_cmpgt_epi32(left, _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15));
                    const __m256i wv0 = ds.Lanes8(), wv1 = _mm256_add_epi32(wv0, ds.step8);
                    const auto masked = [&](int x, __m256i wv, __m256i lanes) __attribute__((always_inline)) {
                        return _mm256_and_si256(
                            lanes, _mm256_castps_si256(_mm256_cmp_ps(_mm256_castsi256_ps(wv),
                                                                     _mm256_maskload_ps(zrow + x, lanes), _CMP_GT_OQ)));
                    };
                    const __m256i pass0 = masked(xa, wv0, lanes0), pass1 = masked(xa + 8, wv1, lanes1);
                    const int bits0 = bits8(pass0), bits1 = bits8(pass1);
                    ds.Skip(count);
                    if ((bits0 | bits1) == 0) return;
                    __m256i uu = _mm256_setzero_si256(), vv = _mm256_setzero_si256();
                    __m256i du8 = _mm256_setzero_si256(), dv8 = _mm256_setzero_si256();
                    if (!coords(uu, vv, du8, dv8)) return;
                    if (bits0 != 0) oct(xa, wv0, pass0, bits0, uu, vv, true);
                    if (bits1 != 0)
                        oct(xa + 8, wv1, pass1, bits1, _mm256_add_epi32(uu, du8), _mm256_add_epi32(vv, dv8), true);
                };
#endif
                // Pixels [xa, xa + count) with texture coordinates u, v stepping by du, dv.
                auto run = [&](int xa, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv)
                               __attribute__((always_inline)) {
                    __m128i uu = _mm_setzero_si128(), vv = _mm_setzero_si128();
                    __m128i du4 = _mm_setzero_si128(), dv4 = _mm_setzero_si128();
                    if constexpr (kTex) {
#if !defined(__AVX2__)
                        uu = steps(u, du);
                        vv = steps(v, dv);
#endif
                        du4 = times4(du);
                        dv4 = times4(dv);
                    }
                    auto next = [&]() __attribute__((always_inline)) {
                        xa += 4;
                        count -= 4;
                        if constexpr (kTex) {
                            uu = _mm_add_epi32(uu, du4);
                            vv = _mm_add_epi32(vv, dv4);
                        }
                    };
                    // Where every texel is keyed nothing is drawn: the depths
                    // only step on, as they would.
                    const bool draw = !Key || MayDraw(ti, u, du, v, dv, count);
#if defined(__AVX2__)
                    // Sixteen pixels at a time with depths in steps of R, then
                    // eight, then the last one to seven through masks (rows
                    // of every length cost no branch on their length); ...
                    {
                        __m256i uu8 = _mm256_setzero_si256(), vv8 = _mm256_setzero_si256();
                        __m256i du8 = _mm256_setzero_si256(), dv8 = _mm256_setzero_si256();
                        if constexpr (kTex) {
                            uu8 = steps8(u, du);
                            vv8 = steps8(v, dv);
                            du8 = times8(du);
                            dv8 = times8(dv);
                        }
                        auto next8 = [&]() __attribute__((always_inline)) {
                            xa += 8;
                            count -= 8;
                            if constexpr (kTex) {
                                uu8 = _mm256_add_epi32(uu8, du8);
                                vv8 = _mm256_add_epi32(vv8, dv8);
                            }
                        };
                        while (count >= 16 && ds.Fits(16)) {
                            __m256i wv = ds.Lanes8();
                            for (int k = 0; k < 2; ++k) {
                                const __m256i pass = test8(xa, wv);
                                const int bits = bits8(pass);
                                if (draw && bits != 0) oct(xa, wv, pass, bits, uu8, vv8, false);
                                wv = _mm256_add_epi32(wv, ds.step8);
                                next8();
                            }
                            ds.Skip(16);
                        }
                        if (count > 0 && count < 16 && ds.Fits(count)) {
                            rest(xa, count, [&](__m256i& u8, __m256i& v8, __m256i& du8o, __m256i& dv8o)
                                                __attribute__((always_inline)) {
                                u8 = uu8;
                                v8 = vv8;
                                du8o = du8;
                                dv8o = dv8;
                                return draw;
                            });
                            return;
                        }
                        if (count >= 8 && ds.Fits(8)) {
                            const __m256i wv = ds.Lanes8();
                            const __m256i pass = test8(xa, wv);
                            const int bits = bits8(pass);
                            if (draw && bits != 0) oct(xa, wv, pass, bits, uu8, vv8, false);
                            ds.Skip(8);
                            next8();
                        }
                        if (count > 0 && count < 8 && ds.Fits(count)) {
                            const __m256i lanes =
                                _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
                            const __m256i wv = ds.Lanes8();
                            const __m256i pass = _mm256_and_si256(
                                lanes, _mm256_castps_si256(_mm256_cmp_ps(_mm256_castsi256_ps(wv),
                                                                         _mm256_maskload_ps(zrow + xa, lanes), _CMP_GT_OQ)));
                            const int bits = bits8(pass);
                            if (draw && bits != 0) oct(xa, wv, pass, bits, uu8, vv8, true);
                            ds.Skip(count);
                            return;
                        }
                        if constexpr (kTex) {
                            uu = _mm256_castsi256_si128(uu8);
                            vv = _mm256_castsi256_si128(vv8);
                        }
                    }
#endif
                    // Sixteen pixels at a time with depths in steps of R, ...
                    while (count >= 16 && ds.Fits(16)) {
                        __m128i wv = ds.Lanes();
                        for (int k = 0; k < 4; ++k) {
                            const __m128i pass = test(xa, wv);
                            const int bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
                            if (draw && bits != 0) quad(xa, wv, pass, bits, uu, vv);
                            wv = _mm_add_epi32(wv, ds.step4);
                            next();
                        }
                        ds.Skip(16);
                    }
                    // ... then four, each checked.
                    while (count >= 4) {
                        __m128i wv;
                        if (ds.Fits(4)) {
                            wv = ds.Lanes();
                            ds.Skip(4);
                        } else {
                            wv = ds.SlowQuad();
                        }
                        const __m128i pass = test(xa, wv);
                        const int bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
                        if (draw && bits != 0) quad(xa, wv, pass, bits, uu, vv);
                        next();
                    }
                    if (count == 0) return;
                    // The last pixels of the row one at a time.
                    if constexpr (kTex) {
                        u = static_cast<uint32_t>(_mm_cvtsi128_si32(uu));
                        v = static_cast<uint32_t>(_mm_cvtsi128_si32(vv));
                    }
                    float wx = BitsFloat(ds.W);
                    for (int x = xa; x < xa + count; ++x) {
                        uint32_t out;
                        if (draw && wx > zrow[x] && shade(u, v, noCol, out)) {
                            crow[x] = out;
                            zrow[x] = wx;
                        }
                        wx += dw;
                        u += static_cast<uint32_t>(du);
                        v += static_cast<uint32_t>(dv);
                    }
                    ds.W = FloatBits(wx);
                    ds.ok = false;
                };

                if constexpr (!kTex) {
                    run(x0, n + 1, 0, 0, 0, 0);
                } else if constexpr (!Persp) {
                    const float ua = at(su.u, fx0), va = at(su.v, fx0);
                    const int32_t du = n > 0 ? StepFix((at(su.u, fx1) - ua) / n) : 0;
                    const int32_t dv = n > 0 ? StepFix((at(su.v, fx1) - va) / n) : 0;
                    run(x0, n + 1, FracFix(ua), FracFix(va), du, dv);
                } else {
                    // u and v at fx in lanes 0 and 1, as exact() below finds them.
                    const __m128 dyfy = _mm_mul_ps(pp.dy, _mm_set1_ps(fy));
                    auto exact = [&](float fx) __attribute__((always_inline)) {
                        const __m128 a = _mm_add_ps(_mm_add_ps(pp.a0, _mm_mul_ps(pp.dx, _mm_set1_ps(fx))), dyfy);
                        const float ww = _mm_cvtss_f32(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2)));
                        const float iw = ww > 1e-12f ? 1.0f / ww : 0.0f;
                        return _mm_mul_ps(a, _mm_set1_ps(iw));
                    };
                    // A row of a keyed texture that meets keyed texels only
                    // draws nothing: passed over whole.
                    __m128 uva = _mm_setzero_ps();
                    bool haveA = false;  // uva holds the values at xa
                    if (Key && ti.mask != nullptr) {
                        const float fxn = fx0 + float(n);
                        const float fxe = fx1 > fxn ? fx1 : fxn;
                        uva = exact(fx0);
                        haveA = true;
                        if (!KeyDrawnAt(*ti.mask, uva)) {
                            const __m128 uvb = exact(fxe);
                            if (kb.ok ? RowKeyedIn(*ti.mask, kb, uva, uvb)
                                      : RowKeyed(*ti.mask, pp, dyfy, fx0, fxe, uva, uvb))
                                continue;
                        }
                    }
                    int xa = x0;
                    // The texture coordinates of the chunk from xa, as the loop
                    // below finds them.
#if defined(__AVX2__)
                    // The coordinates of the row's whole chunks but its last,
                    // eight chunks at a time when first asked for: the same
                    // exact points (fx0 + 16 k), fractions and steps as below,
                    // in the lanes of vectors.
                    alignas(32) uint32_t tableU[8], tableV[8];
                    alignas(32) int32_t tableDu[8], tableDv[8];
                    alignas(32) float tableUa[8], tableVa[8];  // the exact points themselves
                    int tableFirst = -1;  // the chunk of lane 0
                    const auto fillTable = [&](int first) __attribute__((always_inline)) {
                        tableFirst = first;
                        const __m256 lane = _mm256_cvtepi32_ps(
                            _mm256_add_epi32(_mm256_set1_epi32(first * kChunk),
                                             _mm256_setr_epi32(0, 16, 32, 48, 64, 80, 96, 112)));
                        const __m256 fxa = _mm256_add_ps(_mm256_set1_ps(fx0), lane);
                        const __m256 fxb = _mm256_add_ps(_mm256_set1_ps(fx0), _mm256_add_ps(lane, _mm256_set1_ps(float(kChunk))));
                        float a0[4], dx[4], dy[4];
                        _mm_storeu_ps(a0, pp.a0);
                        _mm_storeu_ps(dx, pp.dx);
                        _mm_storeu_ps(dy, dyfy);
                        const auto plane = [&](int k, __m256 fx) __attribute__((always_inline)) {
                            return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(a0[k]), _mm256_mul_ps(_mm256_set1_ps(dx[k]), fx)),
                                                 _mm256_set1_ps(dy[k]));
                        };
                        const auto inverse = [](__m256 ww) __attribute__((always_inline)) {
                            return _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), ww),
                                                 _mm256_cmp_ps(ww, _mm256_set1_ps(1e-12f), _CMP_GT_OQ));
                        };
                        const __m256 iwa = inverse(plane(2, fxa)), iwb = inverse(plane(2, fxb));
                        const __m256 ua = _mm256_mul_ps(plane(0, fxa), iwa), va = _mm256_mul_ps(plane(1, fxa), iwa);
                        const __m256 ub = _mm256_mul_ps(plane(0, fxb), iwb), vb = _mm256_mul_ps(plane(1, fxb), iwb);
                        const __m256 scale = _mm256_set1_ps(1.0f / kChunk);
                        const __m256 su8 = _mm256_mul_ps(_mm256_sub_ps(ub, ua), scale);
                        const __m256 sv8 = _mm256_mul_ps(_mm256_sub_ps(vb, va), scale);
                        const auto both = [](__m128i lo, __m128i hi) __attribute__((always_inline)) {
                            return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
                        };
                        const auto lo4 = [](__m256 x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); };
                        const auto hi4 = [](__m256 x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); };
                        _mm256_store_ps(tableUa, ua);
                        _mm256_store_ps(tableVa, va);
                        _mm256_store_si256(reinterpret_cast<__m256i*>(tableU), both(FracFix4(lo4(ua)), FracFix4(hi4(ua))));
                        _mm256_store_si256(reinterpret_cast<__m256i*>(tableV), both(FracFix4(lo4(va)), FracFix4(hi4(va))));
                        _mm256_store_si256(reinterpret_cast<__m256i*>(tableDu), both(StepFix4(lo4(su8)), StepFix4(hi4(su8))));
                        _mm256_store_si256(reinterpret_cast<__m256i*>(tableDv), both(StepFix4(lo4(sv8)), StepFix4(hi4(sv8))));
                    };
#endif
                    auto coords = [&](int left, uint32_t& u, uint32_t& v, int32_t& du, int32_t& dv)
                                      __attribute__((always_inline)) {
#if defined(__AVX2__)
                        if (left > kChunk) {  // xa - x0 is a multiple of kChunk here
                            const int k = (xa - x0) / kChunk;
                            if (tableFirst < 0 || k - tableFirst >= 8 || k < tableFirst) fillTable(k);
                            u = tableU[k - tableFirst];
                            v = tableV[k - tableFirst];
                            du = tableDu[k - tableFirst];
                            dv = tableDv[k - tableFirst];
                            haveA = false;
                            return;
                        }
                        // The last chunk: where the table holds its first
                        // point, only the row's end is found here.
                        if (const int k = (xa - x0) / kChunk - tableFirst; tableFirst >= 0 && k >= 0 && k < 8) {
                            const __m128 uvb = exact(fx1);
                            const __m128 a = _mm_setr_ps(tableUa[k], tableVa[k], 0.0f, 0.0f);
                            const __m128i step =
                                StepFix2(_mm_mul_ps(_mm_sub_ps(uvb, a), _mm_set1_ps(kInverse[left])));
                            u = tableU[k];
                            v = tableV[k];
                            du = _mm_cvtsi128_si32(step);
                            dv = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, 1));
                            return;
                        }
#endif
                        if (!haveA) uva = exact(xa == x0 ? fx0 : fx0 + float(xa - x0));
                        const __m128i fix = FracFix2(uva);
                        __m128 uvb;
                        float scale;
                        if (left > kChunk) {
                            uvb = exact(fx0 + float(xa + kChunk - x0));
                            scale = 1.0f / kChunk;
                        } else {
                            uvb = exact(fx1);
                            scale = left > 1 ? 1.0f / float(left - 1) : 0.0f;
                        }
                        const __m128i step = StepFix2(_mm_mul_ps(_mm_sub_ps(uvb, uva), _mm_set1_ps(scale)));
                        if (left > kChunk) {
                            uva = uvb;
                            haveA = true;
                        }
                        u = static_cast<uint32_t>(_mm_cvtsi128_si32(fix));
                        v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(fix, 1)));
                        du = _mm_cvtsi128_si32(step);
                        dv = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, 1));
                    };
                    while (xa <= x1) {
                        const int left = x1 - xa + 1;
                        uint32_t u, v;
                        int32_t du, dv;
                        if (left >= kChunk && ds.Fits(kChunk)) {
                            // Where a table tells the keyed texels, the texels
                            // first: most chunks of a mostly keyed texture draw
                            // nothing, whatever the depths.
                            bool known = false;
                            if (Key && ti.mask != nullptr) {
                                coords(left, u, v, du, dv);
                                if (!MayDraw(ti, u, du, v, dv, kChunk)) {
                                    ds.Skip(kChunk);
                                    xa += kChunk;
                                    continue;
                                }
                                known = true;
                            }
                            // Otherwise the chunk's depth tests first: one wholly
                            // behind what is drawn costs no texture coordinates.
#if defined(__AVX2__)
                            const __m256i wv0 = ds.Lanes8(), wv1 = _mm256_add_epi32(wv0, ds.step8);
                            const __m256i pass0 = test8(xa, wv0), pass1 = test8(xa + 8, wv1);
                            const int bits0 = bits8(pass0), bits1 = bits8(pass1);
                            ds.Skip(kChunk);
                            if ((bits0 | bits1) != 0) {
                                if (!known) coords(left, u, v, du, dv);
                                const __m256i uu = steps8(u, du), vv = steps8(v, dv);
                                if (bits0 != 0) oct(xa, wv0, pass0, bits0, uu, vv, false);
                                if (bits1 != 0) {
                                    oct(xa + 8, wv1, pass1, bits1, _mm256_add_epi32(uu, times8(du)),
                                        _mm256_add_epi32(vv, times8(dv)), false);
                                }
                            } else {
                                // The whole chunks after it that lie wholly behind
                                // as well, in a loop of their own: a course's
                                // ground passes under the road for long runs of
                                // them. Each still needs Fits(kChunk), as above.
                                xa += kChunk;
                                haveA = haveA && known;
                                const int more = (x1 - xa + 1) / kChunk;
                                const int64_t step = int64_t(kChunk) * ds.R;
                                int64_t from = int64_t(ds.W) + step - ds.lo;  // Fits(kChunk) of the next
                                const __m256i step16 = _mm256_add_epi32(ds.step8, ds.step8);
                                __m256i w0 = ds.Lanes8();
                                int behind = 0;
                                while (behind < more && static_cast<uint64_t>(from) <= uint64_t(DepthSteps::kSpan)) {
                                    const __m256 z0 = _mm256_loadu_ps(zrow + xa), z1 = _mm256_loadu_ps(zrow + xa + 8);
                                    const __m256 w1 = _mm256_castsi256_ps(_mm256_add_epi32(w0, ds.step8));
                                    const __m256 front = _mm256_or_ps(_mm256_cmp_ps(_mm256_castsi256_ps(w0), z0, _CMP_GT_OQ),
                                                                      _mm256_cmp_ps(w1, z1, _CMP_GT_OQ));
                                    if (_mm256_movemask_ps(front) != 0) break;
                                    w0 = _mm256_add_epi32(w0, step16);
                                    from += step;
                                    xa += kChunk;
                                    ++behind;
                                }
                                if (behind > 0) {
                                    ds.Skip(behind * kChunk);
                                    haveA = false;
                                }
                                continue;
                            }
                            xa += kChunk;
                            continue;
#else
                            __m128i wv[4], pass[4];
                            int bits[4];
                            wv[0] = ds.Lanes();
                            for (int k = 1; k < 4; ++k) wv[k] = _mm_add_epi32(wv[k - 1], ds.step4);
                            for (int k = 0; k < 4; ++k) {
                                pass[k] = test(xa + 4 * k, wv[k]);
                                bits[k] = _mm_movemask_ps(_mm_castsi128_ps(pass[k]));
                            }
                            ds.Skip(kChunk);
                            if ((bits[0] | bits[1] | bits[2] | bits[3]) != 0) {
                                if (!known) coords(left, u, v, du, dv);
                                __m128i uu = steps(u, du), vv = steps(v, dv);
                                const __m128i du4 = times4(du), dv4 = times4(dv);
                                for (int k = 0; k < 4; ++k) {
                                    if (bits[k] != 0) quad(xa + 4 * k, wv[k], pass[k], bits[k], uu, vv);
                                    uu = _mm_add_epi32(uu, du4);
                                    vv = _mm_add_epi32(vv, dv4);
                                }
                            } else if (!known) {
                                haveA = false;
                            }
                            xa += kChunk;
                            continue;
#endif
                        }
#if defined(__AVX2__)
                        if (left < kChunk && ds.Fits(left)) {
                            rest(xa, left, [&](__m256i& uu, __m256i& vv, __m256i& du8, __m256i& dv8)
                                               __attribute__((always_inline)) {
                                coords(left, u, v, du, dv);
                                uu = steps8(u, du);
                                vv = steps8(v, dv);
                                du8 = times8(du);
                                dv8 = times8(dv);
                                return MayDraw(ti, u, du, v, dv, left);
                            });
                            break;
                        }
#endif
                        coords(left, u, v, du, dv);
                        const int count = left > kChunk ? kChunk : left;
                        run(xa, count, u, v, du, dv);
                        xa += count;
                    }
                }
                continue;
            }
        }
#endif

        // Colour in 16.16, lanes in memory order (blue, green, red) and the fog
        // weight in the fourth.
        Int4 col = {0, 0, 0, 0}, dcol = {0, 0, 0, 0};
        if constexpr (Col == kColSmooth || Col == kColSmoothFog) {
            col = Int4{ChannelFix(at(su.b, fx0)), ChannelFix(at(su.g, fx0)), ChannelFix(at(su.r, fx0)), 0};
            if constexpr (Col == kColSmoothFog) col[3] = WeightFix(at(su.f, fx0));
            if (n > 0) {
                Int4 end = {ChannelFix(at(su.b, fx1)), ChannelFix(at(su.g, fx1)), ChannelFix(at(su.r, fx1)), 0};
                if constexpr (Col == kColSmoothFog) end[3] = WeightFix(at(su.f, fx1));
                dcol = (end - col) / n;  // |end - col| < 2^24: no overflow
            }
        }

        // Pixels [xa, xa + count) with texture coordinates u, v stepping by du, dv.
        auto run = [&](int xa, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv)
                       __attribute__((always_inline)) {
            for (int x = xa; x < xa + count; ++x) {
                uint32_t out;
                if (w > zrow[x] && shade(u, v, col, out)) {
                    if constexpr (Blend) {
                        crow[x] = BlendRgb(out, crow[x], s.alpha);
                    } else {
                        crow[x] = out;
                        zrow[x] = w;
                    }
                }
                w += dw;
                if constexpr (Col == kColSmooth || Col == kColSmoothFog) col += dcol;
                if constexpr (kTex) {
                    u += static_cast<uint32_t>(du);
                    v += static_cast<uint32_t>(dv);
                }
            }
        };

        if constexpr (!kTex) {
            run(x0, n + 1, 0, 0, 0, 0);
        } else if constexpr (!Persp) {
            const float ua = at(su.u, fx0), va = at(su.v, fx0);
            const int32_t du = n > 0 ? StepFix((at(su.u, fx1) - ua) / n) : 0;
            const int32_t dv = n > 0 ? StepFix((at(su.v, fx1) - va) / n) : 0;
            run(x0, n + 1, FracFix(ua), FracFix(va), du, dv);
        } else {
            auto exact = [&](float fx, float& uo, float& vo) {
                const float ww = at(su.w, fx);
                const float iw = ww > 1e-12f ? 1.0f / ww : 0.0f;
                uo = at(su.u, fx) * iw;
                vo = at(su.v, fx) * iw;
            };
            float ua, va;
            exact(fx0, ua, va);
            int xa = x0;
            while (xa <= x1) {
                const int left = x1 - xa + 1;
                float ub, vb;
                if (left > kChunk) {
                    exact(fx0 + float(xa + kChunk - x0), ub, vb);
                    run(xa, kChunk, FracFix(ua), FracFix(va), StepFix((ub - ua) * (1.0f / kChunk)),
                        StepFix((vb - va) * (1.0f / kChunk)));
                    ua = ub;
                    va = vb;
                    xa += kChunk;
                } else {
                    exact(fx1, ub, vb);
                    const float inv = left > 1 ? 1.0f / float(left - 1) : 0.0f;
                    run(xa, left, FracFix(ua), FracFix(va), StepFix((ub - ua) * inv), StepFix((vb - va) * inv));
                    break;
                }
            }
        }
    }
}

// The loop of FnIndex I, as each file's table builds it.
template <int I>
struct LoopAt {
    static constexpr bool kBlend = I % 2 != 0;
    static constexpr int kCol = (I / 2) % 4;
    static constexpr bool kKey = (I / 8) % 2 != 0;
    static constexpr bool kPersp = (I / 16) % 2 != 0;
    static constexpr int kTexIndex = I / 32;
    static constexpr TexMode kTex = static_cast<TexMode>(kTexIndex);
    static_assert(FnIndex(kTexIndex, kPersp, kKey, kCol, kBlend) == I);
    static constexpr bool kQuads = SteppedInQuads(kTex, kCol, kBlend);
    static constexpr RasterFn Fn() { return &RasterRows<kTex, kPersp, kKey, kCol, kBlend>; }
};

// The table of a wide file's loops by FnIndex: those stepped several pixels at
// a time, null for the others (the caller takes raster_tri.cpp's).
template <int I>
constexpr RasterFn WideFn() {
    if constexpr (LoopAt<I>::kQuads) {
        return LoopAt<I>::Fn();
    } else {
        return nullptr;
    }
}

template <int... I>
constexpr std::array<RasterFn, kFnCount> MakeWideTable(std::integer_sequence<int, I...>) {
    return {WideFn<I>()...};
}

}  // namespace
}  // namespace plat::r3d::raster
