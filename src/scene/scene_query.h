// scene_query.h - what the scene holds now, read only: the meshes and textures
// loaded, the objects in the scene and where a mesh puts a vertex on its
// texture. For tests and tools that check what a screen left behind or what a
// call did, without the tables behind Scene3D.
#pragma once
#include <cstddef>

// Mesh slots (of the 256) that hold a mesh, and whether slot does.
int LoadedMeshCount();
bool MeshSlotLoaded(int slot);
// Shared textures loaded (of the 256).
int LoadedTextureCount();
// Frames hanging directly from the scene's root: every object created and not
// yet released, and the camera; 0 before the scene is created.
size_t SceneRootChildCount();
// The texture coordinates that the mesh in slot gives its first vertex at
// (x, y, z), as WrapTexture left them; false when the slot is empty or no
// vertex of its mesh lies exactly there.
bool MeshVertexUv(int slot, float x, float y, float z, float* u, float* v);
