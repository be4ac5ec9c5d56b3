// shading.cpp - sun-baked face colours.
#include "shading.h"

#include <algorithm>

namespace gen {

namespace {
const Sun kDefaultSun{};
// Holds an address, not a copy, so a Sun handed to a SunScope must outlive it, and nested scopes
// must end in reverse order.
const Sun* gCurrentSun = &kDefaultSun;
}  // namespace

const Sun& CurrentSun() { return *gCurrentSun; }
SunScope::SunScope(const Sun& sun) : previous_(gCurrentSun) { gCurrentSun = &sun; }
SunScope::~SunScope() { gCurrentSun = previous_; }

// The sky term uses normal.y as given, so the normal must have unit length. A white level face
// under the default sun gets 0.52 + 0.08 + 0.55 x 0.8 = 1.04 in red, clipped to 1 at the end.
Rgb ShadeFace(Rgb base, V3 normal, const Sun& sun) {
    double lambert = std::max(0.0, Dot(Normalize(normal), sun.toSun));
    double up = std::max(0.0, normal.y);
    double light = sun.ambient + sun.sky * up;
    Rgb lit = base * light + (base * sun.tint) * (sun.direct * lambert);
    lit = lit * sun.grade;  // exact for the default grade of 1
    return {std::min(1.0, lit.r), std::min(1.0, lit.g), std::min(1.0, lit.b)};
}

Material LitMaterial(Rgb baked, const std::string& texture) {
    Material m;
    m.color = baked;
    m.emissive = baked * 0.6;  // 0.4 ambient x colour + 0.6 x colour = the baked colour
    m.texture = texture;
    return m;
}

void AddShadedTriangle(MeshBuilder& mb, const Corner& a, const Corner& b, const Corner& c, Rgb base,
                       const std::string& texture, const Sun& sun) {
    V3 n = Cross(b.p - a.p, c.p - a.p);
    // The cross product's length is twice the area; a collapsed triangle leaves here before it can
    // add a material.
    if (Length(n) < 1e-12) return;
    mb.AddTriangle(a, b, c, mb.AddMaterial(LitMaterial(ShadeFace(base, Normalize(n), sun), texture)));
}

void AddShadedQuad(MeshBuilder& mb, const Corner& a, const Corner& b, const Corner& c,
                   const Corner& d, Rgb base, const std::string& texture, const Sun& sun) {
    AddShadedTriangle(mb, a, b, c, base, texture, sun);
    AddShadedTriangle(mb, a, c, d, base, texture, sun);
}

}  // namespace gen
