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

// The reader sizes its arrays from the counts written in the file before it
// reads the elements, so a count beyond what the file can hold would have it
// claim gigabytes for a few bytes of input. No element takes less than a byte
// (text) or four bytes (binary), so a count above the file size is refused.
bool TextCountsFit(const char* p, size_t size) {
    size_t i = 16;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; };
    while (i < size) {
        char c = p[i];
        if (c == '"') {  // a string: skip to its end
            ++i;
            while (i < size && p[i] != '"') ++i;
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && (i == 0 || !word(p[i - 1]))) {
            size_t j = i;
            double v = 0;
            while (j < size && std::isdigit(static_cast<unsigned char>(p[j]))) v = v * 10 + (p[j++] - '0');
            size_t k = j;
            while (k < size && (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n')) ++k;
            const bool integer = j >= size || !(p[j] == '.' || p[j] == 'e' || p[j] == 'E' || word(p[j]));
            if (integer && k < size && (p[k] == ';' || p[k] == ',') && v > double(size)) return false;
            i = j;
        } else {
            ++i;
        }
    }
    return true;
}

bool BinaryCountsFit(const unsigned char* p, size_t size, size_t floatBytes) {
    auto u32 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    size_t i = 16;
    while (i + 2 <= size) {
        const unsigned token = p[i] | p[i + 1] << 8;
        i += 2;
        switch (token) {
        case 1:  // name: length, bytes
        case 2:  // string: length, bytes, terminator token
            if (i + 4 > size) return true;
            if (u32(i) > size) return false;
            i += 4 + u32(i) + (token == 2 ? 2 : 0);
            break;
        case 3: i += 4; break;   // integer
        case 5: i += 16; break;  // GUID
        case 6:                  // integer list: count, then the integers (counts among them)
        case 7: {                // float list
            if (i + 4 > size) return true;
            const uint32_t n = u32(i);
            const size_t each = token == 6 ? 4 : floatBytes;
            if (n > size / each) return false;
            i += 4;
            if (token == 6)
                for (uint32_t k = 0; k < n && i + 4 <= size; ++k, i += 4)
                    if (u32(i) > size) return false;
            if (token == 7) i += size_t(n) * each;
            break;
        }
        default:
            if (token < 10 || token > 60) return true;  // not ours to judge: the reader decides
            break;
        }
    }
    return true;
}

// assimp's reader crashes on a material list that names no material at all (it
// indexes a material that is not there), so such a file is refused first. The
// structure is followed on the level of names and braces: a block's template is
// the first name since the last brace or separator; a brace with no name before
// it opens a reference ("{Red}").
class MaterialListCheck {
public:
    void Name(const std::string& n) {
        if (!haveName_) first_ = n;
        haveName_ = true;
    }
    void Separator() { haveName_ = false; }
    void Open() {
        const bool reference = !haveName_;
        if (!stack_.empty() && stack_.back().isList && (reference || first_ == "Material")) stack_.back().hasMaterial = true;
        stack_.push_back({!reference && first_ == "MeshMaterialList", false});
        haveName_ = false;
    }
    bool Close() {  // false: a material list without material
        haveName_ = false;
        if (stack_.empty()) return true;
        Block b = stack_.back();
        stack_.pop_back();
        return !b.isList || b.hasMaterial;
    }
    bool Finish() const {
        for (const Block& b : stack_)
            if (b.isList && !b.hasMaterial) return false;
        return true;
    }

private:
    struct Block {
        bool isList, hasMaterial;
    };
    std::vector<Block> stack_;
    std::string first_;
    bool haveName_ = false;
};

bool TextMaterialListsFit(const char* p, size_t size) {
    MaterialListCheck check;
    size_t i = 16;
    while (i < size) {
        const char c = p[i];
        if (c == '"') {
            ++i;
            while (i < size && p[i] != '"') ++i;
            ++i;
            check.Separator();
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < size && (std::isalnum(static_cast<unsigned char>(p[j])) || p[j] == '_' || p[j] == '-')) ++j;
            check.Name(std::string(p + i, j - i));
            i = j;
        } else if (c == '{') {
            check.Open();
            ++i;
        } else if (c == '}') {
            if (!check.Close()) return false;
            ++i;
        } else if (c == ';' || c == ',' || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            check.Separator();
            ++i;
        } else {
            ++i;
        }
    }
    return check.Finish();
}

bool BinaryMaterialListsFit(const unsigned char* p, size_t size, size_t floatBytes) {
    auto u32 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    MaterialListCheck check;
    size_t i = 16;
    while (i + 2 <= size) {
        const unsigned token = p[i] | p[i + 1] << 8;
        i += 2;
        if (token == 1 || token == 2) {
            if (i + 4 > size) break;
            const uint32_t n = u32(i);
            if (n > size - i - 4) break;
            if (token == 1) check.Name(std::string(reinterpret_cast<const char*>(p + i + 4), n));
            else check.Separator();
            i += 4 + n + (token == 2 ? 2 : 0);
        } else if (token == 3) {
            i += 4;
            check.Separator();
        } else if (token == 5) {
            i += 16;
        } else if (token == 6 || token == 7) {
            if (i + 4 > size) break;
            const uint64_t n = u32(i);
            i += 4;
            const uint64_t bytes = n * (token == 6 ? 4 : floatBytes);
            if (bytes > size - i) break;
            i += bytes;
            check.Separator();
        } else if (token == 10) {
            check.Open();
        } else if (token == 11) {
            if (!check.Close()) return false;
        } else if (token == 19 || token == 20) {
            check.Separator();
        }
    }
    return check.Finish();
}

bool CountsFit(const char* p, size_t size) {
    const size_t floatBytes = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    if (std::memcmp(p + 8, "txt ", 4) == 0) return TextCountsFit(p, size);
    if (std::memcmp(p + 8, "bin ", 4) == 0) return BinaryCountsFit(reinterpret_cast<const unsigned char*>(p), size, floatBytes);
    return true;
}

// Only the .x reader may see the data: a .x file starts with "xof ".
const aiScene* Import(Assimp::Importer& imp, const void* data, size_t size, std::string* error) {
    if (data == nullptr || size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        *error = "not a .x file";
        return nullptr;
    }
    if (!CountsFit(static_cast<const char*>(data), size)) {
        *error = "a count in the file exceeds its size";
        return nullptr;
    }
    const bool text = std::memcmp(static_cast<const char*>(data) + 8, "txt ", 4) == 0;
    const bool binary = std::memcmp(static_cast<const char*>(data) + 8, "bin ", 4) == 0;
    const size_t floatBytes = std::memcmp(static_cast<const char*>(data) + 12, "0064", 4) == 0 ? 8 : 4;
    if ((text && !TextMaterialListsFit(static_cast<const char*>(data), size)) ||
        (binary && !BinaryMaterialListsFit(static_cast<const unsigned char*>(data), size, floatBytes))) {
        *error = "a material list without material";
        return nullptr;
    }
    const aiScene* s;
    {
        // Reading our game's files takes 10 to 15 times their size in all; this
        // is generous for any real file, far below what a hostile count asks for.
        AllocationBudget budget(64 * size + (16u << 20), 512 * size + (64u << 20));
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
    FILE* f = std::fopen(NativePath(path).c_str(), "rb");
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
