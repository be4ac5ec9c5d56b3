// key_mask.h - where a colour-keyed texture has texels that are drawn, so the
// rasterizer learns in a few reads that a stretch of pixels would sample keyed
// texels only and so draws nothing there (a keyed texel writes neither colour
// nor depth). Made by Rasterizer::Draw on the drawing thread before the frame's
// fills start, read by the render threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render3d/mesh_data.h"

namespace plat::r3d {

// What the spans read of a mask, as plain data: the span loops are built once
// per instruction set and share no inline code (raster_span.h).
struct KeyMaskView {
    // (width + 1) x (height + 1): sums[y * (width + 1) + x] counts the texels
    // not of the key colour in columns [0, x) and rows [0, y).
    const uint32_t* sums = nullptr;
    // The same a bit per texel (bit x & 7 of byte x >> 3 of its row), rows of
    // rowBytes with room for an 8-byte read from any texel: a few texels of a
    // row or two, what a span mostly asks about, are found here in little memory.
    const uint8_t* bits = nullptr;
    size_t rowBytes = 0;
    int64_t width = 0, height = 0;
    uint32_t opaque = 0;  // texels not of the key colour, all of them
    // Sides of 2^k texels: the texel of u is u >> (32 - k). -1 for other sides.
    int shiftU = -1, shiftV = -1;
};

// Each file its own copy, built for its own instructions (see raster_span.h).
namespace {

// Positions lo..hi (lo <= hi) modulo side as one or two ranges
// [out[0], out[1]] and [out[2], out[3]]; returns how many.
inline int KeyWrap(int64_t lo, int64_t hi, int64_t side, int64_t out[4]) {
    if (hi - lo + 1 >= side) {
        out[0] = 0;
        out[1] = side - 1;
        return 1;
    }
    int64_t a, b;
    if ((side & (side - 1)) == 0) {  // no division for the sides spans ask about
        a = lo & (side - 1);
        b = hi & (side - 1);
    } else {
        a = lo % side;
        b = hi % side;
        a += a < 0 ? side : 0;
        b += b < 0 ? side : 0;
    }
    out[0] = a;
    if (a <= b) {
        out[1] = b;
        return 1;
    }
    out[1] = side - 1;
    out[2] = 0;
    out[3] = b;
    return 2;
}

// Whether columns cLo..cHi and rows rLo..rHi (inclusive, cLo <= cHi, rLo <=
// rHi; positions before the texture repeats, each taken modulo its side) hold
// a texel not of the key colour.
__attribute__((always_inline)) inline bool KeyAnyOpaque(const KeyMaskView& m, int64_t cLo, int64_t cHi, int64_t rLo, int64_t rHi) {
    if (m.opaque == 0) return false;
    int64_t cs[4], rs[4];
    const int nc = KeyWrap(cLo, cHi, m.width, cs), nr = KeyWrap(rLo, rHi, m.height, rs);
    const size_t pitch = static_cast<size_t>(m.width) + 1;
    for (int j = 0; j < nr; ++j) {
        const uint32_t* top = m.sums + static_cast<size_t>(rs[2 * j]) * pitch;
        const uint32_t* bottom = m.sums + static_cast<size_t>(rs[2 * j + 1] + 1) * pitch;
        for (int i = 0; i < nc; ++i) {
            const size_t x0 = static_cast<size_t>(cs[2 * i]), x1 = static_cast<size_t>(cs[2 * i + 1]) + 1;
            if (bottom[x1] - bottom[x0] - top[x1] + top[x0] != 0) return true;
        }
    }
    return false;
}

// Whether any of the n texels sampled nearest from u, v stepping by du, dv
// (repeats as 0.32 fixed point, wrapping as uint32_t sums do) is not keyed.
__attribute__((always_inline)) inline bool KeyAnyOpaqueAlong(const KeyMaskView& m, uint32_t u, int32_t du, uint32_t v,
                                                            int32_t dv, int n) {
    // The texel of u is floor(u x side / 2^32) modulo the side, for u before
    // wrapping too, and the sums u + k du are monotonic in 64 bits: so the
    // columns lie between those of the first and the last, likewise the rows.
    const int64_t u0 = u, v0 = v;
    const int64_t u1 = u0 + int64_t(n - 1) * du, v1 = v0 + int64_t(n - 1) * dv;
    if (((u1 | v1) >> 32) == 0 && m.shiftU >= 0 && m.shiftV >= 0) {
        // Within one repeat both ways, the common case. Most often a few
        // texels of a row or two: their bits, without a branch.
        const uint64_t ca = uint64_t(u0) >> m.shiftU, cb = uint64_t(u1) >> m.shiftU;
        const uint64_t ra = uint64_t(v0) >> m.shiftV, rb = uint64_t(v1) >> m.shiftV;
        const uint64_t c0 = ca < cb ? ca : cb, c1 = ca < cb ? cb : ca;
        const uint64_t r0 = ra < rb ? ra : rb, r1 = ra < rb ? rb : ra;
        if (c1 - c0 < 57 && r1 - r0 < 2) {
            uint64_t w0, w1;
            __builtin_memcpy(&w0, m.bits + r0 * m.rowBytes + (c0 >> 3), 8);
            __builtin_memcpy(&w1, m.bits + r1 * m.rowBytes + (c0 >> 3), 8);
            return (((w0 | w1) >> (c0 & 7)) & ((uint64_t(2) << (c1 - c0)) - 1)) != 0;
        }
        const size_t pitch = static_cast<size_t>(m.width) + 1;
        const uint32_t* top = m.sums + r0 * pitch;
        const uint32_t* bottom = m.sums + (r1 + 1) * pitch;
        return bottom[c1 + 1] - bottom[c0] - top[c1 + 1] + top[c0] != 0;
    }
    // Across an edge of the texture (maybe two ranges each way), or sides of
    // other sizes.
    int64_t c0 = (u0 * m.width) >> 32, c1 = (u1 * m.width) >> 32;
    int64_t r0 = (v0 * m.height) >> 32, r1 = (v1 * m.height) >> 32;
    if (c0 > c1) {
        const int64_t t = c0;
        c0 = c1;
        c1 = t;
    }
    if (r0 > r1) {
        const int64_t t = r0;
        r0 = r1;
        r1 = t;
    }
    return KeyAnyOpaque(m, c0, c1, r0, r1);
}

}  // namespace

struct KeyMask {
    // What it was made from: the texels (their buffer, as it was then), the
    // texture's revision and the key (RGB).
    const uint32_t* texels = nullptr;
    size_t count = 0;
    int width = 0, height = 0;
    uint32_t revision = 0;
    uint32_t keyRgb = 0;
    std::vector<uint32_t> sums;
    std::vector<uint8_t> bits;
    KeyMaskView view;  // into sums and bits

    KeyMask() = default;
    KeyMask(const KeyMask&) = delete;  // the view points into this one
    KeyMask& operator=(const KeyMask&) = delete;

    // Whether this still describes tex with the key keyRgb.
    bool Fits(const Texture& tex, uint32_t key) const {
        return texels == tex.argb.data() && count == tex.argb.size() && width == tex.width &&
               height == tex.height && revision == tex.revision && keyRgb == key;
    }
};

// Largest texture given a mask (its sums take four bytes a texel).
constexpr size_t kKeyMaskMaxTexels = size_t(1) << 22;

// A mask of tex for the key colour keyRgb (RGB); null when the texture is
// empty, too large, or its texels do not fill it.
std::shared_ptr<const KeyMask> MakeKeyMask(const Texture& tex, uint32_t keyRgb);

// Makes tex.keyMask fit tex as it now is, when tex is keyed and its sides are
// powers of two (the sizes whose spans are drawn four pixels at a time, the
// only ones that ask); on the drawing thread, never while fills run.
void UpdateKeyMask(const Texture& tex);

}  // namespace plat::r3d
