// scene_query.cpp - the read-only questions of scene_query.h, each under the
// scene's lock (the game thread may be loading or rendering meanwhile).
#include "scene/scene_query.h"

#include <mutex>

#include "scene/scene_local.h"

using scene_detail::State;

// Answers questions about the loaded scene by scanning the mesh and texture tables and the root
// frame in the shared SceneState. Each function takes the state's recursive mutex before its first
// read and holds it until it returns, so one answer is consistent in itself, but two calls in a
// row may straddle a change made by another thread.
int LoadedMeshCount() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    int n = 0;
    for (const auto& m : st.meshTable) n += m ? 1 : 0;
    return n;
}

bool MeshSlotLoaded(int slot) {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    return slot >= 0 && slot < 256 && st.meshTable[slot] != nullptr;
}

int LoadedTextureCount() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    int n = 0;
    for (const auto& t : st.textureTable) n += t.texture ? 1 : 0;
    return n;
}

size_t SceneRootChildCount() {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    return st.scene != nullptr ? st.scene->Children().size() : 0;
}

bool MeshVertexUv(int slot, float x, float y, float z, float* u, float* v) {
    auto& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    // A slot out of range must be refused before the table is indexed. On failure u and v stay
    // unwritten.
    if (slot < 0 || slot >= 256 || st.meshTable[slot] == nullptr) return false;
    const plat::r3d::Mesh& m = st.meshTable[slot]->mesh;
    // Coordinates are stored as pairs, so vertex i needs entry 2i + 1; with five floats, only
    // vertices 0 and 1 can match.
    for (size_t i = 0; i < m.positions.size() && 2 * i + 1 < m.uvs.size(); ++i)
        if (m.positions[i].x == x && m.positions[i].y == y && m.positions[i].z == z) {
            *u = m.uvs[2 * i];
            *v = m.uvs[2 * i + 1];
            return true;
        }
    return false;
}
