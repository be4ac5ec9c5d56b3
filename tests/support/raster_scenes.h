// raster_scenes.h - small scenes for the rasterizer's tests and benchmark: mesh
// building (quads wound clockwise as seen from the front), matrices, textures,
// and a one-call render into a fresh surface. Optionally writes PNGs to
// $KORRIN_RASTER_PNG_DIR so the pictures can be looked at.
#pragma once
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render3d/mesh_data.h"
#include "platform/render3d/rasterizer.h"
#include "platform/surface.h"

namespace rastertest {

using plat::r3d::Face;
using plat::r3d::Light;
using plat::r3d::LightType;
using plat::r3d::Mat4;
using plat::r3d::Material;
using plat::r3d::Mesh;
using plat::r3d::RenderView;
using plat::r3d::Texture;

inline Mat4 Translate(float x, float y, float z) {
    Mat4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Left-handed rotations about the axes, degrees (row vectors).
inline Mat4 RotateY(float deg) {
    const float a = deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Mat4 m;
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

inline Mat4 RotateX(float deg) {
    const float a = deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Mat4 m;
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3 Unit(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

inline uint16_t AddMaterial(Mesh& m, uint32_t argb, std::shared_ptr<Texture> tex = nullptr) {
    Material mat;
    mat.faceArgb = argb;
    mat.texture = std::move(tex);
    m.materials.push_back(mat);
    return static_cast<uint16_t>(m.materials.size() - 1);
}

// Triangle a, b, c, clockwise as seen from its front; face normal from the winding.
inline void AddTri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, uint16_t mat, const float* uv = nullptr) {
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    const Vec3 n = Unit(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
    for (const Vec3& p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
    for (int i = 0; i < 6; ++i) m.uvs.push_back(uv ? uv[i] : 0.0f);
    Face f;
    f.v[0] = base;
    f.v[1] = base + 1;
    f.v[2] = base + 2;
    f.material = mat;
    f.normal = n;
    m.faces.push_back(f);
}

// Quad a, b, c, d clockwise from its front, with uvs (0,0) (1,0) (1,1) (0,1)
// scaled by repeat.
inline void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint16_t mat, float repeat = 1.0f) {
    const float r = repeat;
    const float uv1[6] = {0, 0, r, 0, r, r};
    const float uv2[6] = {0, 0, r, r, 0, r};
    AddTri(m, a, b, c, mat, uv1);
    AddTri(m, a, c, d, mat, uv2);
}

// A quad facing the camera (normal -z) centred at (x, y, z), half-size h.
inline void AddFacingQuad(Mesh& m, float x, float y, float z, float h, uint16_t mat) {
    AddQuad(m, {x - h, y + h, z}, {x + h, y + h, z}, {x + h, y - h, z}, {x - h, y - h, z}, mat);
}

// A cube of half-size h at the origin with one material per side
// (order: -z front, +x right, +z back, -x left, +y top, -y bottom).
inline void AddCube(Mesh& m, float h, const uint16_t mats[6]) {
    const Vec3 p[8] = {{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h},
                       {-h, h, h},  {h, h, h},  {h, -h, h},  {-h, -h, h}};
    AddQuad(m, p[0], p[1], p[2], p[3], mats[0]);  // front (-z)
    AddQuad(m, p[1], p[5], p[6], p[2], mats[1]);  // right (+x)
    AddQuad(m, p[5], p[4], p[7], p[6], mats[2]);  // back (+z)
    AddQuad(m, p[4], p[0], p[3], p[7], mats[3]);  // left (-x)
    AddQuad(m, p[4], p[5], p[1], p[0], mats[4]);  // top (+y)
    AddQuad(m, p[3], p[2], p[6], p[7], mats[5]);  // bottom (-y)
}

inline std::shared_ptr<Texture> MakeTexture(int w, int h, const std::function<uint32_t(int, int)>& texel) {
    auto t = std::make_shared<Texture>();
    t->name = "test.bmp";
    t->width = w;
    t->height = h;
    t->argb.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->argb[static_cast<size_t>(y) * w + x] = texel(x, y);
    return t;
}

inline Light Ambient(float v) {
    Light l;
    l.type = LightType::Ambient;
    l.r = l.g = l.b = v;
    return l;
}

struct Item {
    const Mesh* mesh;
    Mat4 world;
};

inline RenderView View(int w, int h, uint32_t background = 0xFF000000u) {
    RenderView v;
    v.width = w;
    v.height = h;
    v.backgroundArgb = background;
    return v;
}

inline void Render(plat::r3d::Rasterizer& r, plat::Surface& s, const RenderView& view,
                   const std::vector<Item>& items, const std::vector<Light>& lights = {Ambient(1.0f)}) {
    r.Begin(s, view, lights);
    for (const Item& it : items) r.Draw(*it.mesh, it.world);
    r.End();
}

inline plat::Surface RenderNew(const RenderView& view, const std::vector<Item>& items,
                               const std::vector<Light>& lights = {Ambient(1.0f)}) {
    plat::Surface s(view.width, view.height, plat::PixelFormat::Xrgb8888);
    plat::r3d::Rasterizer r;
    Render(r, s, view, items, lights);
    return s;
}

inline uint32_t Px(const plat::Surface& s, int x, int y) { return s.GetPixel(x, y) & 0xFFFFFFu; }

inline void MaybeWritePng(const plat::Surface& s, const std::string& name) {
    const char* dir = std::getenv("KORRIN_RASTER_PNG_DIR");
    if (dir == nullptr || *dir == 0) return;
    plat::WritePng((std::string(dir) + "/" + name + ".png").c_str(), s);
}

}  // namespace rastertest
