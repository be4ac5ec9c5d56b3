// mesh_builder.cpp - .x files through assimp into built meshes and frame
// hierarchies. Read with ConvertToLeftHanded, which keeps the file's
// coordinates, face winding and texture coordinates as written, plus
// triangulation; vertex normals the file lacks are averaged from its faces.
#include "platform/render3d/mesh_builder.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/render3d/math3d.h"

namespace plat::r3d {
namespace {

// Larger files than this are no mesh of ours.
constexpr size_t kMaxXFileBytes = 256u << 20;

constexpr unsigned kImportFlags =
    aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
    aiProcess_ValidateDataStructure;

Mat4 FromAssimp(const aiMatrix4x4& a) {
    // assimp keeps column vectors (translation in a4, b4, c4); ours are rows.
    Mat4 m;
    const float src[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                             {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = src[j][i];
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

// Appends one assimp mesh, placed by toMesh, to out.
void AppendMesh(const aiMesh* am, const Mat4& toMesh, MaterialConverter& mats, Mesh& out,
                std::map<unsigned, uint16_t>& materialSlots) {
    if (am->mNumVertices == 0 || am->mVertices == nullptr) return;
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
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    // Normals go through the inverse transpose, so that a scaled frame keeps them true.
    Mat4 inv = InverseAffine(toMesh);
    Mat4 normalMat;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normalMat.m[i][j] = inv.m[j][i];
    const bool hasNormals = am->HasNormals();
    const bool hasUv = am->HasTextureCoords(0);
    const bool meshHadUvs = !out.uvs.empty() || base == 0;
    if (hasUv && !meshHadUvs) out.uvs.assign(size_t(base) * 2, 0.0f);
    for (unsigned v = 0; v < am->mNumVertices; ++v) {
        const aiVector3D& p = am->mVertices[v];
        out.positions.push_back(TransformPoint({p.x, p.y, p.z}, toMesh));
        if (hasNormals) {
            const aiVector3D& n = am->mNormals[v];
            out.normals.push_back(Normalize(TransformVector({n.x, n.y, n.z}, normalMat)));
        } else {
            out.normals.push_back({});  // filled from the faces below
        }
        if (hasUv || !out.uvs.empty()) {
            float u = hasUv ? am->mTextureCoords[0][v].x : 0.0f;
            float w = hasUv ? am->mTextureCoords[0][v].y : 0.0f;
            out.uvs.push_back(u);
            out.uvs.push_back(w);
        }
    }
    std::vector<Vec3> accum;
    if (!hasNormals) accum.assign(am->mNumVertices, Vec3{});
    for (unsigned f = 0; f < am->mNumFaces; ++f) {
        const aiFace& af = am->mFaces[f];
        if (af.mNumIndices != 3) continue;  // points and lines are not drawn
        Face face;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            if (af.mIndices[k] >= am->mNumVertices) ok = false;
            face.v[k] = base + af.mIndices[k];
        }
        if (!ok) continue;
        face.material = slot;
        const Vec3& a = out.positions[face.v[0]];
        const Vec3& b = out.positions[face.v[1]];
        const Vec3& c = out.positions[face.v[2]];
        Vec3 n = Cross(Sub(b, a), Sub(c, a));  // clockwise front faces: this points out
        face.normal = Normalize(n);
        if (!hasNormals)
            for (int k = 0; k < 3; ++k) accum[af.mIndices[k]] = Add(accum[af.mIndices[k]], n);
        out.faces.push_back(face);
    }
    if (!hasNormals)
        for (unsigned v = 0; v < am->mNumVertices; ++v) out.normals[base + v] = Normalize(accum[v]);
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
    const aiScene* s = imp.ReadFileFromMemory(data, size, kImportFlags, "x");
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
