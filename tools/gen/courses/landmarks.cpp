// landmarks.cpp - the one thing each course is known by, seen from much of
// the lap: Green Valley's windmill, Market Town's clock tower, the speedway's
// floodlights, Crossover Park's big wheel and the radio mast on Summit Pass.
// Built from boxes and flat panels under the course's own sun.
#include <algorithm>
#include <cmath>

#include "course_mesh.h"
#include "scenery.h"
#include "shading.h"

namespace course {

using gen::Corner;
using gen::Hex;
using gen::Rgb;
using gen::V3;

namespace {

const V3 kUp{0, 1, 0};

// A flat panel seen from both sides (blades, spokes, the wheel's rim).
void AddPanel(gen::MeshBuilder& mb, V3 a, V3 b, V3 c, V3 d, Rgb base) {
    const V3 n = gen::Cross(b - a, c - a);
    AddFacing(mb, {a}, {b}, {c}, {d}, n, base);
    AddFacing(mb, {a}, {b}, {c}, {d}, n * -1.0, base);
}

// A bar of the given width between two points, flat in the plane whose normal is `across`.
void AddBar(gen::MeshBuilder& mb, V3 p, V3 q, V3 across, double width, Rgb base) {
    const V3 side = gen::Normalize(gen::Cross(q - p, across)) * (width / 2);
    AddPanel(mb, p - side, q - side, q + side, p + side, base);
}

// A four-sided roof or spire from the top of a box to a point above its middle.
void AddSpire(gen::MeshBuilder& mb, V3 floor, double heading, double width, double rise, Rgb base) {
    const V3 fw{std::sin(heading), 0, std::cos(heading)}, rt{std::cos(heading), 0, -std::sin(heading)};
    const double h = width / 2;
    const V3 c[4] = {floor - rt * h - fw * h, floor + rt * h - fw * h, floor + rt * h + fw * h,
                     floor - rt * h + fw * h};
    const V3 apex = floor + kUp * rise;
    for (int k = 0; k < 4; ++k) {
        const V3 p = c[k], q = c[(k + 1) % 4];
        const V3 out = (p + q) * 0.5 - floor + kUp * (h * h / std::max(0.1, rise));
        V3 n = gen::Cross(q - p, apex - p);
        Corner a{p}, b{q}, d{apex};
        if (gen::Dot(n, out) < 0) std::swap(a, b);
        gen::AddShadedTriangle(mb, a, b, d, base);
    }
}

// Where a landmark of the given reach stands: `side` to the right of the line at
// `at`, moved further out until it keeps clear of every stretch of road.
V3 Site(const SceneryContext& cx, double at, double side, double reach) {
    const Sample s = cx.line.At(at);
    const V3 out = s.RightFlat() * (side < 0 ? -1.0 : 1.0);
    V3 p = s.pos + s.RightFlat() * side;
    for (int i = 0; i < 20 && cx.ground.RoadDistance(p.x, p.z) < reach + s.halfWidth + 3; ++i) p = p + out * 4.0;
    p.y = cx.ground.Height(p.x, p.z) - 0.3;
    return p;
}

// Heading that turns a landmark's face toward the road at `at`.
double FacingRoad(const SceneryContext& cx, double at, V3 p) {
    const V3 r = cx.line.At(at).pos;
    return std::atan2(r.x - p.x, r.z - p.z);
}

void Windmill(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const V3 p = Site(cx, th.landmarkAt, th.landmarkSide, 7);
    const double hd = FacingRoad(cx, th.landmarkAt, p);
    const Rgb wall = Hex(0xf0e8d8), roof = Hex(0x7a4a30);
    // A tower narrowing in three steps, a cap, and four sails turned to the road.
    AddBox(mb, p, hd, 6.0, 6.0, 6.0, wall, wall);
    AddBox(mb, p + kUp * 6.0, hd, 5.0, 5.0, 5.0, wall, wall);
    AddBox(mb, p + kUp * 11.0, hd, 4.0, 4.0, 4.0, wall, wall);
    AddSpire(mb, p + kUp * 15.0, hd, 4.6, 3.0, roof);
    const V3 fw{std::sin(hd), 0, std::cos(hd)};
    const V3 hub = p + kUp * 14.0 + fw * 2.6;
    for (int k = 0; k < 4; ++k) {
        const double a = k * gen::kPi / 2 + 0.35;
        const V3 dir = V3{std::cos(hd), 0, -std::sin(hd)} * std::cos(a) + kUp * std::sin(a);
        const V3 side = gen::Normalize(gen::Cross(dir, fw));
        const V3 tip = hub + dir * 9.0;
        AddPanel(mb, hub + dir * 1.0, tip, tip + side * 1.8, hub + dir * 1.0 + side * 1.8, Hex(0xe8e0d0));
        AddBar(mb, hub, tip, fw, 0.35, Hex(0x5a3a22));
    }
}

void ClockTower(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const V3 p = Site(cx, th.landmarkAt, th.landmarkSide, 4);
    const double hd = FacingRoad(cx, th.landmarkAt, p);
    const Rgb stone = Hex(0xc8b89a);
    AddBox(mb, p, hd, 5.0, 5.0, 20.0, stone, stone, kTexWindows, 5.0);
    AddBox(mb, p + kUp * 20.0, hd, 6.0, 6.0, 4.5, Hex(0xd8c8a8), Hex(0xd8c8a8));
    AddSpire(mb, p + kUp * 24.5, hd, 6.4, 7.0, Hex(0x3e6a5a));  // green copper
    // A clock face on each side, white with a dark rim.
    for (int k = 0; k < 4; ++k) {
        const double a = hd + k * gen::kPi / 2;
        const V3 out{std::sin(a), 0, std::cos(a)}, rt{std::cos(a), 0, -std::sin(a)};
        const V3 c = p + kUp * 22.2 + out * 3.02;
        AddFacing(mb, {c - rt * 1.7 - kUp * 1.7}, {c + rt * 1.7 - kUp * 1.7}, {c + rt * 1.7 + kUp * 1.7},
                  {c - rt * 1.7 + kUp * 1.7}, out, Hex(0x303030));
        const V3 f = c + out * 0.05;
        AddFacing(mb, {f - rt * 1.4 - kUp * 1.4}, {f + rt * 1.4 - kUp * 1.4}, {f + rt * 1.4 + kUp * 1.4},
                  {f - rt * 1.4 + kUp * 1.4}, out, Hex(0xf4f0e4));
        const V3 g = f + out * 0.05;
        AddFacing(mb, {g - rt * 0.12}, {g + rt * 0.12}, {g + rt * 0.12 + kUp * 1.1}, {g - rt * 0.12 + kUp * 1.1},
                  out, Hex(0x202020));
        AddFacing(mb, {g - kUp * 0.12}, {g + rt * 0.8 - kUp * 0.12}, {g + rt * 0.8 + kUp * 0.12},
                  {g + kUp * 0.12}, out, Hex(0x202020));
    }
}

// Four masts outside the curves, their lamps lit against the dusk.
void Floodlights(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const double len = cx.line.length;
    const int lamp = mb.AddMaterial(gen::LitMaterial(Hex(0xfff6d8)));
    for (double f : {0.12, 0.3, 0.62, 0.86}) {
        const double at = f * len;
        const Sample s = cx.line.At(at);
        const double side = s.curvature >= 0 ? -(s.halfWidth + 7) : s.halfWidth + 7;
        const V3 p = Site(cx, at, side, 2);
        const double hd = FacingRoad(cx, at, p);
        AddBox(mb, p, hd, 0.8, 0.8, 24.0, Hex(0x8a8a90), Hex(0x8a8a90));
        AddBox(mb, p + kUp * 24.0, hd, 5.0, 1.0, 3.0, Hex(0x505058), Hex(0x505058));
        // The lamps: a lit panel on the face toward the road.
        const V3 fw{std::sin(hd), 0, std::cos(hd)}, rt{std::cos(hd), 0, -std::sin(hd)};
        const V3 c = p + kUp * 25.5 + fw * 0.55;
        Corner a{c - rt * 2.3 - kUp * 1.2}, b{c + rt * 2.3 - kUp * 1.2}, d{c + rt * 2.3 + kUp * 1.2},
            e{c - rt * 2.3 + kUp * 1.2};
        if (gen::Dot(gen::Cross(b.p - a.p, d.p - a.p), fw) < 0) std::swap(b, e);
        mb.AddQuad(a, b, d, e, lamp);
    }
}

// A big wheel turned toward the road, on two A-frames, with its cars round the rim.
void Wheel(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const double radius = 15;
    const V3 p = Site(cx, th.landmarkAt, th.landmarkSide, radius + 2);
    const double hd = FacingRoad(cx, th.landmarkAt, p);
    const V3 fw{std::sin(hd), 0, std::cos(hd)}, rt{std::cos(hd), 0, -std::sin(hd)};
    const V3 hub = p + kUp * (radius + 3);
    const Rgb frame = Hex(0xf0f0f0), rim = Hex(0xd03050);
    for (double z : {-1.2, 1.2}) {
        AddBar(mb, p + rt * -6.0 + fw * z, hub + fw * z, fw, 0.7, frame);
        AddBar(mb, p + rt * 6.0 + fw * z, hub + fw * z, fw, 0.7, frame);
    }
    const int n = 16;
    const Rgb cabins[] = {Hex(0xf0c020), Hex(0x2a9ad8), Hex(0x40b050), Hex(0xe06020)};
    for (int k = 0; k < n; ++k) {
        const double a0 = k * 2 * gen::kPi / n, a1 = (k + 1) * 2 * gen::kPi / n;
        const V3 q0 = hub + rt * (std::cos(a0) * radius) + kUp * (std::sin(a0) * radius);
        const V3 q1 = hub + rt * (std::cos(a1) * radius) + kUp * (std::sin(a1) * radius);
        AddBar(mb, q0, q1, fw, 0.8, rim);
        if (k % 2 == 0) AddBar(mb, hub, q0, fw, 0.3, frame);
        AddBox(mb, q0 - kUp * 2.2, hd, 1.6, 1.6, 1.8, cabins[k % 4], Hex(0xf0f0f0));
    }
}

// A radio mast in red and white bands, and the hut at its foot.
void Mast(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const V3 p = Site(cx, th.landmarkAt, th.landmarkSide, 5);
    const double hd = FacingRoad(cx, th.landmarkAt, p);
    for (int k = 0; k < 7; ++k) {
        const double w = 1.6 - k * 0.15;
        const Rgb c = k % 2 ? Hex(0xf0f0f0) : Hex(0xd02828);
        AddBox(mb, p + kUp * (k * 6.0), hd, w, w, 6.0, c, c);
    }
    AddBox(mb, p + kUp * 42.0, hd, 0.8, 0.8, 0.8, Hex(0xff4030), Hex(0xff4030));  // warning light
    const V3 fw{std::sin(hd), 0, std::cos(hd)};
    AddBox(mb, p + fw * 5.0, hd, 5.0, 4.0, 3.0, Hex(0xe0d8c8), Hex(0x8a3a2a));
}

}  // namespace

void AddLandmark(gen::MeshBuilder& mb, const SceneryContext& cx) {
    switch (cx.def.theme.landmark) {
        case Landmark::Windmill: Windmill(mb, cx); break;
        case Landmark::ClockTower: ClockTower(mb, cx); break;
        case Landmark::Floodlights: Floodlights(mb, cx); break;
        case Landmark::Wheel: Wheel(mb, cx); break;
        case Landmark::Mast: Mast(mb, cx); break;
        case Landmark::None: break;
    }
}

}  // namespace course
