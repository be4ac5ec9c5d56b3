// mesh_data.h - the geometry the retained-mode layer hands to the software
// rasterizer: matrices, textures, materials, built meshes, lights and the view.
// Left-handed axes (+x right, +y up, +z forward), row vectors: p' = p * M, so a
// translation sits in m[3][0..2] and "A then B" is A * B.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::r3d {

struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A vector in double, as the pick tree tests its triangles (math3d.h).
struct Vec3d {
    double x = 0, y = 0, z = 0;
};

struct KeyMask;

// A texture in 0xAARRGGBB. Decal transparency: texels equal to transparentArgb
// (compared on RGB) are not drawn when transparencyOn.
struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    bool transparencyOn = false;
    uint32_t transparentArgb = 0xFF000000u;
    // Whoever changes the texels (argb) once the texture has been drawn adds
    // one, so what the rasterizer keeps of them (keyMask) is made again; a new
    // key or size it notices itself.
    uint32_t revision = 0;
    // Where the keyed texels are (key_mask.h), kept by the rasterizer.
    mutable std::shared_ptr<const KeyMask> keyMask;
};

// Quality bits as the game passes them: shade (0 flat, 1 Gouraud), lighting
// (8 = on), fill (0x40 wireframe, 0x80 solid).
constexpr int kShadeMask = 0x07, kShadeGouraud = 1;
constexpr int kLightOn = 0x08;
constexpr int kFillWireframe = 0x40, kFillSolid = 0x80;

struct Material {
    uint32_t faceArgb = 0xFFFFFFFFu;  // alpha < 255 means a blended, sorted face
    float power = 0.0f;
    float specular[3] = {0, 0, 0};   // 0..1
    float emissive[3] = {0, 0, 0};   // 0..1
    std::shared_ptr<Texture> texture;  // null: untextured
};

struct Face {
    uint32_t v[3] = {0, 0, 0};  // indices into positions / normals / uvs
    uint16_t material = 0;      // index into materials
    Vec3 normal;                // unit face normal (mesh coordinates)
};

// A built mesh: triangles with per-face materials, per-vertex normals and
// texture coordinates (uvs empty when the mesh has none).
struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<float> uvs;  // u, v per vertex
    std::vector<Face> faces;
    std::vector<Material> materials;
    int quality = 0x88;
    bool perspective = false;
    float box[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
};

// One AnimationKey of a .x file: type 0 rotation (w, x, y, z), 1 scale,
// 2 position, 3 or 4 matrix; valuesPerKey values per time.
struct AnimationKeys {
    uint32_t type = 0;
    uint32_t valuesPerKey = 0;
    std::vector<uint32_t> times;
    std::vector<float> values;
};

enum class LightType : uint8_t { Ambient = 0, Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

struct Light {
    LightType type = LightType::Ambient;
    float r = 1, g = 1, b = 1;   // 0..1
    Vec3 position;               // scene coordinates
    Vec3 direction{0, 0, 1};     // scene coordinates, unit
    float constantAttenuation = 1.0f, linearAttenuation = 0.0f, quadraticAttenuation = 0.0f;
    float umbra = 0.0f, penumbra = 0.0f;  // radians, spot lights
};

enum class TextureFilter : uint8_t { Nearest, Linear };

struct RenderView {
    Mat4 view;                 // scene -> camera space (inverse of the camera frame)
    int width = 640, height = 480;
    float front = 1.0f, back = 1000.0f, field = 0.5f;  // field: half width of the view at the front plane
    uint32_t backgroundArgb = 0xFF000000u;
    bool fogOn = false;
    uint32_t fogArgb = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    TextureFilter filter = TextureFilter::Nearest;
};

}  // namespace plat::r3d
