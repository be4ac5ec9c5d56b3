// pick.h - ray picking against a built mesh: a bounding-volume hierarchy made
// once when the mesh is built, then the nearest triangle along a ray. Faces are
// hit from either side. Triangle tests run in double, so a pick gives the same
// bits for the same input on every run.
#pragma once
#include <cstdint>
#include <utility>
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
    // The same hit when it lies within reach (t <= reach), else false: a short
    // probe visits only the boxes its segment crosses.
    bool NearestWithin(const Vec3& origin, const Vec3& direction, double reach, PickHit* hit) const;
    // The same answers by testing every triangle (kept for checks and benchmarks).
    bool NearestBruteForce(const Vec3& origin, const Vec3& direction, PickHit* hit) const;
    bool NearestBruteForceWithin(const Vec3& origin, const Vec3& direction, double reach, PickHit* hit) const;
    size_t NodeCount() const { return nodes_.size(); }
    // Whether the hierarchy was built from a mesh of this many faces and positions.
    bool BuiltFrom(const Mesh& mesh) const {
        return !nodes_.empty() && mesh.faces.size() == faces_ && mesh.positions.size() == positions_;
    }

    // What a region makes of a box of the hierarchy.
    enum class Overlap { Out, Partly, In };
    // The faces a region can hold: test(lo, hi) judges a box (mesh coordinates,
    // a little larger than its faces), visit(face) is called once for every face
    // in a box the region does not miss, in no particular order. Faces that the
    // tree left out (bad indices, vertices not finite) are never visited.
    template <class Test, class Visit>
    void Faces(Test&& test, Visit&& visit) const {
        if (nodes_.empty()) return;
        uint32_t stack[64];
        int sp = 0;
        stack[sp++] = 0;
        while (sp > 0) {
            const uint32_t i = stack[--sp];
            const Node& n = nodes_[i];
            const Overlap o = test(n.lo, n.hi);
            if (o == Overlap::Out) continue;
            if (o == Overlap::In || n.count > 0 || sp + 2 > 64) {
                for (uint32_t t = ranges_[i].first; t < ranges_[i].second; ++t) visit(tris_[t].face);
                continue;
            }
            stack[sp++] = n.first + 1;
            stack[sp++] = n.first;
        }
    }

private:
    struct Node {
        float lo[3], hi[3];
        uint32_t first;  // leaf: first triangle; inner: left child (the right one follows it)
        uint32_t count;  // triangles in a leaf; 0 for an inner node
    };
    struct Tri {
        Vec3d p0, e1, e2;
        uint32_t face;
    };
    // The walk's copy of the hierarchy: each inner node holds the boxes of its
    // two children axis by axis ([axis][child]), so that one 64-byte line tests
    // both at once. A child is another pair (its index) or a leaf (kLeaf, its
    // first triangle and its count).
    struct alignas(64) Pair {
        float lo[3][2], hi[3][2];
        uint32_t child[2];
    };
    static constexpr uint32_t kLeaf = 0x80000000u;
    // Where a short probe begins: square cells over the mesh's two widest
    // axes, their size doubling from level to level, each cell widened by half
    // its size on every side. A segment that fits in a widened cell can meet no
    // triangle of a leaf whose box does not touch that cell. Fine levels list
    // those leaves (their boxes two by two, as pairs); coarser ones keep the
    // deepest part of the hierarchy that holds them all.
    struct StartLevel {
        uint32_t n[2];                // cells along each axis
        double size, inv;             // a cell's size across (size0 * 2^L) and its inverse
        std::vector<uint32_t> refs;   // a pair or a leaf (kLeaf alone: nothing there)
        std::vector<uint32_t> lists;  // or: cell c's pairs are cellPairs_[lists[c], lists[c + 1])
    };
    struct Starts {
        int axis[2] = {0, 2};
        double origin[2] = {0, 0}, size0 = 0;  // the cells of level L are size0 * 2^L across
        std::vector<StartLevel> levels;
    };
    struct Start {
        uint32_t ref;          // a pair or leaf to walk from
        uint32_t begin, end;   // or, when begin < end, the leaves in these cellPairs_
    };
    void BuildStarts();
    bool StartOf(const double o[3], const double d[3], double reach, Start* start) const;
    template <unsigned Zero>
    bool Walk(const double o[3], const double d[3], double reach, PickHit* hit) const;
    std::vector<Node> nodes_;
    std::vector<Pair> pairs_;
    uint32_t rootRef_ = 0;
    bool walkable_ = false;
    Starts starts_;
    std::vector<Pair> cellPairs_;
    std::vector<Tri> tris_;
    std::vector<std::pair<uint32_t, uint32_t>> ranges_;
    size_t faces_ = 0, positions_ = 0;  // per node: its triangles in tris_
};

// Ray against one triangle (p0, p0 + e1, p0 + e2), both sides; t >= 0 only.
bool RayTriangle(const Vec3d& o, const Vec3d& d, const Vec3d& p0, const Vec3d& e1, const Vec3d& e2, double* t);

}  // namespace plat::r3d
