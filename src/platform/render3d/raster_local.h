// raster_local.h - internals of the software rasterizer shared by its .cpp files:
// the clip-space and screen-space vertices, the per-face fill state, the frame's
// target (colour rows and Z-buffer), clipping, triangle, line and point drawing.
// Nothing outside platform/render3d/raster*.cpp includes this, but the tests of
// the span paths and of key_mask.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/render3d/mesh_data.h"

namespace plat::r3d::raster {

// Screen positions are snapped to 1/256 pixel before the edge functions run;
// the top-left rule on these exact integers keeps shared edges free of cracks
// and of pixels drawn twice.
constexpr int kSubBits = 8;
constexpr int kSub = 1 << kSubBits;

// Triangles that reach this many pixels beyond the viewport are clipped in 3D
// against a guard band; smaller excursions are left to the span clipping. It
// keeps the fixed-point edge arithmetic far from overflow.
constexpr float kGuardBand = 1024.0f;

// Largest polygon that clipping a triangle against six planes can give.
constexpr int kMaxPolyVerts = 12;

// A vertex in camera space with its shading attributes, as clipping sees it.
struct ClipVert {
    float x, y, z;
    float u, v;        // texture coordinates (0..1 per repeat)
    float r, g, b;     // colour 0..255, already weighted by the fog factor
    float fog;         // weight of the fog colour, 0..1
    bool edge;         // the edge to the next vertex lies on an edge of the face
    int8_t src;        // which corner of the face this is, -1 for a point made by clipping
};

struct ClipPoly {
    int n = 0;
    ClipVert v[kMaxPolyVerts];
};

// A vertex on screen.
struct ScreenVert {
    int64_t X, Y;      // position in 1/kSub pixels
    float w;           // 1/z
    float u, v;        // texture coordinates
    float r, g, b, fog;
    bool edge;
};

// The part of the view that clipping needs: the projection and the planes.
struct Frustum {
    float cx, cy;          // screen centre (pixels)
    float scale;           // pixels per unit of x/z
    float front, back;
    float width, height;   // viewport size (pixels)
};

// Outcode bits of a camera-space point.
enum : uint32_t {
    kOutNear = 1u << 0, kOutFar = 1u << 1,
    kOutLeft = 1u << 2, kOutRight = 1u << 3, kOutTop = 1u << 4, kOutBottom = 1u << 5,
    kGuardLeft = 1u << 6, kGuardRight = 1u << 7, kGuardTop = 1u << 8, kGuardBottom = 1u << 9,
};
constexpr uint32_t kRejectMask = kOutNear | kOutFar | kOutLeft | kOutRight | kOutTop | kOutBottom;
constexpr uint32_t kClipMask = kOutNear | kOutFar | kGuardLeft | kGuardRight | kGuardTop | kGuardBottom;

// NaN counts as outside every plane.
inline uint32_t Outcode(const Frustum& f, float x, float y, float z) {
    const float sx = f.scale * x, sy = f.scale * y;
    const float l = f.cx * z + sx, r = (f.width - f.cx) * z - sx;
    const float t = f.cy * z - sy, b = (f.height - f.cy) * z + sy;
    const float g = kGuardBand * z;
    uint32_t c = 0;
    c |= (z - f.front >= 0.0f) ? 0u : kOutNear;
    c |= (f.back - z >= 0.0f) ? 0u : kOutFar;
    c |= (l >= 0.0f) ? 0u : kOutLeft;
    c |= (r >= 0.0f) ? 0u : kOutRight;
    c |= (t >= 0.0f) ? 0u : kOutTop;
    c |= (b >= 0.0f) ? 0u : kOutBottom;
    c |= (l + g >= 0.0f) ? 0u : kGuardLeft;
    c |= (r + g >= 0.0f) ? 0u : kGuardRight;
    c |= (t + g >= 0.0f) ? 0u : kGuardTop;
    c |= (b + g >= 0.0f) ? 0u : kGuardBottom;
    return c;
}

// A mesh vertex in camera space, with its outcode and, when it needs no
// clipping, its screen position and 1/z.
struct CamVert {
    float x, y, z, w;
    int32_t X, Y;   // 1/kSub pixels; 0 when clipping bits are set
    uint32_t out;   // outcode; kInvalid for a non-finite position
    uint32_t pad;
};
constexpr uint32_t kInvalid = 1u << 31;

// Transforms n mesh positions by m (mesh -> camera) into out, four at a time.
void TransformVertices(const Mat4& m, const Frustum& f, const Vec3* positions, size_t n, CamVert* out);
// The same for the n positions named by index, each into out[index].
void TransformVerticesAt(const Mat4& m, const Frustum& f, const Vec3* positions, const uint32_t* index, size_t n,
                         CamVert* out);

// Screen position on the 1/kSub grid and 1/z of a camera-space point with
// z >= front (clipping guarantees it up to rounding). Clipped points sit on
// the guard band up to rounding; nothing past it (nor a NaN) may reach the
// integer edge arithmetic, so the result is clamped.
inline void ProjectXY(const Frustum& f, float x, float y, float z, int64_t& X, int64_t& Y, float& w) {
    if (!(z >= f.front * 0.5f)) z = f.front * 0.5f;
    w = 1.0f / z;
    float sx = (f.cx + x * w * f.scale) * kSub + 0.5f;
    float sy = (f.cy - y * w * f.scale) * kSub + 0.5f;
    const float loX = (-kGuardBand - 8.0f) * kSub, hiX = (f.width + kGuardBand + 8.0f) * kSub;
    const float loY = (-kGuardBand - 8.0f) * kSub, hiY = (f.height + kGuardBand + 8.0f) * kSub;
    if (!(sx >= loX)) sx = loX;
    if (!(sx <= hiX)) sx = hiX;
    if (!(sy >= loY)) sy = loY;
    if (!(sy <= hiY)) sy = hiY;
    int32_t ix = static_cast<int32_t>(sx);  // floor: truncation, then one down for negatives
    ix -= static_cast<float>(ix) > sx;
    int32_t iy = static_cast<int32_t>(sy);
    iy -= static_cast<float>(iy) > sy;
    X = ix;
    Y = iy;
}

// Clips poly against the planes named in mask (kClipMask bits). The vertex
// count drops below 3 when nothing is left.
void ClipPolygon(const Frustum& f, uint32_t mask, ClipPoly& poly);

// Projects a camera-space vertex (z >= front) to the screen.
ScreenVert Project(const Frustum& f, const ClipVert& c);

// Where a frame draws: 32-bit 0x00RRGGBB rows and the Z-buffer (1/z, 0 = empty),
// both limited to the clip rectangle [left, right) x [top, bottom).
struct Target {
    uint32_t* colour = nullptr;
    int colourPitch = 0;       // in pixels
    float* depth = nullptr;
    int depthPitch = 0;        // in values
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class TexMode : uint8_t { None, Nearest, Linear };

// Everything that decides how a face's pixels are made, fixed once per face.
struct FaceState {
    const Texture* texture = nullptr;  // null: untextured
    TexMode texMode = TexMode::None;
    bool perspective = false;
    bool colourKey = false;
    bool smooth = false;     // colour varies over the face (Gouraud, or fog)
    bool fog = false;        // a fog term on a textured face
    int alpha = 256;         // 0..256; below 256 the face is blended and writes no depth
    uint32_t keyRgb = 0;
    uint32_t fogRgb = 0;
};

// How the spans of triangles are filled: the same pixels every way. The widest
// the machine has is taken, unless KORRIN_SIMD (plain, sse2, avx2, avx512) names
// a narrower one. Avx512 is the AVX2 loops built for processors that also have
// AVX-512 (F, BW, VL, DQ): the same steps, with the registers and masks of that set.
enum class SpanPath : uint8_t { Plain, Sse2, Avx2, Avx512 };
SpanPath ActiveSpanPath();
// Makes every triangle from now on take path p (tests compare the paths);
// false, and nothing changed, when the machine or the build lacks it.
bool UseSpanPath(SpanPath p);

// Fills triangle (a, b, c), clockwise on screen; others are skipped.
void DrawTriangle(const Target& t, const FaceState& s, const ScreenVert& a, const ScreenVert& b,
                  const ScreenVert& c);

// Fills a convex polygon as a fan.
inline void DrawPolygon(const Target& t, const FaceState& s, const ScreenVert* v, int n) {
    for (int i = 1; i + 1 < n; ++i) DrawTriangle(t, s, v[0], v[i], v[i + 1]);
}

// Depth-tested line in the flat colour rgb; blended when alpha < 256.
void DrawLine(const Target& t, const ScreenVert& a, const ScreenVert& b, uint32_t rgb, int alpha);

// Depth-tested single pixel at the vertex.
void DrawPoint(const Target& t, const ScreenVert& a, uint32_t rgb, int alpha);

// Channel-wise blend of src over dst, alpha 0..256.
inline uint32_t BlendRgb(uint32_t src, uint32_t dst, int alpha) {
    const uint32_t a = static_cast<uint32_t>(alpha), na = 256u - a;
    uint32_t rb = ((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * na) >> 8;
    uint32_t g = ((src & 0x00FF00u) * a + (dst & 0x00FF00u) * na) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

}  // namespace plat::r3d::raster
