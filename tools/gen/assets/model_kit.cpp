// model_kit.cpp - the solid parts of the generator's models.
#include "model_kit.h"

#include <algorithm>
#include <cmath>

namespace assets {
namespace {

using gen::Corner;
using gen::Cross;
using gen::Dot;
using gen::Length;
using gen::Normalize;

V3 Centroid(V3 a, V3 b, V3 c) { return (a + b + c) * (1.0 / 3.0); }

// Bakes the lighting into the material colour, one material request per face. The normal comes
// from the winding alone, so callers must have oriented the corners already. With glow set the
// base colour is used unshaded.
void Emit(Canvas& cv, Corner a, Corner b, Corner c, Rgb base, const std::string& texture) {
    V3 n = Cross(b.p - a.p, c.p - a.p);
    // The cross product's length is twice the area; a collapsed triangle has no direction to
    // normalise.
    if (Length(n) < 1e-12) return;
    n = Normalize(n);
    const Rgb baked = cv.glow ? base : gen::ShadeFace(base, Normalize(cv.toView(n)), cv.sun);
    cv.mesh.AddTriangle(a, b, c, cv.mesh.AddMaterial(gen::LitMaterial(baked, texture)));
}

// The triangle wound so that its normal points along out(m), m its centroid,
// and painted there.
template <class Out>
void OrientedTri(Canvas& cv, V3 a, V3 b, V3 c, const Paint& paint, Out out) {
    V3 n = Cross(b - a, c - a);
    if (Length(n) < 1e-12) return;
    const V3 m = Centroid(a, b, c);
    // Swapping two corners reverses the winding, and the normal is negated with it so that paint
    // sees the outward side.
    if (Dot(n, out(m)) < 0) std::swap(b, c), n = n * -1.0;
    Emit(cv, {a}, {b}, {c}, paint(m, Normalize(n)), "");
}

}  // namespace

// The face is turned away from the point `inside`, so callers may list corners in either winding.
// That point must lie clearly behind the triangle's plane.
void Tri(Canvas& cv, V3 a, V3 b, V3 c, V3 inside, const Paint& paint) {
    OrientedTri(cv, a, b, c, paint, [inside](V3 m) { return m - inside; });
}

void TexTri(Canvas& cv, Corner a, Corner b, Corner c, V3 inside, Rgb colour, const std::string& texture) {
    V3 n = Cross(b.p - a.p, c.p - a.p);
    if (Length(n) < 1e-12) return;
    // Whole corners are swapped, so whatever a corner carries besides its position stays with it.
    if (Dot(n, Centroid(a.p, b.p, c.p) - inside) < 0) std::swap(b, c);
    Emit(cv, a, b, c, colour, texture);
}

// Skins a row of cross sections, joining neighbouring rings with two triangles per step and
// capping both ends. It needs at least one station, and stations must run towards increasing z for
// the caps to face outwards.
void Loft(Canvas& cv, const std::vector<Station>& st, int around, const Paint& paint) {
    auto ring = [&](const Station& s, int k) {
        const double t = 2.0 * gen::kPi * k / around;
        // Each ring is a superellipse: exponent 2 gives a plain ellipse, larger ones a boxier
        // section. At 45 degrees exponent 4 raises 0.707 to the power 0.5, reaching 0.841 of the
        // half width.
        const double c = std::cos(t), sn = std::sin(t), e = 2.0 / s.exponent;
        // The power is taken of the absolute value, since a negative base with a fractional
        // exponent gives NaN; copysign then restores the quadrant.
        const double x = std::copysign(std::pow(std::fabs(c), e), c), y = std::copysign(std::pow(std::fabs(sn), e), sn);
        return V3{s.x + s.halfWidth * x, s.y + s.halfHeight * y, s.z};
    };
    for (size_t i = 0; i + 1 < st.size(); ++i) {
        const V3 axis{(st[i].x + st[i + 1].x) / 2, (st[i].y + st[i + 1].y) / 2, (st[i].z + st[i + 1].z) / 2};
        for (int k = 0; k < around; ++k) {
            const V3 a = ring(st[i], k), b = ring(st[i], k + 1), c = ring(st[i + 1], k + 1), d = ring(st[i + 1], k);
            // Faces of a ring pair are oriented away from the axis between them,
            // measured across the section (not along z), so tapered ends work too.
            const V3 inA{axis.x, axis.y, (a.z + b.z + c.z) / 3.0}, inB{axis.x, axis.y, (a.z + c.z + d.z) / 3.0};
            // Where a ring shrinks to a point, one triangle of each quad has no area and is
            // dropped further down.
            Tri(cv, a, b, c, inA, paint);
            Tri(cv, a, c, d, inB, paint);
        }
    }
    // End caps, fanned from the centre of the first and last ring.
    for (int end = 0; end < 2; ++end) {
        const Station& s = end == 0 ? st.front() : st.back();
        const V3 centre{s.x, s.y, s.z};
        // A ring that has shrunk to a point is closed already.
        if (s.halfWidth < 1e-6 && s.halfHeight < 1e-6) continue;
        // The reference point sits one unit into the body, so the first cap faces -z and the last
        // one +z.
        const V3 inside = centre + V3{0, 0, end == 0 ? 1.0 : -1.0};
        for (int k = 0; k < around; ++k) Tri(cv, centre, ring(s, k), ring(s, k + 1), inside, paint);
    }
}

// Scales a fixed profile of (position, radius) fractions into stations along z and lofts them.
// With length 2 and radius 0.5, the entry {-0.40, 0.75} lies 0.8 before the centre with half width
// 0.375. The zero radii at both ends mean Loft adds no caps.
void Pod(Canvas& cv, V3 centre, double length, double radius, int around, const Paint& paint, double exponent) {
    // Nose and tail rounded, body full: radius = r * sqrt(1 - u^4) style profile.
    static const double kProfile[][2] = {{-0.50, 0.00}, {-0.47, 0.45}, {-0.40, 0.75}, {-0.28, 0.95}, {-0.10, 1.0},
                                         {0.15, 1.0},   {0.32, 0.93},  {0.43, 0.75},  {0.49, 0.45},  {0.50, 0.0}};
    std::vector<Station> st;
    for (const auto& p : kProfile)
        st.push_back({centre.z + p[0] * length, centre.x, centre.y, radius * p[1], radius * p[1], exponent});
    Loft(cv, st, around, paint);
}

// The two ends must differ, as their difference gives the axis.
void Cylinder(Canvas& cv, V3 a, V3 b, double radius, int around, const Paint& paint) {
    const V3 axis = Normalize(b - a);
    // The helper vector must not be nearly parallel to the axis, or the cross product would shrink
    // towards zero; a steep axis therefore uses x instead of y.
    V3 side = std::fabs(axis.y) < 0.9 ? Normalize(Cross(axis, V3{0, 1, 0})) : Normalize(Cross(axis, V3{1, 0, 0}));
    const V3 up = Cross(side, axis);
    auto at = [&](V3 base, int k) {
        const double t = 2.0 * gen::kPi * k / around;
        return base + side * (radius * std::cos(t)) + up * (radius * std::sin(t));
    };
    for (int k = 0; k < around; ++k) {
        const V3 mid = (a + b) * 0.5;
        Tri(cv, at(a, k), at(a, k + 1), at(b, k + 1), mid, paint);
        Tri(cv, at(a, k), at(b, k + 1), at(b, k), mid, paint);
        // The cap's reference point is a little way inside along the axis, so each cap faces away
        // from the other end.
        Tri(cv, a, at(a, k), at(a, k + 1), a + axis * 0.01, paint);
        Tri(cv, b, at(b, k), at(b, k + 1), b - axis * 0.01, paint);
    }
}

namespace {

// A prism between two copies of a convex polygon (front and back).
void Prism(Canvas& cv, const std::vector<V3>& front, V3 offset, const Paint& paint) {
    // The corner average moved by half the offset lies inside any convex prism, so this one point
    // orients all the faces. The polygon must not be empty.
    V3 centre{};
    for (const V3& p : front) centre = centre + p;
    centre = centre * (1.0 / double(front.size())) + offset * 0.5;
    const size_t n = front.size();
    for (size_t i = 0; i < n; ++i) {
        const V3 a = front[i], b = front[(i + 1) % n];
        Tri(cv, a, b, b + offset, centre, paint);
        Tri(cv, a, b + offset, a + offset, centre, paint);
    }
    // Both faces are fanned from corner 0, which covers the outline only if it is convex: four
    // corners give triangles 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < n; ++i) {
        Tri(cv, front[0], front[i], front[i + 1], centre, paint);
        Tri(cv, front[0] + offset, front[i] + offset, front[i + 1] + offset, centre, paint);
    }
}

}  // namespace

