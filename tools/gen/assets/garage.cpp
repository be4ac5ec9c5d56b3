// garage.cpp - kGarageModel, the stage of the car selection: a round turntable
// just below the car, a ring of floor around it and a tall ring of wall panels
// with light strips. The whole stage turns with the car; the wall faces only
// inward, so from the selection camera it is always behind the car and never
// in front of it.
#include <cmath>

#include "data_files.h"
#include "model_kit.h"
#include "titles.h"

namespace assets {
namespace {

using gen::Hex;

constexpr int kSectors = 32;

V3 Polar(double r, int sector, double y) {
    const double a = 2 * gen::kPi * sector / kSectors;
    return {r * std::sin(a), y, r * std::cos(a)};
}

// A ring of floor between radii r0 and r1 at height y, facing up.
void FloorRing(Canvas& cv, double r0, double r1, double y, const std::function<Rgb(int)>& colourOfSector) {
    for (int s = 0; s < kSectors; ++s) {
        const V3 a = Polar(r0, s, y), b = Polar(r0, s + 1, y), c = Polar(r1, s + 1, y), d = Polar(r1, s, y);
        const Paint paint = Solid(colourOfSector(s));
        const V3 below = (a + c) * 0.5 - V3{0, 1, 0};
        if (r0 > 0) Tri(cv, a, b, c, below, paint);  // at the centre a and b meet
        Tri(cv, a, c, d, below, paint);
    }
}

// A band of wall between heights y0 and y1 at radius r, facing the centre.
void WallBand(Canvas& cv, double r, double y0, double y1, const std::function<Rgb(int)>& colourOfSector,
              bool inward = true) {
    for (int s = 0; s < kSectors; ++s) {
        const V3 a = Polar(r, s, y0), b = Polar(r, s + 1, y0), c = Polar(r, s + 1, y1), d = Polar(r, s, y1);
        const V3 m = (a + c) * 0.5;
        const V3 away = inward ? m * 2.0 - V3{0, m.y, 0} : V3{0, m.y, 0};
        const Paint paint = Solid(colourOfSector(s));
        Tri(cv, a, b, c, away, paint);
        Tri(cv, a, c, d, away, paint);
    }
}

gen::MeshBuilder GarageMesh() {
    gen::MeshBuilder mesh("Garage");
    Canvas cv{mesh, gen::Sun{}};
    cv.sun.toSun = gen::Normalize(V3{-0.3, 0.9, -0.5});
    cv.sun.ambient = 0.5;
    const double top = -0.02, rim = 1.3, floorY = -0.16, wallR = 3.4, wallTop = 2.3;

    // Turntable: steel rings, with lighter marks on the outer ring so the turn shows.
    const Rgb steel = Hex(0x4A525E), steelDark = Hex(0x363C46), mark = Hex(0x8A96A8);
    FloorRing(cv, 0.0, 0.5, top, [&](int) { return steel; });
    FloorRing(cv, 0.5, 0.95, top, [&](int s) { return s % 2 ? steelDark : steel; });
    FloorRing(cv, 0.95, rim, top, [&](int s) { return s % 8 == 0 ? mark : steelDark; });
    // Its edge glows.
    cv.glow = true;
    WallBand(cv, rim, top - 0.05, top, [](int) { return Hex(0x38B0F0); }, false);
    cv.glow = false;
    WallBand(cv, rim, floorY, top - 0.05, [&](int) { return steelDark; }, false);
    cv.glow = false;

    // Floor around the table: dark tiles in sectors.
    const Rgb tileA = Hex(0x23272E), tileB = Hex(0x1B1E24);
    FloorRing(cv, rim, 2.2, floorY, [&](int s) { return (s / 2) % 2 ? tileA : tileB; });
    FloorRing(cv, 2.2, wallR, floorY, [&](int s) { return (s / 2) % 2 ? tileB : tileA; });

    // The wall: a skirting band, panels with every fourth one a light strip, a glowing top edge.
    const Rgb panel = Hex(0x2C3A52), panelAlt = Hex(0x34445E), skirt = Hex(0x15181E);
    WallBand(cv, wallR, floorY, 0.25, [&](int) { return skirt; });
    WallBand(cv, wallR, 0.25, 1.9, [&](int s) { return s % 2 ? panel : panelAlt; });
    cv.glow = true;
    WallBand(cv, wallR, 1.9, 2.05, [](int) { return Hex(0xFF9A30); });
    cv.glow = false;
    WallBand(cv, wallR, 2.05, wallTop, [&](int) { return skirt; });
    // Light strips stand a little in front of every fourth panel.
    cv.glow = true;
    for (int s = 0; s < kSectors; s += 4) {
        const double a0 = 2 * gen::kPi * (s + 0.4) / kSectors, a1 = 2 * gen::kPi * (s + 0.6) / kSectors;
        const double r = wallR - 0.03;
        const V3 p0{r * std::sin(a0), 0.35, r * std::cos(a0)}, p1{r * std::sin(a1), 0.35, r * std::cos(a1)};
        const V3 q0{p0.x, 1.8, p0.z}, q1{p1.x, 1.8, p1.z};
        const V3 away = (p0 + q1) * 2.0 - V3{0, 1.0, 0};
        Tri(cv, p0, p1, q1, away, Solid(Hex(0xA8E8FF)));
        Tri(cv, p0, q1, q0, away, Solid(Hex(0xA8E8FF)));
    }
    cv.glow = false;
    return mesh;
}

}  // namespace

bool WriteGarage(const std::string& dir) {
    const gen::MeshBuilder garage = GarageMesh();
    return gen::WriteXFile(dir + "/" + kGarageModel, {&garage});
}

}  // namespace assets
