// rasterizer.h - the software rasterizer of the 3D layer: draws the meshes of
// mesh_data.h into a pixel surface with a Z-buffer, back-face culling, clipping,
// flat / Gouraud / unlit / wireframe qualities, textures and sorted blending.
// One frame is Begin, any number of Draw, then End. Deterministic: the same
// calls give the same pixels, whatever the number of render threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render3d/mesh_data.h"
#include "platform/render3d/pick.h"
#include "platform/surface.h"

namespace plat::r3d {

class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Starts a frame on target: clears the view's rectangle to the background
    // colour and the Z-buffer (owned here, sized to the target). lights are in
    // scene coordinates; ambient lights are among them.
    void Begin(Surface& target, const RenderView& view, const std::vector<Light>& lights);

    // Draws a mesh placed by world (mesh -> scene). With one thread opaque
    // faces are drawn now and blended ones (material alpha < 255) queued for
    // End; with more the whole mesh is worked on at End, on the pool. So the
    // mesh, its boxes and its textures must stay alive and unchanged until End.
    // Ignored outside Begin/End. With boxes (the mesh's pick hierarchy, built
    // from its positions as they are), the faces of boxes wholly out of view
    // cost nothing; the pixels are the same.
    void Draw(const Mesh& mesh, const Mat4& world, const PickTree* boxes = nullptr);

    // Draws the queued blended faces back to front and finishes the frame.
    void End();

    // Triangles drawn since this rasterizer was made (faces that survived
    // culling and clipping), for the triangle read-out.
    uint64_t TrianglesDrawn() const;

    // Threads that make a frame (1: all on the caller's thread, as the fills
    // are made; more: at End the meshes are transformed, lit and clipped in
    // chunks of faces side by side, their fills recorded and played back in
    // bands of rows, the caller's thread among them). A new rasterizer takes
    // KORRIN_RENDER_THREADS, or the machine's cores up to 8. Not inside a frame.
    void SetThreads(int threads);
    int Threads() const;

    // With more than one thread, frames go to the pool only when they need it:
    // while the calling thread alone would be busy with them more than a quarter
    // of the time (measured each tenth of a second; back to one thread below
    // an eighth), and never for a frame of fewer faces than this
    // (its Draws together). Sharing costs more CPU in all; the pixels are the
    // same either way. 4,096 for a new rasterizer; 0 puts every frame on the
    // pool. Not inside a frame.
    void SetAloneBelowFaces(size_t faces);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Projects a scene point through the view to screen pixels (sub-pixel, not
// rounded). False, with *x and *y set to 0, when the point is not in front of
// the camera (camera-space z <= 0) or the result is not finite.
bool ProjectPoint(const RenderView& view, const Vec3& scenePoint, float* x, float* y);

}  // namespace plat::r3d
