// model_kit.h - solid parts the car, title and garage models are assembled
// from: lofted hulls, pods, cylinders, extruded plates, boxes and a coiled
// shell, each face coloured by a paint function and baked by a virtual sun.
// Faces are oriented away from each part's own axis, so callers never think
// about winding.
#pragma once
#include <functional>
#include <vector>

#include "geom.h"
#include "shading.h"
#include "xwriter.h"

namespace assets {

using gen::Rgb;
using gen::V3;

// Colour of a face from its centre and outward normal (model coordinates).
using Paint = std::function<Rgb(V3 centre, V3 normal)>;
inline Paint Solid(Rgb c) {
    return [c](V3, V3) { return c; };
}

// Where faces are written: a mesh, the sun that bakes them, and an optional
// turn of the normals into the axes the model is seen in (the title lies flat
// in its file but stands upright on screen).
struct Canvas {
    gen::MeshBuilder& mesh;
    gen::Sun sun;
    std::function<V3(V3)> toView = [](V3 n) { return n; };
    bool glow = false;  // faces ignore the sun: lamps, thruster flames
};

// Adds a triangle whose front faces away from `inside`.
void Tri(Canvas& cv, V3 a, V3 b, V3 c, V3 inside, const Paint& paint);
// As Tri, with texture coordinates and a texture.
void TexTri(Canvas& cv, gen::Corner a, gen::Corner b, gen::Corner c, V3 inside, Rgb colour,
            const std::string& texture);

// A cross-section of a loft: centre (x, y) at depth z, half width and half
// height, and a superellipse exponent (2 round, 4 and more boxy).
struct Station {
    double z, x, y, halfWidth, halfHeight, exponent = 2.5;
};
// Skins the stations (z increasing) with `around` faces per ring; closes both ends.
void Loft(Canvas& cv, const std::vector<Station>& stations, int around, const Paint& paint);

// A pod along z: round sections whose radius follows a nose-to-tail profile.
void Pod(Canvas& cv, V3 centre, double length, double radius, int around, const Paint& paint,
         double exponent = 2.0);

// A closed cylinder from `a` to `b`.
void Cylinder(Canvas& cv, V3 a, V3 b, double radius, int around, const Paint& paint);

// A convex polygon in the y-z plane (points as (z, y)) at x, extruded by
// `thickness` across x: fins and struts.
void FinPlate(Canvas& cv, double x, const std::vector<std::pair<double, double>>& zy, double thickness,
              const Paint& paint);
// A convex polygon in the x-z plane (points as (x, z)) at height y, extruded by
// `thickness` along y: wings and spoilers.
void WingPlate(Canvas& cv, double y, const std::vector<std::pair<double, double>>& xz, double thickness,
               const Paint& paint);

// An axis-aligned box.
void Box(Canvas& cv, V3 lo, V3 hi, const Paint& paint);

// A snail shell: a tube coiled in the y-z plane around `centre` (axis along
// x), `turns` turns shrinking toward the middle.
void CoiledShell(Canvas& cv, V3 centre, double outerRadius, double tubeRadius, double turns, double width,
                 const Paint& paint);

}  // namespace assets
