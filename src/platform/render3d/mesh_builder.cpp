// mesh_builder.cpp - .x files (read by xfile.cpp) into built meshes and frame
// hierarchies. Polygons are fanned into triangles in the file's winding; the
// faces of a mesh are taken material by material, and corners equal in position,
// normal and texture coordinate are merged within each material's faces.
#include "platform/render3d/mesh_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/files.h"
#include "platform/render3d/math3d.h"
#include "platform/render3d/xfile.h"

namespace plat::r3d {
namespace {

// Larger files than this are no mesh of ours.
constexpr size_t kMaxXFileBytes = 256u << 20;

uint32_t ToByte(float v) {
    // Written as a negation so that NaN gives 0. Values are rounded, not cut: 0.5 gives 127.5 and
    // so 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The materials of one load, converted once each, textures asked for once per name.
class MaterialConverter {
public:
    // Only references are kept, so the file and the loader must outlive the converter.
    MaterialConverter(const xfile::File& file, const TextureLoader& textures) : file_(file), textures_(textures) {}

    // index -1: a mesh without materials, which is white.
    Material Convert(int index) {
        auto it = cache_.find(index);
        if (it != cache_.end()) return it->second;
        Material out;
        if (index >= 0) {
            const xfile::Material& m = file_.materials[static_cast<size_t>(index)];
            // diffuse[3] goes to the top byte, then elements 0, 1 and 2 downwards.
            out.faceArgb = (ToByte(m.diffuse[3]) << 24) | (ToByte(m.diffuse[0]) << 16) | (ToByte(m.diffuse[1]) << 8) |
                           ToByte(m.diffuse[2]);
            // A non-finite power is ignored and the default of Material stays.
            if (std::isfinite(m.power)) out.power = m.power;
            for (int i = 0; i < 3; ++i) out.specular[i] = Clamp01(m.specular[i]), out.emissive[i] = Clamp01(m.emissive[i]);
            if (!m.texture.empty()) {
                auto t = texCache_.find(m.texture);
                if (t == texCache_.end()) {
                    // A null result is remembered as well, so a texture that cannot be had is
                    // asked for once and not again for each material.
                    std::shared_ptr<Texture> tex = textures_ ? textures_(m.texture) : nullptr;
                    t = texCache_.emplace(m.texture, tex).first;
                }
                out.texture = t->second;
            }
        }
        cache_.emplace(index, out);
        return out;
    }

private:
    const xfile::File& file_;
    const TextureLoader& textures_;
    std::map<int, Material> cache_;
    std::map<std::string, std::shared_ptr<Texture>> texCache_;
};

// One corner as the file wrote it, for merging identical corners.
struct CornerKey {
    // Position, normal, texture coordinate; parts the mesh lacks stay zero. Comparing bytes keeps
    // equality in step with the hash, which works on the same bits: 0.0 and -0.0 stay apart, and a
    // NaN equals itself.
    float v[8];
    bool operator==(const CornerKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        uint32_t w[8];
        std::memcpy(w, k.v, sizeof w);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t x : w) h = (h ^ x) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// Appends the faces of xm listed in faces[0, count), placed by toMesh.
void AppendFaces(const xfile::Mesh& xm, const std::vector<uint32_t>& firstCorner, const uint32_t* faces,
                 size_t count, uint16_t slot, const Mat4& toMesh, const Mat4& normalMat, Mesh& out) {
    const bool hasNormals = !xm.normals.empty();
    const bool hasUv = !xm.uvs.empty();
    // uvs runs beside positions, two floats a vertex. When the first mesh with coordinates follows
    // others without, those get zeros: 10 earlier vertices take 20 floats.
    if (hasUv && out.uvs.empty() && !out.positions.empty()) out.uvs.assign(out.positions.size() * 2, 0.0f);
    // Once the mesh has coordinates, a later part without them must still write zeros, or the two
    // arrays would fall out of step.
    const bool writeUv = hasUv || !out.uvs.empty();
    // Vertices below base come from earlier calls. seen starts empty each time, so no vertex is
    // shared across calls, and the normals averaged at the end touch this call's vertices alone.
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    std::unordered_map<CornerKey, uint32_t, CornerHash> seen;
    auto corner = [&](size_t at) {
        CornerKey k{};
        const uint32_t v = xm.corners[at];
        const Vec3& p = xm.positions[v];
        // The key takes the values as the file has them; placing by toMesh is done only for a
        // corner not seen before. Normals have an index per corner of their own, while texture
        // coordinates go by the position's index.
        k.v[0] = p.x, k.v[1] = p.y, k.v[2] = p.z;
        if (hasNormals) {
            const Vec3& n = xm.normals[xm.normalCorners[at]];
            k.v[3] = n.x, k.v[4] = n.y, k.v[5] = n.z;
        }
        if (hasUv) k.v[6] = xm.uvs[2 * size_t(v)], k.v[7] = xm.uvs[2 * size_t(v) + 1];
        auto it = seen.find(k);
        if (it != seen.end()) return it->second;
        const uint32_t index = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(TransformPoint({k.v[0], k.v[1], k.v[2]}, toMesh));
        // Without normals in the file a zero holds the place until the sums are written after the
        // loop.
        out.normals.push_back(hasNormals ? Normalize(TransformVector({k.v[3], k.v[4], k.v[5]}, normalMat)) : Vec3{});
        if (writeUv) {
            out.uvs.push_back(k.v[6]);
            out.uvs.push_back(k.v[7]);
        }
        seen.emplace(k, index);
        return index;
    };
    std::vector<Vec3> accum;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t f = faces[i];
        const uint32_t n = xm.faceSizes[f];
        if (n < 3) continue;  // points and lines are not drawn
        ids.clear();
        for (uint32_t k = 0; k < n; ++k) ids.push_back(corner(firstCorner[f] + k));
        // n corners give n - 2 triangles around the first: a pentagon becomes (0, 1, 2), (0, 2, 3)
        // and (0, 3, 4).
        for (uint32_t k = 1; k + 1 < n; ++k) {
            Face face;
            face.v[0] = ids[0];
            face.v[1] = ids[k];
            face.v[2] = ids[k + 1];
            face.material = slot;
            const Vec3& a = out.positions[face.v[0]];
            // Taken from the placed positions, so the face normal already includes the frame's
            // transform. Its length is twice the triangle's area.
            Vec3 cross = Cross(Sub(out.positions[face.v[1]], a), Sub(out.positions[face.v[2]], a));
            face.normal = Normalize(cross);  // clockwise front faces: this points out
            if (!hasNormals) {
                if (accum.size() < out.positions.size() - base) accum.resize(out.positions.size() - base);
                // The cross product goes in unnormalised, so a large triangle weighs more in the
                // vertex normal than a small one.
                for (uint32_t c : face.v) accum[c - base] = Add(accum[c - base], cross);
            }
            out.faces.push_back(face);
        }
    }
    // Each vertex of this call belongs to at least one triangle, since faces under three corners
    // were skipped before their corners were taken; accum therefore covers them all.
    if (!hasNormals)
        for (size_t v = 0; v < accum.size(); ++v) out.normals[base + v] = Normalize(accum[v]);
}

// Appends one mesh of the file, placed by toMesh, material by material.
void AppendMesh(const xfile::Mesh& xm, const Mat4& toMesh, MaterialConverter& mats, Mesh& out,
                std::map<int, uint16_t>& materialSlots) {
    if (xm.corners.empty()) return;
    // Normals go through the inverse transpose, so that a scaled frame keeps them true.
    Mat4 inv = InverseAffine(toMesh);
    // Only the 3x3 part is filled, because TransformVector ignores the translation row.
    Mat4 normalMat;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normalMat.m[i][j] = inv.m[j][i];
    std::vector<uint32_t> firstCorner(xm.faceSizes.size());
    size_t at = 0;
    // Running sum of the face sizes: sizes 3, 4, 3 start at corners 0, 3 and 7.
    for (size_t f = 0; f < xm.faceSizes.size(); ++f) firstCorner[f] = static_cast<uint32_t>(at), at += xm.faceSizes[f];
    // The faces in material order, each material's in file order.
    const bool listed = !xm.faceMaterials.empty();
    const size_t groups = listed ? xm.materials.size() : 1;
    std::vector<uint32_t> start(groups + 1, 0), order(xm.faceSizes.size());
    // A counting sort, which keeps file order within a group. Each count goes one place up, so the
    // running sum below turns counts into starts. Faces with materials 1, 0, 1 give start 0, 1, 3
    // and order 1, 0, 2.
    for (size_t f = 0; f < order.size(); ++f) ++start[(listed ? xm.faceMaterials[f] : 0) + 1];
    for (size_t b = 0; b < groups; ++b) start[b + 1] += start[b];
    {
        // A copy is advanced, as start itself is still needed for the group bounds below.
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t f = 0; f < order.size(); ++f) order[fill[listed ? xm.faceMaterials[f] : 0]++] = uint32_t(f);
    }
    for (size_t b = 0; b < groups; ++b) {
        size_t corners = 0;
        for (uint32_t i = start[b]; i < start[b + 1]; ++i) corners += xm.faceSizes[order[i]];
        // A material that no face uses takes no slot in the built mesh.
        if (corners == 0) continue;
        // faceMaterials counts within this mesh's own list; xm.materials leads from there to the
        // file's materials, which is what the slots and the converter go by.
        const int material = listed ? xm.materials[b] : -1;
        uint16_t slot;
        // The slots are shared by all meshes put into the same output, so a material used by
        // several of them is stored once.
        auto ms = materialSlots.find(material);
        if (ms != materialSlots.end()) {
            slot = ms->second;
        } else {
            // Face::material is given a 16-bit slot. With 65535 materials in place, a group
            // needing a new one ends this mesh, and its remaining groups are left out.
            if (out.materials.size() >= 0xFFFF) return;
            slot = static_cast<uint16_t>(out.materials.size());
            out.materials.push_back(mats.Convert(material));
            materialSlots.emplace(material, slot);
        }
        AppendFaces(xm, firstCorner, order.data() + start[b], start[b + 1] - start[b], slot, toMesh, normalMat, out);
    }
}

// Top-level meshes that no frame shows by reference.
std::vector<int> LooseMeshes(const xfile::File& file) {
    std::vector<int> loose;
    for (int m : file.topMeshes)
        if (!file.meshes[m].referenced) loose.push_back(m);
    return loose;
}

void FlattenFrame(const xfile::File& file, int index, const Mat4& parentToMesh, MaterialConverter& mats, Mesh& out,
                  std::map<int, uint16_t>& slots) {
    // Depth is bounded by the reader's nesting limit.
    const xfile::Frame& frame = file.frames[index];
    // The frame's own matrix first, then everything above it, so the vertices end up in the
    // coordinates of the whole file and the hierarchy is gone from the result.
    const Mat4 toMesh = Mul(frame.local, parentToMesh);
    for (int m : frame.meshes) AppendMesh(file.meshes[m], toMesh, mats, out, slots);
    for (int c : frame.children) FlattenFrame(file, c, toMesh, mats, out, slots);
}

void ComputeBox(Mesh& m) {
    if (m.positions.empty()) {
        std::fill(m.box, m.box + 6, 0.0f);
        return;
    }
    Vec3 lo = m.positions[0], hi = lo;
    for (const Vec3& p : m.positions) {
        // fmin and fmax pass over a NaN when the other value is a number, so one bad coordinate
        // does not spoil the box.
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    m.box[0] = lo.x, m.box[1] = lo.y, m.box[2] = lo.z;
    m.box[3] = hi.x, m.box[4] = hi.y, m.box[5] = hi.z;
}

}  // namespace

bool ReadWholeFile(const char* path, std::string* out, size_t maxBytes) {
    FILE* f = OpenDataFile(DataFilePath(path));
    if (f == nullptr) return false;
    out->clear();
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so out never grows past maxBytes; a file of exactly that size
        // is accepted. On failure out may hold the part read so far.
        if (out->size() + n > maxBytes) {
            ok = false;
            break;
        }
        out->append(buf, n);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

bool MeshBuilder::LoadFile(const char* path, const TextureLoader& textures) {
    std::string data;
    if (!ReadWholeFile(path, &data, kMaxXFileBytes)) {
        error_ = std::string("cannot read ") + path;
        return false;
    }
    return LoadMemory(data.data(), data.size(), textures);
}

bool MeshBuilder::LoadMemory(const void* data, size_t size, const TextureLoader& textures) {
    xfile::File file;
    if (!xfile::Read(data, size, &file, &error_)) return false;
    // Built apart and moved in at the end, so a failed read leaves the present mesh as it was.
    // Quality and perspective are carried over, because a load replaces the geometry and not these
    // settings.
    Mesh m;
    m.quality = mesh_.quality;
    m.perspective = mesh_.perspective;
    MaterialConverter mats(file, textures);
    // One slot map serves the whole load, since everything goes into a single mesh.
    std::map<int, uint16_t> slots;
    for (int i : LooseMeshes(file)) AppendMesh(file.meshes[i], Mat4{}, mats, m, slots);
    for (int f : file.topFrames) FlattenFrame(file, f, Mat4{}, mats, m, slots);
    ComputeBox(m);
    mesh_ = std::move(m);
    return true;
}

void MeshBuilder::Scale(float sx, float sy, float sz) {
    for (Vec3& p : mesh_.positions) p = {p.x * sx, p.y * sy, p.z * sz};
    if (!(sx == sy && sy == sz)) {
        // A non-uniform scale bends the normals: through the inverse scale.
        for (Vec3& n : mesh_.normals) n = Normalize({n.x / sx, n.y / sy, n.z / sz});
    }
    // Face normals are worked out afresh from the moved corners instead of being scaled.
    for (Face& f : mesh_.faces) {
        const Vec3& a = mesh_.positions[f.v[0]];
        Vec3 n = Normalize(Cross(Sub(mesh_.positions[f.v[1]], a), Sub(mesh_.positions[f.v[2]], a)));
        f.normal = n;
    }
    ComputeBox(mesh_);
}

std::shared_ptr<MeshObject> MeshBuilder::CreateMesh() const {
    // The object gets its own copy of the mesh, so the builder can be scaled or loaded again
    // without changing objects already made. A builder without faces gives null.
    if (mesh_.faces.empty()) return nullptr;
    auto mo = std::make_shared<MeshObject>();
    mo->mesh = mesh_;
    mo->Rebuild();
    return mo;
}

namespace {

// What the recursion over the frames shares. It holds references and lives only during one
// LoadFrameHierarchy call.
struct HierarchyBuild {
    const xfile::File& file;
    AnimationSet* set;
    MaterialConverter& mats;
    int quality;
    std::unordered_map<std::string, Frame*> byName;  // the first frame of each name
};

// One frame of ours holding meshes of the file (as one mesh) as its visual.
Frame* MakeFrame(HierarchyBuild& b, Frame* parent, const std::string& name, const Mat4& local,
                 const std::vector<int>& meshes) {
    // The returned frame carries a reference for the caller, which must release it once the parent
    // has its own.
    Frame* f = Frame::Create(parent);
    f->SetLocal(local);
    f->SetName(name);
    Mesh m;
    m.quality = b.quality;
    // Slots are per frame here, as each frame's mesh has its own material list. The converter is
    // still shared, so textures are loaded once for the whole hierarchy.
    std::map<int, uint16_t> slots;
    // Placed by the identity: the transform stays in the frame's local matrix, where it can still
    // be animated, and is not baked in as FlattenFrame does.
    for (int i : meshes) AppendMesh(b.file.meshes[i], Mat4{}, b.mats, m, slots);
    // A frame without faces gets no visual but is made all the same, since children or an
    // animation may depend on it.
    if (!m.faces.empty()) {
        ComputeBox(m);
        auto mo = std::make_shared<MeshObject>();
        mo->mesh = std::move(m);
        mo->Rebuild();
        Visual v;
        v.mesh = std::move(mo);
        f->AddVisual(std::move(v));
    }
    if (b.set != nullptr) b.set->AddFrame(f);
    // emplace does not overwrite, so for a repeated name the first frame stays the one that
    // animations find.
    if (!name.empty()) b.byName.emplace(name, f);
    return f;
}

void BuildFrames(HierarchyBuild& b, int index, Frame* parent) {
    // Depth is bounded by the reader's nesting limit.
    const xfile::Frame& x = b.file.frames[index];
    Frame* f = MakeFrame(b, parent, x.name, x.local, x.meshes);
    for (int c : x.children) BuildFrames(b, c, f);
    f->Release();  // the parent holds it
}

}  // namespace

bool LoadFrameHierarchy(const void* data, size_t size, Frame* parent, AnimationSet* set,
                        const TextureLoader& textures, int quality, std::string* error) {
    std::string err;
    xfile::File file;
    // Nothing is attached to parent before the whole file has been read, so a failed read leaves
    // the hierarchy untouched. err only takes the text when the caller wants none.
    if (!xfile::Read(data, size, &file, error != nullptr ? error : &err) || parent == nullptr) return false;
    MaterialConverter mats(file, textures);
    HierarchyBuild b{file, set, mats, quality, {}};
    // Meshes outside any frame get a frame of their own; the file's frames go under parent.
    const std::vector<int> loose = LooseMeshes(file);
    if (!loose.empty()) MakeFrame(b, parent, std::string(), Mat4{}, loose)->Release();
    for (int f : file.topFrames) BuildFrames(b, f, parent);
    // Tracks come after all frames are built, because an animation may name any of them. One whose
    // name matches no frame is dropped without an error.
    if (set != nullptr)
        for (const xfile::AnimationSet& s : file.animationSets)
            for (const xfile::Animation& a : s.animations) {
                auto it = b.byName.find(a.frameName);
                if (it != b.byName.end()) set->AddTrack({it->second, a.keys});
            }
    return true;
}

bool LoadFrameHierarchyFile(const char* path, Frame* parent, AnimationSet* set, const TextureLoader& textures,
                            int quality, std::string* error) {
    std::string data;
    if (!ReadWholeFile(path, &data, kMaxXFileBytes)) {
        if (error != nullptr) *error = std::string("cannot read ") + path;
        return false;
    }
    return LoadFrameHierarchy(data.data(), data.size(), parent, set, textures, quality, error);
}

}  // namespace plat::r3d
