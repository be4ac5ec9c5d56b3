// mesh_builder.h - building meshes from DirectX .x files (text, binary or
// compressed, read by xfile.h) and textures from BMP files. A file's frame hierarchy is
// flattened into one mesh with every frame's transform applied; per-face
// materials keep their face colour (with alpha), power, specular and emissive
// colours; texture names are handed to a loader that the caller supplies.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/render3d/retained.h"

namespace plat::r3d {

// Asked once per distinct texture name in a load; null = load on without it.
using TextureLoader = std::function<std::shared_ptr<Texture>(const std::string& name)>;

class MeshBuilder {
public:
    // False when the data is not a readable .x file (error text in LastError()).
    bool LoadFile(const char* path, const TextureLoader& textures);
    bool LoadMemory(const void* data, size_t size, const TextureLoader& textures);
    void SetQuality(int quality) { mesh_.quality = quality; }
    int Quality() const { return mesh_.quality; }
    void Scale(float sx, float sy, float sz);
    void SetPerspective(bool on) { mesh_.perspective = on; }
    // The mesh with its pick hierarchy; null when the builder holds no face.
    std::shared_ptr<MeshObject> CreateMesh() const;
    const Mesh& Peek() const { return mesh_; }
    const std::string& LastError() const { return error_; }

private:
    Mesh mesh_;
    std::string error_;
};

// Loads the frames of a .x file under parent, one frame per frame of the file
// with its transform and its meshes as visuals; every frame made is added to set.
bool LoadFrameHierarchy(const void* data, size_t size, Frame* parent, AnimationSet* set,
                        const TextureLoader& textures, int quality, std::string* error);
bool LoadFrameHierarchyFile(const char* path, Frame* parent, AnimationSet* set,
                            const TextureLoader& textures, int quality, std::string* error);

// A BMP file as a texture (any bit depth SDL reads); null when unreadable.
std::shared_ptr<Texture> LoadBmpTexture(const char* path);
std::shared_ptr<Texture> LoadBmpTextureFromMemory(const void* data, size_t size);

// Reads a whole file; false when it cannot be read or exceeds maxBytes.
bool ReadWholeFile(const char* path, std::string* out, size_t maxBytes);

}  // namespace plat::r3d
