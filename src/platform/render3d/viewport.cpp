// viewport.cpp - rendering a frame hierarchy through a camera frame: the view
// matrix, the lights gathered from their frames, one Draw per mesh visual and
// the shadows projected onto their planes.
#include <cmath>

#include "platform/render3d/math3d.h"
#include "platform/render3d/rasterizer.h"
#include "platform/render3d/retained.h"

namespace plat {

using namespace r3d;

// Without a camera the view matrix stays as RenderView initialises it, and only the settings are
// copied over.
RenderView MakeRenderView(const Frame* camera, const ViewportSettings& s) {
    RenderView v;
    if (camera != nullptr) {
        // The camera's axes without their scale: the view only turns and moves.
        Mat4 w = camera->World();
        Mat4 rigid;
        SetRow(rigid, 0, Normalize(Row(w, 0)));
        SetRow(rigid, 1, Normalize(Row(w, 1)));
        SetRow(rigid, 2, Normalize(Row(w, 2)));
        SetRow(rigid, 3, Row(w, 3));
        // The rigid matrix maps camera to scene coordinates; its inverse takes scene points into
        // the camera's axes.
        v.view = InverseAffine(rigid);
    }
    v.width = s.width;
    v.height = s.height;
    v.front = s.front;
    v.back = s.back;
    v.field = s.field;
    v.backgroundArgb = s.backgroundArgb;
    v.fogOn = s.fogOn;
    v.fogArgb = s.fogArgb;
    v.fogStart = s.fogStart;
    v.fogEnd = s.fogEnd;
    v.filter = s.filter;
    return v;
}

namespace {

// The alpha byte is ignored: 0xFFFF8000 gives r = 1, g = 128/255 (about 0.502), b = 0.
void SetColour(Light& l, uint32_t argb) {
    l.r = ((argb >> 16) & 0xFF) / 255.0f;
    l.g = ((argb >> 8) & 0xFF) / 255.0f;
    l.b = (argb & 0xFF) / 255.0f;
}

// Depth first, handing each frame's world matrix down so that no parent chain is walked again. The
// local matrix stands on the left of Mul because it applies first, then the parent's.
void GatherLights(const Frame* f, const Mat4& parentWorld, std::vector<Light>& out) {
    Mat4 world = Mul(f->Local(), parentWorld);
    for (const auto& lo : f->Lights()) {
        Light l;
        l.type = lo->type;
        SetColour(l, lo->argb);
        l.position = Row(world, 3);
        Vec3 d = Normalize(Row(world, 2));
        // A z axis that comes out as zero gives no direction, so the light keeps the one Light
        // starts with.
        if (d.x != 0 || d.y != 0 || d.z != 0) l.direction = d;
        l.constantAttenuation = lo->constantAttenuation;
        l.linearAttenuation = lo->linearAttenuation;
        l.quadraticAttenuation = lo->quadraticAttenuation;
        l.umbra = lo->umbra;
        l.penumbra = lo->penumbra;
        out.push_back(l);
    }
    for (const Frame* c : f->Children()) GatherLights(c, world, out);
}

// Finds where a light sits (scene coordinates) by searching the frames for it.
bool FindLight(const Frame* f, const Mat4& parentWorld, const LightObject* light, Mat4* where) {
    // The same product as in GatherLights, so a shadow is cast from the very place the light
    // shines from. Lights are matched by address; when several frames share one, the first in
    // depth-first order wins.
    Mat4 world = Mul(f->Local(), parentWorld);
    for (const auto& lo : f->Lights())
        if (lo.get() == light) {
            *where = world;
            return true;
        }
    for (const Frame* c : f->Children())
        if (FindLight(c, world, light, where)) return true;
    return false;
}

// The mesh flattened onto the plane along the light's rays, in scene coordinates.
bool BuildShadow(const Visual& v, const Mat4& world, const Frame* root, Mesh* out) {
    Mat4 lightWorld;
    if (!v.light || !FindLight(root, Mat4{}, v.light.get(), &lightWorld)) return false;
    // An ambient light casts along its frame's z axis, as a directional one does; other types cast
    // from their position.
    const bool parallel = v.light->type == LightType::Directional || v.light->type == LightType::Ambient;
    const Vec3 lpos = Row(lightWorld, 3);
    const Vec3 ldir = Normalize(Row(lightWorld, 2));
    const Vec3 n = Normalize(v.planeNormal);
    const float d = Dot(n, v.planePoint);
    const Mesh& m = v.mesh->mesh;
    out->positions.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 p = TransformPoint(m.positions[i], world);
        Vec3 ray = parallel ? ldir : Sub(p, lpos);
        float denom = Dot(n, ray);
        // A ray parallel to the plane never meets it. One such vertex drops the whole shadow and
        // leaves out half filled, so the caller must discard it on false.
        if (denom == 0.0f) return false;
        // Plane y = 0, light at (0, 10, 0), vertex (2, 5, 0): ray (2, -5, 0), denom -5, t = 1, so
        // the shadow point is (4, 0, 0).
        float t = (d - Dot(n, p)) / denom;
        out->positions[i] = Add(p, Scale(ray, t));
    }
    out->normals.assign(m.positions.size(), n);
    out->faces = m.faces;
    for (Face& f : out->faces) {
        // The copied faces still carry the source mesh's material indices, but out has a single
        // material, at index 0.
        f.material = 0;
        f.normal = n;
    }
    Material shade;
    shade.faceArgb = 0x80000000u;  // half-dark, blended over the ground
    out->materials = {shade};
    out->quality = kFillSolid;  // unlit flat
    // Starting from the first point, not the origin, keeps the box tight around a shadow far from
    // the origin.
    Vec3 lo = out->positions.empty() ? Vec3{} : out->positions[0], hi = lo;
    for (const Vec3& p : out->positions) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::copy(box, box + 6, out->box);
    return true;
}

void DrawRecursive(Rasterizer& r, const Frame* f, const Mat4& parentWorld, const Frame* root,
                   std::vector<std::unique_ptr<Mesh>>& shadows) {
    Mat4 world = Mul(f->Local(), parentWorld);
    for (const Visual& v : f->Visuals()) {
        // Hiding a frame skips its meshes and shadows alike, but the recursion below still reaches
        // its children.
        if (!v.mesh || !f->VisualsDrawn()) continue;
        if (!v.shadow) {
            r.Draw(v.mesh->mesh, world, &v.mesh->tree);
            continue;
        }
        auto s = std::make_unique<Mesh>();
        if (BuildShadow(v, world, root, s.get())) {
            // The positions are already in scene coordinates, hence the identity. No boxes are
            // passed: the visual's tree was built from the unflattened mesh.
            r.Draw(*s, Mat4{});
            shadows.push_back(std::move(s));  // blended faces are drawn at End
        }
    }
    for (const Frame* c : f->Children()) DrawRecursive(r, c, world, root, shadows);
}

}  // namespace

void RenderFrames(Rasterizer& rasterizer, Surface& target, const Frame* root, const Frame* camera,
                  const ViewportSettings& s) {
    RenderView view = MakeRenderView(camera, s);
    std::vector<Light> lights;
    if (root != nullptr) GatherLights(root, Mat4{}, lights);
    rasterizer.Begin(target, view, lights);
    // Must outlive End, which may still read these meshes; holding them by pointer keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<Mesh>> shadows;
    if (root != nullptr) DrawRecursive(rasterizer, root, Mat4{}, root, shadows);
    rasterizer.End();
}

}  // namespace plat
