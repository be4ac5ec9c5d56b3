// raster_clip.cpp - the camera-space half of the rasterizer: outcodes, polygon
// clipping against the front, back and guard-band planes, projection to the
// snapped screen grid, and the depth-tested lines and points of the wireframe
// and point qualities.
#include <algorithm>
#include <cmath>

#include "platform/render3d/raster_local.h"

namespace plat::r3d::raster {
namespace {

// Signed distance of a point to one clip plane; >= 0 is inside. The side
// planes pass through the eye, so they are written without dividing by z.
inline float PlaneDistance(const Frustum& f, uint32_t plane, float x, float y, float z) {
    switch (plane) {
    case kOutNear: return z - f.front;
    case kOutFar: return f.back - z;
    case kOutLeft: return f.cx * z + f.scale * x;
    case kOutRight: return (f.width - f.cx) * z - f.scale * x;
    case kOutTop: return f.cy * z - f.scale * y;
    case kOutBottom: return (f.height - f.cy) * z + f.scale * y;
    // The guard planes as Outcode writes them, so both agree to the last bit.
    case kGuardLeft: return (f.cx * z + f.scale * x) + kGuardBand * z;
    case kGuardRight: return ((f.width - f.cx) * z - f.scale * x) + kGuardBand * z;
    case kGuardTop: return (f.cy * z - f.scale * y) + kGuardBand * z;
    case kGuardBottom: return ((f.height - f.cy) * z + f.scale * y) + kGuardBand * z;
    }
    return 0.0f;
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The point where the edge from inside vertex a to outside vertex b meets the
// plane. Always computed from the inside end, so two faces sharing the edge get
// the same point whichever way they run along it.
ClipVert Intersect(const ClipVert& a, float da, const ClipVert& b, float db) {
    const float t = da / (da - db);
    ClipVert r;
    r.x = Lerp(a.x, b.x, t);
    r.y = Lerp(a.y, b.y, t);
    r.z = Lerp(a.z, b.z, t);
    r.u = Lerp(a.u, b.u, t);
    r.v = Lerp(a.v, b.v, t);
    r.r = Lerp(a.r, b.r, t);
    r.g = Lerp(a.g, b.g, t);
    r.b = Lerp(a.b, b.b, t);
    r.fog = Lerp(a.fog, b.fog, t);
    r.edge = false;
    r.src = -1;
    return r;
}

void ClipAgainst(const Frustum& f, uint32_t plane, ClipPoly& poly) {
    ClipPoly out;
    float d[kMaxPolyVerts];
    for (int i = 0; i < poly.n; ++i) {
        const ClipVert& p = poly.v[i];
        d[i] = PlaneDistance(f, plane, p.x, p.y, p.z);
    }
    for (int i = 0; i < poly.n && out.n + 2 <= kMaxPolyVerts; ++i) {
        const int j = (i + 1 == poly.n) ? 0 : i + 1;
        const ClipVert& cur = poly.v[i];
        const ClipVert& nxt = poly.v[j];
        const bool curIn = d[i] >= 0.0f, nxtIn = d[j] >= 0.0f;
        if (curIn) {
            out.v[out.n++] = cur;
            if (!nxtIn) {
                out.v[out.n] = Intersect(cur, d[i], nxt, d[j]);
                out.v[out.n++].edge = false;  // runs along the plane to the re-entry
            }
        } else if (nxtIn) {
            out.v[out.n] = Intersect(nxt, d[j], cur, d[i]);
            out.v[out.n++].edge = cur.edge;   // runs along the face's edge
        }
    }
    poly = out;
}

}  // namespace

void ClipPolygon(const Frustum& f, uint32_t mask, ClipPoly& poly) {
    // Front and back first: after them z is positive, and the side planes
    // behave as the screen edges they stand for.
    for (uint32_t bit = kOutNear; bit <= kGuardBottom && poly.n >= 3; bit <<= 1) {
        if (mask & bit) ClipAgainst(f, bit, poly);
    }
}

ScreenVert Project(const Frustum& f, const ClipVert& c) {
    ScreenVert s;
    ProjectXY(f, c.x, c.y, c.z, s.X, s.Y, s.w);
    s.u = c.u;
    s.v = c.v;
    s.r = c.r;
    s.g = c.g;
    s.b = c.b;
    s.fog = c.fog;
    s.edge = c.edge;
    return s;
}

namespace {

inline void PlotDepth(const Target& t, int x, int y, float w, uint32_t rgb, int alpha) {
    if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) return;
    float& z = t.depth[static_cast<size_t>(y) * t.depthPitch + x];
    if (!(w > z)) return;
    uint32_t& c = t.colour[static_cast<size_t>(y) * t.colourPitch + x];
    if (alpha >= 256) {
        c = rgb;
        z = w;
    } else {
        c = BlendRgb(rgb, c, alpha);
    }
}

}  // namespace

void DrawLine(const Target& t, const ScreenVert& a, const ScreenVert& b, uint32_t rgb, int alpha) {
    // The same pixels whichever way the line runs: an edge shared by two faces
    // is drawn identically by both.
    const bool swap = b.X < a.X || (b.X == a.X && b.Y < a.Y);
    const ScreenVert& p = swap ? b : a;
    const ScreenVert& q = swap ? a : b;
    const float inv = 1.0f / kSub;
    const float x0 = p.X * inv, y0 = p.Y * inv, x1 = q.X * inv, y1 = q.Y * inv;
    const float dx = x1 - x0, dy = y1 - y0;
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float m0 = alongX ? x0 : y0, m1 = alongX ? x1 : y1;  // major axis
    const float lo = std::min(m0, m1), hi = std::max(m0, m1);
    const float dm = m1 - m0;
    if (hi - lo < 1e-6f) {  // a dot
        PlotDepth(t, static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), p.w, rgb, alpha);
        return;
    }
    // One pixel per major-axis pixel centre between the ends, limited to the
    // clip rectangle so a long guard-band line costs only what is visible.
    const int clipLo = alongX ? t.left : t.top, clipHi = alongX ? t.right - 1 : t.bottom - 1;
    const int first = std::max(clipLo, static_cast<int>(std::ceil(lo - 0.5f)));
    const int last = std::min(clipHi, static_cast<int>(std::floor(hi - 0.5f)));
    for (int i = first; i <= last; ++i) {
        const float s = (i + 0.5f - m0) / dm;
        const float minor = alongX ? y0 + dy * s : x0 + dx * s;
        const int j = static_cast<int>(std::floor(minor));
        PlotDepth(t, alongX ? i : j, alongX ? j : i, p.w + (q.w - p.w) * s, rgb, alpha);
    }
}

void DrawPoint(const Target& t, const ScreenVert& a, uint32_t rgb, int alpha) {
    const int64_t x = a.X >> kSubBits, y = a.Y >> kSubBits;
    if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) return;
    PlotDepth(t, static_cast<int>(x), static_cast<int>(y), a.w, rgb, alpha);
}

}  // namespace plat::r3d::raster
