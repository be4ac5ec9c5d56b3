// ground.cpp - the height grid and its mesh.
#include "ground.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "course_mesh.h"
#include "shading.h"
#include "texture.h"

namespace course {

namespace {
// 0 up to e0, 1 from e1 on, level at both ends so blends show no crease. e0 and e1 must differ.
double SmoothStep(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
}  // namespace

// The order matters: Land needs the centre, radius and sample lists, Natural needs the lake
// levels, and Shaped needs both. The lists point into line.samples, which must stay alive and
// unmoved.
Ground::Ground(const CourseDef& def, const CenterLine& line) : def_(def), line_(line) {
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    // Every second sample, one unit apart; the last is skipped because it repeats the first.
    for (size_t i = 0; i + 1 < line.samples.size(); i += 2) {
        const Sample& s = line.samples[i];
        minX = std::min(minX, s.pos.x), maxX = std::max(maxX, s.pos.x);
        minZ = std::min(minZ, s.pos.z), maxZ = std::max(maxZ, s.pos.z);
        // The ground is cut down along the tunnel too; its cover closes the cut.
        if (s.flags & kTunnel) tunnel_.push_back(&s);
        // Bridge samples are left out so that the land does not rise to the deck and bury what
        // passes below.
        if (!(s.flags & kBridge)) conform_.push_back(&s);
    }
    centreX = (minX + maxX) / 2;
    centreZ = (minZ + maxZ) / 2;
    courseRadius = 0.5 * std::hypot(maxX - minX, maxZ - minZ);

    // Axis stations: fine over the course, growing outward to well past the back plane.
    auto axis = [&](double lo, double hi) {
        std::vector<double> a;
        const double margin = 45;
        lo -= margin, hi += margin;
        int n = int(std::ceil((hi - lo) / fine_));
        // Rounding n up keeps the inner step at or below fine_; beyond the margin each step is
        // 1.45 times the one before.
        double step = (hi - lo) / n;
        std::vector<double> outer;
        double d = step, x = lo;
        while (x > lo - 1300) {
            d *= 1.45;
            x -= d;
            outer.push_back(x);
        }
        // The outer stations were collected walking away from lo, so they go in reversed: Cell's
        // binary search needs ascending values.
        for (auto it = outer.rbegin(); it != outer.rend(); ++it) a.push_back(*it);
        for (int i = 0; i <= n; ++i) a.push_back(lo + i * step);
        d = step, x = hi;
        while (x < hi + 1300) {
            d *= 1.45;
            x += d;
            a.push_back(x);
        }
        return a;
    };
    // Each lake's water stands just below the lowest land around its rim.
    for (const Lake& lk : def.lakes) {
        for (const Sample& sm : line.samples)
            if (std::hypot(sm.pos.x - lk.x, sm.pos.z - lk.z) < lk.radius * 1.3 + sm.halfWidth + 12)
                throw std::runtime_error(def.title + ": a lake comes too close to the road");
        // Takes the lowest of 32 rim points. It must ask Land, not Natural, which reads lakeLevel_
        // entries that are still being filled here.
        double level = 1e9;
        for (int k = 0; k < 32; ++k) {
            double a = k * 2 * 3.14159265358979 / 32;
            level = std::min(level, Land(lk.x + std::cos(a) * lk.radius * 1.3, lk.z + std::sin(a) * lk.radius * 1.3));
        }
        lakeLevel_.push_back(level - 0.4);
    }
    xs_ = axis(minX, maxX);
    zs_ = axis(minZ, maxZ);
    h_.resize(xs_.size() * zs_.size());
    for (size_t j = 0; j < zs_.size(); ++j)
        for (size_t i = 0; i < xs_.size(); ++i) h_[j * xs_.size() + i] = Shaped(xs_[i], zs_[j]);
}

// Digs the lake bowls into Land: the bed lies 2.5 below the water out to half the radius, then
// rises to the land at 1.3 radii. For radius 20 that is flat to 10 and blended to 26. The minimum
// keeps a bowl from raising low ground.
double Ground::Natural(double x, double z) const {
    double h = Land(x, z);
    for (size_t k = 0; k < def_.lakes.size(); ++k) {
        const Lake& lk = def_.lakes[k];
        double d = std::hypot(x - lk.x, z - lk.z);
        if (d >= lk.radius * 1.3) continue;
        double t = SmoothStep(lk.radius * 0.5, lk.radius * 1.3, d);
        h = std::min(h, (lakeLevel_[k] - 2.5) * (1 - t) + h * t);
    }
    return h;
}

bool Ground::InWater(double x, double z) const {
    for (size_t k = 0; k < def_.lakes.size(); ++k) {
        const Lake& lk = def_.lakes[k];
        if (std::hypot(x - lk.x, z - lk.z) < lk.radius * 1.3 && Height(x, z) < lakeLevel_[k] + 0.3) return true;
    }
    return false;
}

double Ground::Land(double x, double z) const {
    const Theme& th = def_.theme;
    // Land that follows the road's own heights, so climbs run along hillsides.
    double wsum = 0, ysum = 0;
    for (size_t i = 0; i < conform_.size(); i += 4) {
        const Sample* s = conform_[i];
        double d2 = (s->pos.x - x) * (s->pos.x - x) + (s->pos.z - z) * (s->pos.z - z);
        // The tiny constant keeps the sum above zero where the exponential vanishes; far away the
        // base becomes the plain average road height. At least one sample off a bridge is needed.
        double w = std::exp(-d2 / (90.0 * 90.0)) + 1e-9;
        wsum += w;
        ysum += w * s->pos.y;
    }
    double base = ysum / wsum;
    // Noise of 0..1 becomes -0.72..0.88 of hillHeight: for 14, about -10 to +12. Near the course
    // only 0.4 of that is applied below.
    double hills = th.hillHeight * (gen::Fbm(x / 160.0, z / 160.0, 4, th.seed) - 0.45) * 1.6;
    double r = std::hypot(x - centreX, z - centreZ);
    double far = SmoothStep(courseRadius + 80, courseRadius + 300, r);
    double h = base * (1 - far * 0.7) + hills * (0.4 + 0.6 * far);
    // Mountains closing the horizon, jagged by angle.
    double ang = std::atan2(z - centreZ, x - centreX);
    // Sampling the noise around a circle makes the ridge meet itself where the angle jumps from pi
    // to -pi.
    double ridge = gen::Fbm(std::cos(ang) * 3 + 10, std::sin(ang) * 3 + 10, 5, th.seed + 7);
    double ring = SmoothStep(courseRadius + 260, courseRadius + 720, r);
    h += th.mountainHeight * ring * (0.35 + 0.9 * ridge) *
         (0.8 + 0.4 * gen::Fbm(x / 90.0, z / 90.0, 3, th.seed + 3));
    // The summit over the tunnel.
    for (size_t i = 0; i < tunnel_.size(); i += 4) {
        const Sample* s = tunnel_[i];
        double d = std::hypot(s->pos.x - x, s->pos.z - z);
        // A cone 26 above the tunnel road, falling 0.35 per unit, so it is back at road level
        // after about 74 units. Shaped later cuts the road's trench through it.
        h = std::max(h, s->pos.y + 26.0 - d * 0.35);
    }
    return h;
}

// Horizontal distance to the nearest centre sample, not to the road's edge. Bridges count here,
// unlike in Shaped. Both output pointers may be null.
double Ground::RoadDistance(double x, double z, double* roadY, uint32_t* flags) const {
    double best = 1e18;
    const Sample* bs = nullptr;
    for (size_t i = 0; i + 1 < line_.samples.size(); i += 2) {
        const Sample& s = line_.samples[i];
        double d2 = (s.pos.x - x) * (s.pos.x - x) + (s.pos.z - z) * (s.pos.z - z);
        if (d2 < best) best = d2, bs = &s;
    }
    if (roadY) *roadY = bs->pos.y;
    if (flags) *flags = bs->flags;
    return std::sqrt(best);
}

double Ground::Shaped(double x, double z) const {
    double n = Natural(x, z);
    // Verges: every vertex whose triangles could reach under the road sits just
    // below the lowest road near it, then the land blends back in.
    const double reach = fine_ * 1.5;
    // dmin is measured from the road's edge and is negative on the road itself; ymin is the lowest
    // road edge within reach.
    double dmin = 1e18, ymin = 1e18;
    for (const Sample* s : conform_) {
        double d = std::hypot(s->pos.x - x, s->pos.z - z) - s->halfWidth;
        dmin = std::min(dmin, d);
        // The lower edge of a banked road lies below its centre.
        const double low = s->pos.y - std::fabs(std::sin(s->bank)) * (s->halfWidth + 1.0);
        if (d < reach + 2) ymin = std::min(ymin, low);
    }
    // No road is within reach, so the blend starts from the nearest sample's lower edge instead.
    if (ymin > 1e17) {
        for (const Sample* s : conform_) {
            double d = std::hypot(s->pos.x - x, s->pos.z - z) - s->halfWidth;
            if (d <= dmin + 1e-9) ymin = s->pos.y - std::fabs(std::sin(s->bank)) * (s->halfWidth + 1.0);
        }
    }
    // Pure verge up to reach, pure land 32 units further on. With 10 degrees of bank, half width 6
    // and road height 0, the low edge is at -1.22 and the verge at -1.97.
    double t = SmoothStep(reach, reach + 32, dmin);
    // Below the scenery's copy of the road too, which lies kUnderlayDrop down.
    return (ymin - 0.75) * (1 - t) + n * t;
}

// Index of the station at or before v. The clamp leaves room for i + 1, so points outside the grid
// use the border cell.
int Ground::Cell(const std::vector<double>& axis, double v) const {
    auto it = std::upper_bound(axis.begin(), axis.end(), v);
    int i = int(it - axis.begin()) - 1;
    return std::clamp(i, 0, int(axis.size()) - 2);
}

// Height of the drawn triangle under the point, lake beds included but not the water surface.
// Outside the grid the border height is held.
double Ground::Height(double x, double z) const {
    int i = Cell(xs_, x), j = Cell(zs_, z);
    double fx = std::clamp((x - xs_[i]) / (xs_[i + 1] - xs_[i]), 0.0, 1.0);
    double fz = std::clamp((z - zs_[j]) / (zs_[j + 1] - zs_[j]), 0.0, 1.0);
    const size_t w = xs_.size();
    double h00 = h_[j * w + i], h10 = h_[j * w + i + 1];
    double h01 = h_[(j + 1) * w + i], h11 = h_[(j + 1) * w + i + 1];
    // Same split as AddMesh: the diagonal from (0,0) to (1,1).
    if (fx >= fz) return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    // Both formulas agree on the diagonal, so the surface has no step there. Changing the split in
    // AddMesh means changing it here too.
    return h00 + (h11 - h01) * fx + (h01 - h00) * fz;
}

// Faces are baked under CurrentSun, so a SunScope with the course's light must be alive during
// this call for the time of day to show.
void Ground::AddMesh(gen::MeshBuilder& mb) const {
    const Theme& th = def_.theme;
    const size_t w = xs_.size();
    const gen::Rgb haze = th.skyHorizon;  // far land fades into the sky's band
    auto P = [&](size_t i, size_t j) {
        return gen::Corner{{xs_[i], h_[j * w + i], zs_[j]}, xs_[i] / 24.0, zs_[j] / 24.0};
    };
    auto colourAt = [&](gen::V3 c, gen::V3 n) {
        double patch = gen::Fbm(c.x / 70.0, c.z / 70.0, 3, th.seed + 11);
        gen::Rgb col = gen::Mix(th.grass, th.grassFar, patch);
        std::string tex = GroundTexture(def_);
        // 0 is level and 1 is vertical: rock starts at 0.22, about 39 degrees, and is full at
        // 0.42, about 55. The texture switches at once while the colour blends.
        double steep = 1.0 - n.y;
        if (steep > 0.22) col = gen::Mix(col, th.rock, SmoothStep(0.22, 0.42, steep)), tex = kTexRock;
        if (c.y > 150) col = gen::Mix(col, gen::Hex(0xf4f4f8), SmoothStep(150, 190, c.y));
        double r = std::hypot(c.x - centreX, c.z - centreZ);
        gen::Rgb shaded = gen::ShadeFace(col, n);
        // Haze is mixed in after shading, so distant faces near the sky's colour whichever way
        // they face.
        shaded = gen::Mix(shaded, haze, 0.55 * SmoothStep(courseRadius + 250, courseRadius + 1100, r));
        if (r > courseRadius + 400) tex.clear();  // far land: flat colour, no shimmer
        return std::make_pair(shaded, tex);
    };
    auto tri = [&](const gen::Corner& a, const gen::Corner& b, const gen::Corner& c) {
        gen::V3 n = gen::FaceNormal(a.p, b.p, c.p);
        auto [col, tex] = colourAt((a.p + b.p + c.p) * (1.0 / 3.0), n);
        // The colour is already shaded; AddShadedTriangle would apply the sun a second time.
        mb.AddTriangle(a, b, c, mb.AddMaterial(gen::LitMaterial(col, tex)));
    };
    for (size_t j = 0; j + 1 < zs_.size(); ++j)
        for (size_t i = 0; i + 1 < w; ++i) {
            // Up-facing: (0,0) -> (0,1) -> (1,1) and (0,0) -> (1,1) -> (1,0).
            tri(P(i, j), P(i, j + 1), P(i + 1, j + 1));
            tri(P(i, j), P(i + 1, j + 1), P(i + 1, j));
        }
    // Water: a flat disc at the lake's level, darker toward the middle.
    for (size_t k = 0; k < def_.lakes.size(); ++k) {
        const Lake& lk = def_.lakes[k];
        const int sides = 28;
        const double y = lakeLevel_[k];
        const gen::V3 c{lk.x, y, lk.z};
        for (int q = 0; q < sides; ++q) {
            double a0 = q * 2 * gen::kPi / sides, a1 = (q + 1) * 2 * gen::kPi / sides;
            // Sine on x and cosine on z turn the ring from +z toward +x, which makes the water
            // faces point up; swapping them would turn the disc over.
            gen::V3 p0{lk.x + std::sin(a0) * lk.radius * 1.3, y, lk.z + std::cos(a0) * lk.radius * 1.3};
            gen::V3 p1{lk.x + std::sin(a1) * lk.radius * 1.3, y, lk.z + std::cos(a1) * lk.radius * 1.3};
            gen::V3 m0 = gen::Lerp(c, p0, 0.55), m1 = gen::Lerp(c, p1, 0.55);
            // Water skips ShadeFace and takes only the light's grade, so its two tones stay flat.
            const gen::Rgb deep = gen::Hex(0x2f5f96) * th.light.grade, shallow = gen::Hex(0x4a80b4) * th.light.grade;
            mb.AddTriangle({c}, {m0}, {m1}, mb.AddMaterial(gen::LitMaterial(deep)));
            mb.AddQuad({m0}, {p0}, {p1}, {m1}, mb.AddMaterial(gen::LitMaterial(shallow)));
        }
    }
}

}  // namespace course
