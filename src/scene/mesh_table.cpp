// mesh_table.cpp - the 256 mesh slots, the 256 shared textures and animation
// loading: .x files from the data folder (or resources of the program), their
// textures from the current directory (or bitmap resources), shared by name.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/render3d/mesh_builder.h"
#include "scene/scene3d.h"
#include "scene/scene_local.h"

using namespace plat;
using namespace plat::r3d;
using scene_detail::State;

namespace {

// The texture loader: looks the name up, or loads it into the first free entry.
std::shared_ptr<Texture> LoadTextureEntry(const std::string& name) {
    auto& st = State();
    for (auto& e : st.textureTable)
        if (e.name[0] != '\0' && std::strcmp(e.name, name.c_str()) == 0) return e.texture;
    // The lowest free entry is taken, so the used entries stay packed at the front of the table.
    // SetTextureTransparency relies on this when it stops at the first entry without a texture.
    scene_detail::TextureEntry* free = nullptr;
    for (auto& e : st.textureTable)
        if (e.name[0] == '\0') {
            free = &e;
            break;
        }
    if (free == nullptr) {
        DebugLog("これ以上テクスチャがロードできません\n");
        return nullptr;
    }
    std::shared_ptr<Texture> tex;
    // The mesh and animation loaders call back with nothing but a name, so LoadMesh and
    // LoadAnimation set this flag before they start loading.
    if (st.loadFromResource == 0) {
        // The name as the file writes it, from the current directory.
        tex = LoadBmpTexture(name.c_str());
    } else {
        Resource r = FindResource(name.c_str());
        if (r.data != nullptr) tex = LoadBmpTextureFromMemory(r.data, r.size);
    }
    if (!tex) {
        DebugLog("TEXTURE[%s]のロードに失敗しました\n", plat::LogText(name).c_str());
        return nullptr;
    }
    // The entry is filled only once the load has worked: a name that failed takes up no entry and
    // is tried again when next asked for.
    tex->name = name;
    std::snprintf(free->name, sizeof free->name, "%s", name.c_str());
    free->texture = tex;
    return tex;
}

std::string DataPath(const char* name) {
    char dir[256] = {};
    GetDataDirectory(dir);
    char path[600];
    std::snprintf(path, sizeof path, "%s\\%s", dir, name);
    return path;
}

// Children are numbered before their parent: with the counter at 5, a frame with two childless
// children gets 7 and they get 5 and 6. The counter is not reset here, so the next load carries on
// from there.
void NameFrames(Frame* f) {
    for (Frame* c : f->Children()) NameFrames(c);
    char name[32];
    std::snprintf(name, sizeof name, "AnimationFrame%d", State().animationFrameCounter++);
    f->SetName(name);
}

}  // namespace

int LoadMesh(int slot, const char* name, float scale, int quality, int perspective) {
    if (!scene_detail::SceneUsable() || slot < 0 || slot > 255) return 0;
    auto& st = State();
    // Emptied before the load is tried, so after a failed load the slot holds no mesh rather than
    // the previous one.
    st.meshTable[slot].reset();
    if (quality == kRenderEmptySlot) return 1;
    if (name == nullptr) name = "";
    MeshBuilder builder;
    bool loaded;
    // A dot in the name means a file in the data folder, no dot a resource of the program: "car.x"
    // is a file, "car" a resource.
    if (std::strchr(name, '.') != nullptr) {
        st.loadFromResource = 0;
        loaded = builder.LoadFile(DataPath(name).c_str(), LoadTextureEntry);
    } else {
        st.loadFromResource = 1;
        Resource r = FindResource(name);
        loaded = r.data != nullptr && builder.LoadMemory(r.data, r.size, LoadTextureEntry);
    }
    if (!loaded) {
        DebugLog("X[%s]のオープンに失敗しました\n", name);
        if (!builder.LastError().empty()) DebugLog("X[%s]: %s\n", name, plat::LogText(builder.LastError()).c_str());
        return 0;
    }
    builder.SetQuality(quality == kRenderCurrentQuality ? st.renderQuality : quality);
    // -999 leaves the model at its own size; other values scale all three axes alike.
    if (scale != -999.0f) builder.Scale(scale, scale, scale);
    builder.SetPerspective(perspective != 0);
    st.meshTable[slot] = builder.CreateMesh();
    if (!st.meshTable[slot]) {
        DebugLog("メッシュの作成に失敗しました\n");
        return 0;
    }
    return 1;
}

int SetTextureTransparency(const char* textureName, int enable, uint32_t transparentArgb) {
    auto& st = State();
    if (textureName == nullptr) {
        for (auto& e : st.textureTable) {
            // Entries fill from the front and are only emptied all together, so the first one
            // without a texture ends the used part.
            if (!e.texture) break;
            e.texture->transparencyOn = enable != 0;
            e.texture->transparentArgb = transparentArgb;
        }
        return 1;
    }
    for (auto& e : st.textureTable)
        if (e.name[0] != '\0' && std::strcmp(e.name, textureName) == 0) {
            if (e.texture) {
                e.texture->transparencyOn = enable != 0;
                e.texture->transparentArgb = transparentArgb;
            }
            return 1;
        }
    return 0;
}

int SetMeshOpacity(int slot, int alpha) {
    if (!scene_detail::SceneUsable() || slot < 0 || slot > 255 || alpha < 0 || alpha > 255) return 0;
    auto& mesh = State().meshTable[slot];
    if (!mesh) return 0;
    // The mesh belongs to the slot, so the change reaches each object showing it. Only the top
    // byte is replaced: 0xFF336699 with alpha 128 becomes 0x80336699.
    for (Material& m : mesh->mesh.materials)
        m.faceArgb = (m.faceArgb & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
    return 1;
}

// The empty name is what marks an entry as free. Resetting the pointer drops only the table's
// share: a mesh still holding the texture keeps it, but SetTextureTransparency no longer finds it,
// and the next load of that name makes a new one.
void UnloadTextures() {
    for (auto& e : State().textureTable) {
        e.name[0] = '\0';
        e.texture.reset();
    }
}

int LoadAnimation(const char* name, AnimationSet* set, Frame* parent) {
    if (!scene_detail::SceneUsable() || name == nullptr || parent == nullptr) return 0;
    auto& st = State();
    std::string error;
    bool loaded;
    if (std::strchr(name, '.') != nullptr) {
        st.loadFromResource = 0;
        loaded = LoadFrameHierarchyFile(DataPath(name).c_str(), parent, set, LoadTextureEntry, st.renderQuality, &error);
    } else {
        st.loadFromResource = 1;
        Resource r = FindResource(name);
        loaded = r.data != nullptr &&
                 LoadFrameHierarchy(r.data, r.size, parent, set, LoadTextureEntry, st.renderQuality, &error);
    }
    if (!loaded) {
        DebugLog("X[%s]のオープンに失敗しました\n", name);
        if (!error.empty()) DebugLog("X[%s]: %s\n", name, plat::LogText(error).c_str());
        return 0;
    }
    // Renames parent itself too, and only after a successful load; on failure the caller has to
    // deal with parent, as CreateAnimated does.
    NameFrames(parent);
    return 1;
}
