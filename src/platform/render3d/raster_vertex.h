// raster_vertex.h - the vertex stage of the rasterizer, shared by
// raster_vertex.cpp (four vertices a step, SSE2 or plain) and
// raster_vertex_avx2.cpp (eight a step, built with AVX2 and taken only where
// the processor has it): mesh positions to camera space, outcodes against the
// view, and the screen position of every vertex that needs no clipping. Same
// operations, in the same order, as the scalar ProjectXY, lane by lane, so a
// vertex comes out the same on either path.
//
// As in raster_span.h, everything with code in it lies in an anonymous
// namespace and calls no inline function of another header, so each file has
// its own copy built for its own instructions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/render3d/raster_local.h"

namespace plat::r3d::raster {

// The eight-a-step transforms; null where the build has no AVX2 file.
struct VertexFns {
    void (*all)(const Mat4& m, const Frustum& f, const Vec3* positions, size_t n, CamVert* out);
    void (*listed)(const Mat4& m, const Frustum& f, const Vec3* positions, const uint32_t* index, size_t n,
                   CamVert* out);
};
extern const VertexFns* const kWideVertexFns;

namespace {

template <int N>
struct Lanes;
template <>
struct Lanes<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
};
#if defined(__AVX2__)
template <>
struct Lanes<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
};
#endif

// N vertices, lane j from position q(j); the first k are stored, vertex j
// into out[at(j)]. Inlined into the loops so the broadcast constants are made
// once per mesh, and the positions go straight into the lanes.
template <int N, class Q, class At>
__attribute__((always_inline)) inline void TransformLanes(const Mat4& m, const Frustum& f, Q q, size_t k,
                                                         CamVert* out, At at) {
    typedef typename Lanes<N>::F F;
    typedef typename Lanes<N>::I I;
    const auto select = [](I mask, F a, F b) __attribute__((always_inline)) {
        return (F)((mask & (I)a) | (~mask & (I)b));
    };
    const auto bit = [](I outside, uint32_t b) __attribute__((always_inline)) {
        return outside & static_cast<int32_t>(b);
    };
    const auto& a = m.m;
    F px, py, pz;
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        const Vec3& v = q(j);
        px[j] = v.x;
        py[j] = v.y;
        pz[j] = v.z;
    }
    const F x = px * a[0][0] + py * a[1][0] + pz * a[2][0] + a[3][0];
    const F y = px * a[0][1] + py * a[1][1] + pz * a[2][1] + a[3][1];
    const F z = px * a[0][2] + py * a[1][2] + pz * a[2][2] + a[3][2];
    const F zero = {};
    const I finite = ((x - x) == zero) & ((y - y) == zero) & ((z - z) == zero);  // false for NaN, inf

    // Outcodes: a comparison that fails (or meets a NaN) sets the bit.
    const F sx = f.scale * x, sy = f.scale * y;
    const F l = f.cx * z + sx, r = (f.width - f.cx) * z - sx;
    const F t = f.cy * z - sy, b = (f.height - f.cy) * z + sy;
    const F g = kGuardBand * z;
    I code = bit(~(z - f.front >= zero), kOutNear) | bit(~(f.back - z >= zero), kOutFar) |
             bit(~(l >= zero), kOutLeft) | bit(~(r >= zero), kOutRight) | bit(~(t >= zero), kOutTop) |
             bit(~(b >= zero), kOutBottom) | bit(~(l + g >= zero), kGuardLeft) | bit(~(r + g >= zero), kGuardRight) |
             bit(~(t + g >= zero), kGuardTop) | bit(~(b + g >= zero), kGuardBottom);
    code = (finite & code) | bit(~finite, kInvalid | kRejectMask);

    // Projection, as ProjectXY does it.
    const F minZ = zero + f.front * 0.5f;
    const F zz = select(z >= minZ, z, minZ);
    const F w = 1.0f / zz;
    F fx = (f.cx + x * w * f.scale) * static_cast<float>(kSub) + 0.5f;
    F fy = (f.cy - y * w * f.scale) * static_cast<float>(kSub) + 0.5f;
    const F loX = zero + (-kGuardBand - 8.0f) * kSub, hiX = zero + (f.width + kGuardBand + 8.0f) * kSub;
    const F loY = zero + (-kGuardBand - 8.0f) * kSub, hiY = zero + (f.height + kGuardBand + 8.0f) * kSub;
    fx = select(fx >= loX, fx, loX);
    fx = select(fx <= hiX, fx, hiX);
    fy = select(fy >= loY, fy, loY);
    fy = select(fy <= hiY, fy, hiY);
    I ix = __builtin_convertvector(fx, I);
    ix += __builtin_convertvector(ix, F) > fx;  // -1 where truncation went up
    I iy = __builtin_convertvector(fy, I);
    iy += __builtin_convertvector(iy, F) > fy;
    const I drawable = (code & static_cast<int32_t>(kClipMask)) == 0;
    ix &= drawable;
    iy &= drawable;
    const F ww = (F)((I)w & drawable);

#pragma GCC unroll 8
    for (size_t j = 0; j < k; ++j) {
        CamVert& o = out[at(j)];
        o.x = x[j];
        o.y = y[j];
        o.z = z[j];
        o.w = ww[j];
        o.X = ix[j];
        o.Y = iy[j];
        o.out = static_cast<uint32_t>(code[j]);
        o.pad = 0;
    }
}

// n positions in order, N a step, the tail padded with the last one.
template <int N>
void TransformAll(const Mat4& m, const Frustum& f, const Vec3* p, size_t n, CamVert* out) {
    size_t i = 0;
    const auto same = [](size_t j) { return j; };
    for (; i + N <= n; i += N) {
        const Vec3* at = p + i;
        TransformLanes<N>(m, f, [at](size_t j) -> const Vec3& { return at[j]; }, N, out + i, same);
    }
    if (i < n) {
        const Vec3* at = p + i;
        const size_t last = n - i - 1;
        TransformLanes<N>(m, f, [at, last](size_t j) -> const Vec3& { return at[j < last ? j : last]; }, n - i,
                          out + i, same);
    }
}

// The n positions named by index, each into out[index]. Whole steps apart from
// the tail: a known count lets the stores take the lanes straight from the
// registers.
template <int N>
void TransformListed(const Mat4& m, const Frustum& f, const Vec3* p, const uint32_t* index, size_t n,
                     CamVert* out) {
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const uint32_t* at = index + i;
        TransformLanes<N>(m, f, [p, at](size_t j) -> const Vec3& { return p[at[j]]; }, N, out,
                          [at](size_t j) { return at[j]; });
    }
    if (i < n) {
        const uint32_t* at = index + i;
        const size_t last = n - i - 1;
        TransformLanes<N>(m, f, [p, at, last](size_t j) -> const Vec3& { return p[at[j < last ? j : last]]; }, n - i,
                          out, [at](size_t j) { return at[j]; });
    }
}

}  // namespace
}  // namespace plat::r3d::raster
