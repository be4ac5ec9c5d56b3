// pick.h - ray picking against a built mesh: a bounding-volume hierarchy made
// once when the mesh is built, then the nearest triangle along a ray. Faces are
// hit from either side. Triangle tests run in double, so a pick gives the same
// bits for the same input on every run.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/render3d/mesh_data.h"

namespace plat::r3d {

struct PickHit {
    double t = 0.0;        // ray parameter: hit = origin + t * direction
    uint32_t face = 0;     // index into Mesh::faces
};

class PickTree {
public:
    // Builds the hierarchy over the mesh's faces (positions as they are now).
    void Build(const Mesh& mesh);
    bool Empty() const { return nodes_.empty(); }
    // Nearest hit with t >= 0 along the ray (mesh coordinates); false when none.
    bool Nearest(const Vec3& origin, const Vec3& direction, PickHit* hit) const;
    // The same answer by testing every triangle (kept for checks and benchmarks).
    bool NearestBruteForce(const Vec3& origin, const Vec3& direction, PickHit* hit) const;
    size_t NodeCount() const { return nodes_.size(); }

private:
    struct Node {
        float lo[3], hi[3];
        uint32_t first;  // leaf: first triangle; inner: left child (the right one follows it)
        uint32_t count;  // triangles in a leaf; 0 for an inner node
    };
    struct Tri {
        double p0[3], e1[3], e2[3];
        uint32_t face;
    };
    std::vector<Node> nodes_;
    std::vector<Tri> tris_;
};

// Ray against one triangle (p0, p0 + e1, p0 + e2), both sides; t >= 0 only.
bool RayTriangle(const double o[3], const double d[3], const double p0[3], const double e1[3],
                 const double e2[3], double* t);

}  // namespace plat::r3d
