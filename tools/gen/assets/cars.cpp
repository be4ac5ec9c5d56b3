// cars.cpp - builds the eleven cars of car_table.cpp from their descriptions.
#include "cars.h"

#include <cmath>

namespace assets {
namespace {

using gen::Hex;

// The returned paint holds its own copy of the livery, so it can outlive the reference passed in.
// Both bands paint in the same accent colour, so where they overlap their order does not matter.
Paint LiveryPaint(const Livery& l) {
    auto inBand = [](Band band, double a, double b, V3 c, V3 n) {
        switch (band) {
            case Band::None: return false;
            // `a` is a half width: car 1's 0.07 gives a stripe 0.14 wide. The test on the normal
            // keeps it to faces that look upwards, off the belly and the steep ends.
            case Band::CentreStripe: return std::fabs(c.x) < a && n.y > 0.2;
            case Band::SideStripe: return c.y > a && c.y < b && std::fabs(n.x) > 0.4;
            case Band::LowerHalf: return c.y < a;
            case Band::Nose: return c.z > a;
            case Band::Tail: return c.z < a;
        }
        return false;
    };
    return [l, inBand](V3 c, V3 n) {
        if (inBand(l.band, l.a, l.b, c, n) || inBand(l.band2, l.a2, l.b2, c, n)) return l.accent;
        return l.body;
    };
}

Rgb RoleColour(const Livery& l, Role r) {
    switch (r) {
        case Role::Body: return l.body;
        case Role::Accent: return l.accent;
        case Role::Trim: return l.trim;
        case Role::Glass: return l.glass;
        case Role::Glow: return l.glow;
        case Role::Lamp: return Hex(0xFFF6D0);
        case Role::Metal: return Hex(0xB8BEC8);
    }
    return l.body;
}

// A flat disc facing -z (a thruster's flame seen from behind).
void Disc(Canvas& cv, V3 centre, double radius, Rgb colour) {
    const int around = 12;
    for (int k = 0; k < around; ++k) {
        const double t0 = 2 * gen::kPi * k / around, t1 = 2 * gen::kPi * (k + 1) / around;
        Tri(cv, centre, centre + V3{radius * std::cos(t0), radius * std::sin(t0), 0},
            centre + V3{radius * std::cos(t1), radius * std::sin(t1), 0}, centre + V3{0, 0, 1}, Solid(colour));
    }
}

V3 MirrorX(V3 v) { return {-v.x, v.y, v.z}; }

void BuildPart(Canvas& cv, const CarDesign& car, const Part& p, bool mirror) {
    const Livery& l = car.livery;
    const Rgb colour = p.hex ? Hex(p.hex) : RoleColour(l, p.role);
    // Only a Body part without its own colour wears the bands; anything else handled by `paint` is
    // one flat colour.
    const Paint paint = p.role == Role::Body && !p.hex ? LiveryPaint(l) : Solid(colour);
    const bool glow = p.role == Role::Glow || p.role == Role::Lamp;
    cv.glow = glow;
    const V3 at = mirror ? MirrorX(p.at) : p.at;
    switch (p.kind) {
        case Kind::Pod:
            Pod(cv, at, p.size.x, p.size.y, 12, paint, p.size.z > 0 ? p.size.z : 2.0);
            break;
        case Kind::Thruster: {
            const double r = p.size.x, len = p.size.y;
            Cylinder(cv, at, at + V3{0, 0, len}, r, 12, Solid(l.trim));
            // A metal lip, then the flame: bright core in a coloured ring.
            Cylinder(cv, at + V3{0, 0, -0.005}, at + V3{0, 0, 0.03}, r * 1.08, 12, Solid(Hex(0x8A9098)));
            cv.glow = true;
            Disc(cv, at + V3{0, 0, -0.01}, r * 0.85, l.glow);
            // Lip, flame and core start 0.005, 0.01 and 0.015 behind the mouth, so from the rear
            // each lies in front of the one before and none share a plane. For a radius of 0.12
            // the flame is 0.102 and the core 0.054.
            Disc(cv, at + V3{0, 0, -0.015}, r * 0.45, Mix(l.glow, Hex(0xFFFFFF), 0.65));
            break;
        }
        case Kind::Wheel: {
            const double r = p.size.x, w = p.size.y;
            Cylinder(cv, at - V3{w / 2, 0, 0}, at + V3{w / 2, 0, 0}, r, 14, Solid(Hex(0x1C1D20)));
            // The cap belongs on the outer face, so its side follows the sign of x after
            // mirroring. With a width of 0.16 it runs from 0.064 to 0.095 out from the hub, 0.015
            // beyond the tyre.
            const double side = at.x >= 0 ? 1.0 : -1.0;
            Cylinder(cv, at + V3{side * w * 0.4, 0, 0}, at + V3{side * (w / 2 + 0.015), 0, 0}, r * 0.55, 10,
                     Solid(RoleColour(l, Role::Metal)));
            break;
        }
        case Kind::Fin: {
            std::vector<std::pair<double, double>> zy = p.outline;
            FinPlate(cv, at.x, zy, p.size.x, paint);
            break;
        }
        case Kind::Wing: {
            std::vector<std::pair<double, double>> xz = p.outline;
            if (mirror)
                for (auto& q : xz) q.first = -q.first;
            WingPlate(cv, at.y, xz, p.size.x, paint);
            break;
        }
        case Kind::Box: {
            V3 lo = at, hi = at + p.size;
            // Negating x swaps the low and high sides, so both are worked out afresh to keep lo
            // below hi: a box from 0.5 to 0.58 becomes -0.58 to -0.5.
            if (mirror) lo.x = -(p.at.x + p.size.x), hi.x = -p.at.x;
            Box(cv, lo, hi, paint);
            break;
        }
        case Kind::Lamp: {
            Box(cv, at - p.size, at + p.size, Solid(colour));
            break;
        }
        case Kind::Shell: {
            const V3 c = at;
            const Rgb a = colour, b = Mix(colour, Hex(0xFFF0D8), 0.35), rim = Mix(colour, Hex(0x000000), 0.35);
            // Growth rings: bands by distance from the coil's centre.
            Paint rings = [c, a, b, rim](V3 m, V3) {
                // Distance is measured in the side view only, so a ring keeps its colour across
                // the shell's width. At 0.03 the band is 0 and light, at 0.08 it is 1 and plain,
                // at 0.12 it is 2 and dark, then the three repeat.
                const double d = std::hypot(m.y - c.y, m.z - c.z);
                const int band = int(d / 0.055);
                return band % 3 == 0 ? b : band % 3 == 1 ? a : rim;
            };
            CoiledShell(cv, c, p.size.x, p.size.y, p.size.z, p.extra, rings);
            break;
        }
        case Kind::Stalk: {
            const V3 to = mirror ? MirrorX(p.to) : p.to;
            Cylinder(cv, at, to, p.size.x, 6, Solid(colour));
            Pod(cv, to, p.size.x * 5, p.size.x * 2.5, 8, Solid(l.glow));
            break;
        }
        case Kind::Hull: {
            std::vector<Station> st = p.stations;
            if (mirror)
                for (Station& s : st) s.x = -s.x;
            Loft(cv, st, 14, paint);
            break;
        }
    }
    // The canvas is shared by all parts, so the flag must be cleared here or the next user would
    // inherit the glow of a lamp or flame.
    cv.glow = false;
}

}  // namespace

// Lofts the hull, then the canopy if there is one, then each part, with a second pass at -x for
// mirrored ones. Everything goes into one mesh through one canvas, so the sun has to be set before
// the first loft.
gen::MeshBuilder BuildCar(const CarDesign& car) {
    gen::MeshBuilder mesh(std::string("Car_") + car.file);
    Canvas cv{mesh, gen::Sun{}};
    // A sun high behind the left shoulder: the chase view sees the lit side.
    cv.sun.toSun = gen::Normalize(V3{-0.5, 0.85, -0.45});
    cv.sun.ambient = 0.46;
    cv.sun.direct = 0.62;
    Loft(cv, car.hull, 18, LiveryPaint(car.livery));
    // Glass with a sky reflection on the faces that look up and forward.
    const Rgb glass = car.livery.glass, sheen = Mix(car.livery.glass, Hex(0xCFE4FF), 0.45);
    const Paint canopy = [glass, sheen](V3, V3 n) { return n.y > 0.55 && n.z > 0.15 ? sheen : glass; };
    if (!car.canopy.empty()) Loft(cv, car.canopy, 14, canopy);
    for (const Part& p : car.parts) {
        BuildPart(cv, car, p, false);
        if (p.mirrored) BuildPart(cv, car, p, true);
    }
    return mesh;
}

bool WriteCars(const std::string& dir) {
    bool ok = true;
    for (const CarDesign& car : CarDesigns()) {
        const gen::MeshBuilder mesh = BuildCar(car);
        // With &= the write still happens after an earlier one has failed, so one bad file does
        // not stop the remaining cars, yet the result stays false.
        ok &= gen::WriteXFile(dir + "/" + car.file, {&mesh});
    }
    return ok;
}

}  // namespace assets
