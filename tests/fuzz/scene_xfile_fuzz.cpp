// scene_xfile_fuzz.cpp - libFuzzer target: arbitrary bytes through the .x mesh
// builder (flattened mesh, its pick hierarchy and a pick) and the frame-hierarchy
// loader. Any crash, leak or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/retained.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::r3d::TextureLoader noTextures = [](const std::string&) { return nullptr; };
    plat::r3d::MeshBuilder b;
    if (b.LoadMemory(data, size, noTextures)) {
        b.Scale(2, 2, 2);
        auto mesh = b.CreateMesh();
        if (mesh) {
            plat::r3d::PickHit hit;
            mesh->tree.Nearest({0, 100, 0}, {0, -1, 0}, &hit);
        }
    }
    plat::Frame* root = plat::Frame::Create(nullptr);
    plat::AnimationSet* set = plat::AnimationSet::Create();
    std::string error;
    plat::r3d::LoadFrameHierarchy(data, size, root, set, noTextures, 0x88, &error);
    Ray ray{{0, -1, 0}, {0, 100, 0}};
    plat::PickResult r;
    plat::PickFrames(root, ray, &r);
    set->Release();
    root->Release();
    return 0;
}
