// cars.h - the eleven cars as descriptions: a colour scheme, a lofted hull and
// canopy, and a list of parts (pods, thrusters, wheels, fins, wings, shells).
// Every car is about 2 file units long, faces +z, and has its origin on the
// road under its middle, the body hovering just above it.
#pragma once
#include <string>
#include <vector>

#include "model_kit.h"

namespace assets {

enum class Role { Body, Accent, Trim, Glass, Glow, Lamp, Metal };

// Hull paint: the body colour with accent bands. A band applies where its
// test holds on the face centre.
enum class Band { None, CentreStripe, SideStripe, LowerHalf, Nose, Tail };
struct Livery {
    Rgb body, accent, trim, glass, glow;
    Band band = Band::None;
    double a = 0, b = 0;  // the band's limits (half width, heights or depth)
    Band band2 = Band::None;
    double a2 = 0, b2 = 0;
};

enum class Kind { Pod, Thruster, Wheel, Fin, Wing, Box, Shell, Stalk, Lamp, Hull };

// One part. What the numbers mean depends on the kind:
//   Pod      at, size = (length, radius, exponent)
//   Thruster at = centre of its nozzle's mouth (facing -z), size = (radius, length)
//   Wheel    at = hub, size = (radius, width)
//   Fin      outline (z, y) at x = at.x, size.x = thickness
//   Wing     outline (x, z) at y = at.y, size.x = thickness
//   Box      at = low corner, size = extent
//   Shell    at = centre, size = (outer radius, tube radius, turns), extra = width
//   Stalk    from `at` to `to`, size.x = radius; a ball at the top
//   Lamp     at = centre, size = half extents (a small glowing box)
//   Hull     stations: an extra lofted body (side hulls)
struct Part {
    Kind kind;
    Role role;
    bool mirrored;  // also built at -x
    V3 at{}, size{}, to{};
    std::vector<std::pair<double, double>> outline{};
    double extra = 0;
    std::vector<Station> stations{};
    unsigned hex = 0;  // a colour of its own (0xRRGGBB) instead of the role's
};

struct CarDesign {
    const char* file;
    const char* look;  // one line for docs and readers
    Livery livery;
    std::vector<Station> hull;
    std::vector<Station> canopy;
    std::vector<Part> parts;
};

const std::vector<CarDesign>& CarDesigns();
gen::MeshBuilder BuildCar(const CarDesign& car);
bool WriteCars(const std::string& dir);

}  // namespace assets
