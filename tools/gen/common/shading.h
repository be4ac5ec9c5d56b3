// shading.h - light baked into face colours. The game draws its course meshes
// unlit and everything else under an ambient light of 0x666666 only, so shape
// comes from per-face colours lit by a virtual sun at generation time, and
// brightness from the emissive colour (see LitMaterial).
#pragma once
#include "geom.h"
#include "xwriter.h"

namespace gen {

struct Sun {
    V3 toSun = Normalize(V3{-0.45, 0.8, -0.4});  // direction toward the sun
    double ambient = 0.52;                        // light every face gets
    double direct = 0.55;                         // extra light on a face facing the sun
    double sky = 0.08;                            // extra light on faces looking up
    Rgb tint{1.0, 0.98, 0.93};                    // warm sunlight
    Rgb grade{1.0, 1.0, 1.0};                     // colour of all the light: the time of day
};

// The sun that faces are baked under where a caller names none: the default
// one, or while a SunScope lives, the one it set (a course's time of day).
const Sun& CurrentSun();
class SunScope {
public:
    explicit SunScope(const Sun& sun);
    ~SunScope();
    SunScope(const SunScope&) = delete;
    SunScope& operator=(const SunScope&) = delete;

private:
    const Sun* previous_;
};

// Colour of a face of the given base colour and unit normal under the sun.
Rgb ShadeFace(Rgb base, V3 normal, const Sun& sun = CurrentSun());

// Material for a baked colour that looks the same drawn unlit (face colour as
// is) and drawn lit under the game's ambient 0x666666 (0.4 x face + emissive).
Material LitMaterial(Rgb baked, const std::string& texture = "");

// Face normal of a triangle given in MeshBuilder winding.
inline V3 FaceNormal(V3 a, V3 b, V3 c) { return Normalize(Cross(b - a, c - a)); }

// Adds a triangle / quad whose colour is the base colour baked by the sun.
void AddShadedTriangle(MeshBuilder& mb, const Corner& a, const Corner& b, const Corner& c, Rgb base,
                       const std::string& texture = "", const Sun& sun = CurrentSun());
void AddShadedQuad(MeshBuilder& mb, const Corner& a, const Corner& b, const Corner& c,
                   const Corner& d, Rgb base, const std::string& texture = "",
                   const Sun& sun = CurrentSun());

}  // namespace gen