// The outline is given as (z, y) pairs and must be convex; the plate is centred on x, half its
// thickness to either side.
void FinPlate(Canvas& cv, double x, const std::vector<std::pair<double, double>>& zy, double thickness,
              const Paint& paint) {
    std::vector<V3> pts;
    for (const auto& [z, y] : zy) pts.push_back({x - thickness / 2, y, z});
    Prism(cv, pts, {thickness, 0, 0}, paint);
}

// Here the pairs are (x, z), and the thickness is centred on y.
void WingPlate(Canvas& cv, double y, const std::vector<std::pair<double, double>>& xz, double thickness,
               const Paint& paint) {
    std::vector<V3> pts;
    for (const auto& [x, z] : xz) pts.push_back({x, y - thickness / 2, z});
    Prism(cv, pts, {0, thickness, 0}, paint);
}

// The bottom rectangle is extruded upwards by the height; its winding does not matter, because
// Prism orients each face from the centre.
void Box(Canvas& cv, V3 lo, V3 hi, const Paint& paint) {
    const std::vector<V3> bottom = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    Prism(cv, bottom, {0, hi.y - lo.y, 0}, paint);
}

void CoiledShell(Canvas& cv, V3 centre, double outerRadius, double tubeRadius, double turns, double width,
                 const Paint& paint) {
    // The coil's centreline spirals inward; its tube is an ellipse, wide across
    // x (the shell's flanks) and shrinking with the coil.
    const int steps = int(turns * 20), around = 10;
    // Starts at the top of the coil and turns first towards -z, while the radius falls linearly to
    // 28 percent of outerRadius at s = 1.
    auto centreAt = [&](double s) {  // s in 0..1 along the coil, 0 outermost
        const double angle = -s * turns * 2.0 * gen::kPi;
        const double r = outerRadius * (1.0 - 0.72 * s);
        return V3{centre.x, centre.y + r * std::cos(angle), centre.z + r * std::sin(angle)};
    };
    auto section = [&](double s, int k) {
        const double eps = 1e-3;
        // The tangent is a central difference, so at both ends it samples slightly outside 0..1,
        // where the formula still holds.
        const V3 c = centreAt(s), tangent = Normalize(centreAt(s + eps) - centreAt(s - eps));
        const V3 across{1, 0, 0};
        // The centreline stays in one plane of constant x, so the tangent is perpendicular to
        // `across` and the normal stays in that plane too.
        const V3 normal = Normalize(Cross(across, tangent));
        // The tube shrinks to 30 percent of its size at the inner end.
        const double scale = 1.0 - 0.7 * s;
        const double t = 2.0 * gen::kPi * k / around;
        return c + across * (width * scale * std::cos(t)) + normal * (tubeRadius * scale * std::sin(t));
    };
    for (int i = 0; i < steps; ++i) {
        const double s0 = double(i) / steps, s1 = double(i + 1) / steps;
        for (int k = 0; k < around; ++k) {
            const V3 a = section(s0, k), b = section(s0, k + 1), c = section(s1, k + 1), d = section(s1, k);
            // The centreline point halfway along the segment lies within the tube, so faces turn
            // outwards from the tube rather than from the coil's centre.
            Tri(cv, a, b, c, centreAt((s0 + s1) / 2), paint);
            Tri(cv, a, c, d, centreAt((s0 + s1) / 2), paint);
        }
    }
    // Close the open outer end of the tube.
    const V3 endCentre = centreAt(0.0);
    // The reference point slightly further along the coil makes this cap face back out of the
    // opening.
    for (int k = 0; k < around; ++k)
        Tri(cv, endCentre, section(0.0, k), section(0.0, k + 1), centreAt(0.02), paint);
}

}  // namespace assets
