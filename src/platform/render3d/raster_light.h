// raster_light.h - lighting of the software rasterizer: the frame's lights moved
// to camera space, and the colour of a surface point from ambient, directional,
// point, spot and parallel-point lights (diffuse and specular) plus emissive.
#pragma once
#include <vector>

#include "platform/render3d/mesh_data.h"

namespace plat::r3d::raster {

// A material's response to light, 0..1 per channel.
struct SurfaceLight {
    float base[3] = {0, 0, 0};     // emissive + ambient x diffuse
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float power = 0.0f;
    bool hasSpecular = false;
};

class SceneLights {
public:
    // lights in scene coordinates; view takes them to camera space.
    void Set(const std::vector<Light>& lights, const Mat4& view);
    SurfaceLight ForMaterial(const Material& m, const float diffuse[3]) const;
    // True when any light other than ambient shines: only then does the
    // colour depend on position and normal.
    bool HasDirectional() const { return !lights_.empty(); }
    // Parallel-point lights shine from their position towards the mesh's origin.
    void BeginMesh(const Vec3& originInCamera);
    // Colour 0..1 of a point p with normal n (camera space, any length).
    void Shade(const SurfaceLight& s, const Vec3& p, const Vec3& n, float out[3]) const;

private:
    struct CamLight {
        LightType type;
        float rgb[3];
        Vec3 position, direction;  // camera space; direction unit, the way the light travels
        float c, l, q;             // attenuation
        float cosInner, cosOuter;  // spot cone
        Vec3 toLight;              // parallel point: unit direction to the light for this mesh
    };
    float ambient_[3] = {0, 0, 0};
    std::vector<CamLight> lights_;
};

}  // namespace plat::r3d::raster
