// raster_vertex.cpp - the vertex stage of the rasterizer: mesh positions to
// camera space, outcodes against the view, and the screen position of every
// vertex that needs no clipping, four vertices per step with the compiler's
// vector types. Same operations, in the same order, as the scalar ProjectXY.
#include <algorithm>

#include "platform/render3d/raster_local.h"

namespace plat::r3d::raster {
namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Select(I4 mask, F4 a, F4 b) { return (F4)((mask & (I4)a) | (~mask & (I4)b)); }
inline I4 Bit(I4 outside, uint32_t bit) { return outside & static_cast<int32_t>(bit); }

}  // namespace

namespace {

// Four vertices q[0..3]; the first k are stored, vertex j into out[at(j)].
// Inlined into the loop so the broadcast constants are made once per mesh.
// Every operation is lane by lane, so a vertex comes out the same whichever
// others share its step.
template <class At>
__attribute__((always_inline)) inline void Transform4(const Mat4& m, const Frustum& f, const Vec3* q, size_t k,
                                                     CamVert* out, At at) {
    const auto& a = m.m;
    {
        const F4 px = {q[0].x, q[1].x, q[2].x, q[3].x};
        const F4 py = {q[0].y, q[1].y, q[2].y, q[3].y};
        const F4 pz = {q[0].z, q[1].z, q[2].z, q[3].z};
        const F4 x = px * a[0][0] + py * a[1][0] + pz * a[2][0] + a[3][0];
        const F4 y = px * a[0][1] + py * a[1][1] + pz * a[2][1] + a[3][1];
        const F4 z = px * a[0][2] + py * a[1][2] + pz * a[2][2] + a[3][2];
        const F4 zero = {0, 0, 0, 0};
        const I4 finite = ((x - x) == zero) & ((y - y) == zero) & ((z - z) == zero);  // false for NaN, inf

        // Outcodes: a comparison that fails (or meets a NaN) sets the bit.
        const F4 sx = f.scale * x, sy = f.scale * y;
        const F4 l = f.cx * z + sx, r = (f.width - f.cx) * z - sx;
        const F4 t = f.cy * z - sy, b = (f.height - f.cy) * z + sy;
        const F4 g = kGuardBand * z;
        I4 code = Bit(~(z - f.front >= zero), kOutNear) | Bit(~(f.back - z >= zero), kOutFar) |
                  Bit(~(l >= zero), kOutLeft) | Bit(~(r >= zero), kOutRight) | Bit(~(t >= zero), kOutTop) |
                  Bit(~(b >= zero), kOutBottom) | Bit(~(l + g >= zero), kGuardLeft) |
                  Bit(~(r + g >= zero), kGuardRight) | Bit(~(t + g >= zero), kGuardTop) |
                  Bit(~(b + g >= zero), kGuardBottom);
        code = (finite & code) | Bit(~finite, kInvalid | kRejectMask);

        // Projection, as ProjectXY does it.
        const F4 minZ = zero + f.front * 0.5f;
        const F4 zz = Select(z >= minZ, z, minZ);
        const F4 w = 1.0f / zz;
        F4 fx = (f.cx + x * w * f.scale) * static_cast<float>(kSub) + 0.5f;
        F4 fy = (f.cy - y * w * f.scale) * static_cast<float>(kSub) + 0.5f;
        const F4 loX = zero + (-kGuardBand - 8.0f) * kSub, hiX = zero + (f.width + kGuardBand + 8.0f) * kSub;
        const F4 loY = zero + (-kGuardBand - 8.0f) * kSub, hiY = zero + (f.height + kGuardBand + 8.0f) * kSub;
        fx = Select(fx >= loX, fx, loX);
        fx = Select(fx <= hiX, fx, hiX);
        fy = Select(fy >= loY, fy, loY);
        fy = Select(fy <= hiY, fy, hiY);
        I4 ix = __builtin_convertvector(fx, I4);
        ix += __builtin_convertvector(ix, F4) > fx;  // -1 where truncation went up
        I4 iy = __builtin_convertvector(fy, I4);
        iy += __builtin_convertvector(iy, F4) > fy;
        const I4 drawable = (code & static_cast<int32_t>(kClipMask)) == 0;
        ix &= drawable;
        iy &= drawable;
        const F4 ww = (F4)((I4)w & drawable);

#pragma GCC unroll 4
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
}

}  // namespace

void TransformVertices(const Mat4& m, const Frustum& f, const Vec3* p, size_t n, CamVert* out) {
    size_t i = 0;
    const auto same = [](size_t j) { return j; };
    for (; i + 4 <= n; i += 4) Transform4(m, f, p + i, 4, out + i, same);
    if (i < n) {
        Vec3 tail[4];
        for (size_t j = 0; j < 4; ++j) tail[j] = p[i + std::min(j, n - i - 1)];
        Transform4(m, f, tail, n - i, out + i, same);
    }
}

void TransformVerticesAt(const Mat4& m, const Frustum& f, const Vec3* p, const uint32_t* index, size_t n,
                         CamVert* out) {
    // Whole steps of four apart from the tail: a known count lets the stores
    // take the lanes straight from the registers.
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t* at = index + i;
        const Vec3 q[4] = {p[at[0]], p[at[1]], p[at[2]], p[at[3]]};
        Transform4(m, f, q, 4, out, [at](size_t j) { return at[j]; });
    }
    if (i < n) {
        const size_t k = n - i;
        Vec3 q[4];
        for (size_t j = 0; j < 4; ++j) q[j] = p[index[i + std::min(j, k - 1)]];
        const uint32_t* at = index + i;
        Transform4(m, f, q, k, out, [at](size_t j) { return at[j]; });
    }
}

}  // namespace plat::r3d::raster
