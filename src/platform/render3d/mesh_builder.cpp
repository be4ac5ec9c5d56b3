// mesh_builder.cpp - .x files through assimp into built meshes and frame
// hierarchies. assimp's .x reader turns the file right-handed (z mirrored,
// winding reversed, v flipped); we take its data without post-processing and
// undo those three ourselves, which is what its ConvertToLeftHanded step would
// do, so coordinates, winding and texture coordinates come out as written.
// Polygons are fanned into triangles here too: assimp's own triangulation
// asserts on malformed faces, which a broken file must never reach.
#include "platform/render3d/mesh_builder.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/files.h"
#include "platform/render3d/alloc_budget.h"
#include "platform/render3d/math3d.h"
#include "platform/render3d/xfile_check.h"

namespace plat::r3d {
namespace {

// Larger files than this are no mesh of ours.
constexpr size_t kMaxXFileBytes = 256u << 20;

Mat4 FromAssimp(const aiMatrix4x4& a) {
    // assimp keeps column vectors (translation in a4, b4, c4); ours are rows.
    Mat4 m;
    const float src[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                             {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = src[j][i];
    // Back to the file's left-handed axes: mirror z on both sides (S M S).
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i < 3 && j < 3 && (i == 2) != (j == 2)) m.m[i][j] = -m.m[i][j];
    m.m[3][2] = -m.m[3][2];
    return m;
}

uint32_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The materials of one import, converted once each, textures asked for once per name.
class MaterialConverter {
public:
    MaterialConverter(const aiScene* scene, const TextureLoader& textures) : scene_(scene), textures_(textures) {}

    Material Convert(unsigned index) {
        auto it = cache_.find(index);
        if (it != cache_.end()) return it->second;
        Material out;
        if (index < scene_->mNumMaterials) {
            const aiMaterial* m = scene_->mMaterials[index];
            aiString name;
            const bool named = m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS;
            ai_real diffuse[4] = {1, 1, 1, 1};
            unsigned n = 4;
            const bool hasDiffuse = aiGetMaterialFloatArray(m, AI_MATKEY_COLOR_DIFFUSE, diffuse, &n) == AI_SUCCESS;
            // assimp's stand-in for a mesh without a material is grey without alpha;
            // a mesh without a material is white to us.
            const bool standIn = !named && (!hasDiffuse || n < 4);
            if (!standIn && hasDiffuse) {
                float a = n >= 4 ? diffuse[3] : 1.0f;
                out.faceArgb = (ToByte(a) << 24) | (ToByte(diffuse[0]) << 16) | (ToByte(diffuse[1]) << 8) |
                               ToByte(diffuse[2]);
            }
            if (!standIn) {
                float power = 0;
                if (m->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS && std::isfinite(power)) out.power = power;
                aiColor3D c;
                if (m->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) {
                    out.specular[0] = Clamp01(c.r), out.specular[1] = Clamp01(c.g), out.specular[2] = Clamp01(c.b);
                }
                if (m->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) {
                    out.emissive[0] = Clamp01(c.r), out.emissive[1] = Clamp01(c.g), out.emissive[2] = Clamp01(c.b);
                }
            }
            aiString file;
            if (m->GetTexture(aiTextureType_DIFFUSE, 0, &file) == AI_SUCCESS && file.length > 0) {
                std::string texName(file.C_Str());
                auto t = texCache_.find(texName);
                if (t == texCache_.end()) {
                    std::shared_ptr<Texture> tex = textures_ ? textures_(texName) : nullptr;
                    t = texCache_.emplace(texName, tex).first;
                }
                out.texture = t->second;
            }
        }
        cache_.emplace(index, out);
        return out;
    }

private:
    const aiScene* scene_;
    const TextureLoader& textures_;
    std::map<unsigned, Material> cache_;
    std::map<std::string, std::shared_ptr<Texture>> texCache_;
};

// One corner as the file wrote it, for merging identical corners.
struct CornerKey {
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

// Appends one assimp mesh, placed by toMesh, to out: corners back in the file's
// axes, identical corners merged, polygons fanned in the file's winding.
void AppendMesh(const aiMesh* am, const Mat4& toMesh, MaterialConverter& mats, Mesh& out,
                std::map<unsigned, uint16_t>& materialSlots) {
    if (am->mNumVertices == 0 || am->mVertices == nullptr || am->mFaces == nullptr) return;
    uint16_t slot;
    auto ms = materialSlots.find(am->mMaterialIndex);
    if (ms != materialSlots.end()) {
        slot = ms->second;
    } else {
        if (out.materials.size() >= 0xFFFF) return;
        slot = static_cast<uint16_t>(out.materials.size());
        out.materials.push_back(mats.Convert(am->mMaterialIndex));
        materialSlots.emplace(am->mMaterialIndex, slot);
    }
    // Normals go through the inverse transpose, so that a scaled frame keeps them true.
    Mat4 inv = InverseAffine(toMesh);
    Mat4 normalMat;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normalMat.m[i][j] = inv.m[j][i];
    const bool hasNormals = am->mNormals != nullptr;
    const bool hasUv = am->mTextureCoords[0] != nullptr;
    if (hasUv && out.uvs.empty() && !out.positions.empty()) out.uvs.assign(out.positions.size() * 2, 0.0f);
    const bool writeUv = hasUv || !out.uvs.empty();

    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    std::vector<uint32_t> remap(am->mNumVertices, UINT32_MAX);
    std::unordered_map<CornerKey, uint32_t, CornerHash> seen;
    auto corner = [&](unsigned v) {
        if (remap[v] != UINT32_MAX) return remap[v];
        CornerKey k{};
        const aiVector3D& p = am->mVertices[v];
        k.v[0] = p.x, k.v[1] = p.y, k.v[2] = -p.z;
        if (hasNormals) k.v[3] = am->mNormals[v].x, k.v[4] = am->mNormals[v].y, k.v[5] = -am->mNormals[v].z;
        if (hasUv) k.v[6] = am->mTextureCoords[0][v].x, k.v[7] = 1.0f - am->mTextureCoords[0][v].y;
        auto it = seen.find(k);
        if (it != seen.end()) return remap[v] = it->second;
        const uint32_t index = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(TransformPoint({k.v[0], k.v[1], k.v[2]}, toMesh));
        out.normals.push_back(hasNormals ? Normalize(TransformVector({k.v[3], k.v[4], k.v[5]}, normalMat)) : Vec3{});
        if (writeUv) {
            out.uvs.push_back(k.v[6]);
            out.uvs.push_back(k.v[7]);
        }
        seen.emplace(k, index);
        return remap[v] = index;
    };
    std::vector<Vec3> accum;
    for (unsigned f = 0; f < am->mNumFaces; ++f) {
        const aiFace& af = am->mFaces[f];
        if (af.mNumIndices < 3 || af.mIndices == nullptr) continue;  // points and lines are not drawn
        bool ok = true;
        for (unsigned k = 0; k < af.mNumIndices; ++k)
            if (af.mIndices[k] >= am->mNumVertices) ok = false;
        if (!ok) continue;
        // assimp reversed the corners; the file's order is the reverse of its order.
        const unsigned n = af.mNumIndices;
        auto fileCorner = [&](unsigned k) { return corner(af.mIndices[n - 1 - k]); };
        const uint32_t first = fileCorner(0);
        for (unsigned k = 1; k + 1 < n; ++k) {
            Face face;
            face.v[0] = first;
            face.v[1] = fileCorner(k);
            face.v[2] = fileCorner(k + 1);
            face.material = slot;
            const Vec3& a = out.positions[face.v[0]];
            Vec3 cross = Cross(Sub(out.positions[face.v[1]], a), Sub(out.positions[face.v[2]], a));
            face.normal = Normalize(cross);  // clockwise front faces: this points out
            if (!hasNormals) {
                if (accum.size() < out.positions.size() - base) accum.resize(out.positions.size() - base);
                for (uint32_t c : face.v) accum[c - base] = Add(accum[c - base], cross);
            }
            out.faces.push_back(face);
        }
    }
    if (!hasNormals)
        for (size_t v = 0; v < accum.size(); ++v) out.normals[base + v] = Normalize(accum[v]);
}

void FlattenNode(const aiScene* s, const aiNode* node, const Mat4& parentToMesh, MaterialConverter& mats,
                 Mesh& out, std::map<unsigned, uint16_t>& slots, int depth) {
    if (depth > 256) return;  // a hierarchy this deep is no model
    Mat4 toMesh = Mul(FromAssimp(node->mTransformation), parentToMesh);
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        if (node->mMeshes[i] < s->mNumMeshes) AppendMesh(s->mMeshes[node->mMeshes[i]], toMesh, mats, out, slots);
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        FlattenNode(s, node->mChildren[c], toMesh, mats, out, slots, depth + 1);
}

void ComputeBox(Mesh& m) {
    if (m.positions.empty()) {
        std::fill(m.box, m.box + 6, 0.0f);
        return;
    }
    Vec3 lo = m.positions[0], hi = lo;
    for (const Vec3& p : m.positions) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    m.box[0] = lo.x, m.box[1] = lo.y, m.box[2] = lo.z;
    m.box[3] = hi.x, m.box[4] = hi.y, m.box[5] = hi.z;
}

// Only the .x reader may see the data: a .x file starts with "xof ".
const aiScene* Import(Assimp::Importer& imp, const void* data, size_t size, std::string* error) {
    if (data == nullptr || size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        *error = "not a .x file";
        return nullptr;
    }
    if (!XFileFitsTheReader(data, size, error)) return nullptr;
    const aiScene* s;
    {
        // No array of a real file outgrows the file many times over, and reading
        // our game's files takes 10 to 15 times their size in all: generous for
        // any real file, far below what a hostile count asks for. (assimp leaks
        // what it built when it gives up on a broken file; this bounds that too.)
        AllocationBudget budget(16 * size + (1u << 20), 256 * size + (32u << 20));
        s = imp.ReadFileFromMemory(data, size, 0, "x");
    }
    if (s == nullptr || s->mRootNode == nullptr) {
        *error = imp.GetErrorString();
        return nullptr;
    }
    return s;
}

}  // namespace

bool ReadWholeFile(const char* path, std::string* out, size_t maxBytes) {
    FILE* f = OpenDataFile(NativePath(path));
    if (f == nullptr) return false;
    out->clear();
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out->size() + n > maxBytes) {
            ok = false;
            break;
        }
        out->append(buf, n);
    }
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
    Assimp::Importer imp;
    const aiScene* s = Import(imp, data, size, &error_);
    if (s == nullptr) return false;
    Mesh m;
    m.quality = mesh_.quality;
    m.perspective = mesh_.perspective;
    MaterialConverter mats(s, textures);
    std::map<unsigned, uint16_t> slots;
    FlattenNode(s, s->mRootNode, Mat4{}, mats, m, slots, 0);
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
    for (Face& f : mesh_.faces) {
        const Vec3& a = mesh_.positions[f.v[0]];
        Vec3 n = Normalize(Cross(Sub(mesh_.positions[f.v[1]], a), Sub(mesh_.positions[f.v[2]], a)));
        f.normal = n;
    }
    ComputeBox(mesh_);
}

std::shared_ptr<MeshObject> MeshBuilder::CreateMesh() const {
    if (mesh_.faces.empty()) return nullptr;
    auto mo = std::make_shared<MeshObject>();
    mo->mesh = mesh_;
    mo->Rebuild();
    return mo;
}

namespace {

void BuildFrames(const aiScene* s, const aiNode* node, Frame* parent, AnimationSet* set, MaterialConverter& mats,
                 int quality, int depth) {
    if (depth > 256) return;
    Frame* f = Frame::Create(parent);
    f->SetLocal(FromAssimp(node->mTransformation));
    f->SetName(node->mName.C_Str());
    Mesh m;
    m.quality = quality;
    std::map<unsigned, uint16_t> slots;
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        if (node->mMeshes[i] < s->mNumMeshes) AppendMesh(s->mMeshes[node->mMeshes[i]], Mat4{}, mats, m, slots);
    if (!m.faces.empty()) {
        ComputeBox(m);
        auto mo = std::make_shared<MeshObject>();
        mo->mesh = std::move(m);
        mo->Rebuild();
        Visual v;
        v.mesh = std::move(mo);
        f->AddVisual(std::move(v));
    }
    if (set != nullptr) set->AddFrame(f);
    for (unsigned c = 0; c < node->mNumChildren; ++c) BuildFrames(s, node->mChildren[c], f, set, mats, quality, depth + 1);
    f->Release();  // the parent holds it
}

}  // namespace

bool LoadFrameHierarchy(const void* data, size_t size, Frame* parent, AnimationSet* set,
                        const TextureLoader& textures, int quality, std::string* error) {
    Assimp::Importer imp;
    std::string err;
    const aiScene* s = Import(imp, data, size, error != nullptr ? error : &err);
    if (s == nullptr || parent == nullptr) return false;
    MaterialConverter mats(s, textures);
    const aiNode* root = s->mRootNode;
    // assimp wraps several top-level frames in a root of its own ("$..."): the
    // file's frames go straight under parent then.
    if (root->mName.length > 0 && root->mName.data[0] == '$' && root->mNumMeshes == 0) {
        for (unsigned c = 0; c < root->mNumChildren; ++c) BuildFrames(s, root->mChildren[c], parent, set, mats, quality, 1);
    } else {
        BuildFrames(s, root, parent, set, mats, quality, 0);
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
