// xfile.h - the DirectX .x reader: text, binary (32- or 64-bit floats) and their
// MSZIP-compressed forms, turned into the frames, meshes, materials and
// animations the mesh builder works from. Everything else a file holds
// (templates, skinning, declarations, options) is read over and dropped.
//
// Bounded by construction: objects nest on an explicit stack no deeper than
// kMaxDepth, every count is checked against the bytes that remain before
// anything is allocated, and names and strings may be of any length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render3d/mesh_data.h"

namespace plat::r3d::xfile {

// Objects nested deeper than this make the file refused.
constexpr int kMaxDepth = 1024;

struct Material {
    std::string name;
    float diffuse[4] = {1, 1, 1, 1};  // r, g, b, a
    float power = 0.0f;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::string texture;  // the first non-empty TextureFilename, as written
};

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    // Faces one after another: faceSizes[f] corners each, their position indices in corners.
    std::vector<uint32_t> faceSizes;
    std::vector<uint32_t> corners;
    // MeshNormals: normalCorners has one normal index per entry of corners.
    std::vector<Vec3> normals;
    std::vector<uint32_t> normalCorners;
    std::vector<float> uvs;        // u, v per position; empty without MeshTextureCoords
    std::vector<float> colours;    // r, g, b, a per position; empty without MeshVertexColors
    // MeshMaterialList: one index into materials per face (empty without a list).
    std::vector<uint32_t> faceMaterials;
    std::vector<int> materials;    // indices into File::materials
    bool referenced = false;       // a frame shows this top-level mesh by reference
};

struct Frame {
    std::string name;
    Mat4 local;                 // FrameTransformMatrix, rows as written
    std::vector<int> meshes;    // indices into File::meshes, in file order
    std::vector<int> children;  // indices into File::frames
};

struct Animation {
    std::string frameName;  // the frame it moves
    std::vector<AnimationKeys> keys;
};

struct AnimationSet {
    std::string name;
    std::vector<Animation> animations;
};

struct File {
    std::vector<Frame> frames;
    std::vector<int> topFrames;  // in file order
    std::vector<Mesh> meshes;
    std::vector<int> topMeshes;  // meshes outside any frame, in file order
    std::vector<Material> materials;
    std::vector<AnimationSet> animationSets;
};

// False (with the reason in *error) when data is no .x file this reader takes.
bool Read(const void* data, size_t size, File* out, std::string* error);

}  // namespace plat::r3d::xfile
