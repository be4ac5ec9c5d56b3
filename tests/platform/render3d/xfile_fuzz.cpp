// xfile_fuzz.cpp - libFuzzer target: arbitrary bytes through the .x reader,
// then, when it takes them, through the mesh builder (flattened mesh, its pick
// hierarchy and a pick) and the frame-hierarchy loader with its animation keys.
// Any crash, leak or sanitizer report is a fault; so is the reader handing on
// an index outside its lists, or the two loaders disagreeing about the file.
#include <cstddef>
#include <cstdint>

#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/retained.h"
#include "platform/render3d/xfile.h"

namespace {

bool Consistent(const plat::r3d::xfile::File& f) {
    for (const auto& m : f.meshes) {
        size_t corners = 0;
        for (uint32_t k : m.faceSizes) corners += k;
        if (corners != m.corners.size()) return false;
        for (uint32_t i : m.corners)
            if (i >= m.positions.size()) return false;
        if (!m.normals.empty() && m.normalCorners.size() != m.corners.size()) return false;
        for (uint32_t i : m.normalCorners)
            if (i >= m.normals.size()) return false;
        if (!m.uvs.empty() && m.uvs.size() != 2 * m.positions.size()) return false;
        if (!m.faceMaterials.empty() && m.faceMaterials.size() != m.faceSizes.size()) return false;
        for (uint32_t i : m.faceMaterials)
            if (i >= m.materials.size()) return false;
        for (int i : m.materials)
            if (i < 0 || size_t(i) >= f.materials.size()) return false;
    }
    for (const auto& fr : f.frames) {
        for (int m : fr.meshes)
            if (m < 0 || size_t(m) >= f.meshes.size()) return false;
        for (int c : fr.children)
            if (c < 0 || size_t(c) >= f.frames.size()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::r3d::xfile::File file;
    std::string error;
    const bool read = plat::r3d::xfile::Read(data, size, &file, &error);
    if (read && !Consistent(file)) __builtin_trap();

    plat::r3d::TextureLoader noTextures = [](const std::string&) { return nullptr; };
    plat::r3d::MeshBuilder b;
    if (b.LoadMemory(data, size, noTextures) != read) __builtin_trap();
    if (read) {
        b.Scale(2, 2, 2);
        auto mesh = b.CreateMesh();
        if (mesh) {
            plat::r3d::PickHit hit;
            mesh->tree.Nearest({0, 100, 0}, {0, -1, 0}, &hit);
        }
    }
    plat::Frame* root = plat::Frame::Create(nullptr);
    plat::AnimationSet* set = plat::AnimationSet::Create();
    if (plat::r3d::LoadFrameHierarchy(data, size, root, set, noTextures, 0x88, &error) != read) __builtin_trap();
    Ray ray{{0, -1, 0}, {0, 100, 0}};
    plat::PickResult r;
    plat::PickFrames(root, ray, &r);
    set->Release();
    root->Release();
    return 0;
}
