// span_fixed_wide_test.cpp - the fixed point of the wide span loops, as
// raster_tri_avx2.cpp builds it (FracFix2 with floors, and FracFix4 and StepFix4
// that fill the perspective rows' tables eight chunks at a time), against the
// scalar FracFix and StepFix, on the values the random triangles hardly reach
// (fixed_point_cases.h). Only the span header's own code, which lies in an
// anonymous namespace, is built for AVX2 here: everything it includes is
// included before.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/render3d/key_mask.h"
#include "platform/render3d/mesh_data.h"
#include "platform/render3d/raster_local.h"
#include "fixed_point_cases.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
#include <immintrin.h>
#pragma GCC push_options
#pragma GCC target("avx2")
// The compiler names the instruction sets in these only for a whole file; the
// header's wide code asks for them.
#define __SSE4_1__ 1
#define __AVX2__ 1
#include "platform/render3d/raster_span.h"
#undef __AVX2__
#undef __SSE4_1__

namespace {

using namespace plat::r3d::raster;

// n values (a multiple of four) through the wide forms and the scalar ones.
void WideFixedPoint(const float* in, size_t n, uint32_t* frac2, uint32_t* frac4, int32_t* step4, uint32_t* fracOne,
                    int32_t* stepOne) {
    for (size_t i = 0; i < n; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        const __m256d d = _mm256_cvtps_pd(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frac4 + i), FracFix4(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(step4 + i), StepFix4(d));
        const __m128i lo = FracFix2(x), hi = FracFix2(_mm_movehl_ps(x, x));
        frac2[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(lo));
        frac2[i + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(lo, 1)));
        frac2[i + 2] = static_cast<uint32_t>(_mm_cvtsi128_si32(hi));
        frac2[i + 3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(hi, 1)));
        for (size_t k = i; k < i + 4; ++k) {
            fracOne[k] = FracFix(in[k]);
            stepOne[k] = StepFix(in[k]);
        }
    }
}

}  // namespace
#pragma GCC pop_options
#define KORRIN_WIDE_FIXED_TEST 1
#endif

#if defined(KORRIN_WIDE_FIXED_TEST)
TEST(SpanPaths, WideFixedPointIsTheScalarOne) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this machine";
    std::vector<float> vals = FixedPointCases(0xf1a8, 40000);
    // Fractions of a 2^-32 step, either side of zero.
    for (float f : {0.49999997f / 4294967296.0f, -1.0f / 4294967296.0f, -1.5f / 4294967296.0f}) vals.push_back(f);
    while (vals.size() % 4 != 0) vals.push_back(0.25f);
    const size_t n = vals.size();
    std::vector<uint32_t> frac2(n), frac4(n), fracOne(n);
    std::vector<int32_t> step4(n), stepOne(n);
    WideFixedPoint(vals.data(), n, frac2.data(), frac4.data(), step4.data(), fracOne.data(), stepOne.data());
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(frac2[i], fracOne[i]) << vals[i];
        EXPECT_EQ(frac4[i], fracOne[i]) << vals[i];
        EXPECT_EQ(step4[i], stepOne[i]) << vals[i];
    }
}
#endif
