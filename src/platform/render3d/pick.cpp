// pick.cpp - the bounding-volume hierarchy of a mesh and the nearest-hit ray query.
// Built top-down with a binned surface-area split; boxes are widened a little so
// that a box test in float never rejects a triangle the double test would hit.
// A short probe (the car's front and side probes) starts from a grid cell that
// lists the few leaves its segment can meet, instead of from the root. Which
// boxes are tested never changes the answer: the nearest hit, ties to the
// lower face, among all triangles a box test lets through.
#include "platform/render3d/pick.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/render3d/math3d.h"

namespace plat::r3d {
namespace {

constexpr uint32_t kLeafSize = 4;
constexpr int kBins = 12;

struct Box {
    double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
    void Grow(const double p[3]) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    void Grow(const Box& b) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
        }
    }
    double Area() const {
        double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        if (dx < 0 || dy < 0 || dz < 0) return 0.0;
        return dx * dy + dy * dz + dz * dx;
    }
};

// std::nextafter(x, -inf) and (x, +inf) for a float, without the library
// call: the same bits for every float (checked over all of them).
inline float NextBelow(float x) {
    if (!(x == x) || x == -std::numeric_limits<float>::infinity()) return x;
    if (x == 0.0f) return -std::numeric_limits<float>::denorm_min();
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    b = x > 0.0f ? b - 1 : b + 1;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
inline float NextAbove(float x) { return -NextBelow(-x); }

struct BuildTri {
    Box box;
    double centre[3];
};

}  // namespace

namespace {

// Inline in the walk and the every-triangle loop alike.
inline bool HitTriangle(const Vec3d& o, const Vec3d& d, const Vec3d& p0, const Vec3d& e1, const Vec3d& e2,
                        double* t) {
    // Moller-Trumbore, inclusive on the edges so that a ray through a shared edge
    // hits (at least) one of the two triangles.
    const Vec3d p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double inv = 1.0 / det;
    const Vec3d s = Sub(o, p0);
    const double u = Dot(s, p) * inv;
    if (u < 0.0 || u > 1.0) return false;
    const Vec3d q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    const double tt = Dot(e2, q) * inv;
    if (!(tt >= 0.0) || !std::isfinite(tt)) return false;
    *t = tt;
    return true;
}

}  // namespace

bool RayTriangle(const Vec3d& o, const Vec3d& d, const Vec3d& p0, const Vec3d& e1, const Vec3d& e2, double* t) {
    return HitTriangle(o, d, p0, e1, e2, t);
}

void PickTree::Build(const Mesh& mesh) {
    nodes_.clear();
    tris_.clear();
    ranges_.clear();
    pairs_.clear();
    cellPairs_.clear();
    starts_ = Starts{};
    rootRef_ = 0;
    walkable_ = false;
    faces_ = mesh.faces.size();
    positions_ = mesh.positions.size();
    const size_t n = mesh.faces.size();
    std::vector<BuildTri> bt;
    bt.reserve(n);
    std::vector<Tri> all;
    all.reserve(n);
    for (size_t f = 0; f < n; ++f) {
        const Face& face = mesh.faces[f];
        if (face.v[0] >= mesh.positions.size() || face.v[1] >= mesh.positions.size() ||
            face.v[2] >= mesh.positions.size())
            continue;
        const Vec3& a = mesh.positions[face.v[0]];
        const Vec3& b = mesh.positions[face.v[1]];
        const Vec3& c = mesh.positions[face.v[2]];
        Tri t;
        t.p0 = Widen(a);
        t.e1 = Sub(Widen(b), Widen(a));
        t.e2 = Sub(Widen(c), Widen(a));
        t.face = static_cast<uint32_t>(f);
        BuildTri b3;
        double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
        b3.box.Grow(pa);
        b3.box.Grow(pb);
        b3.box.Grow(pc);
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            b3.centre[k] = 0.5 * (b3.box.lo[k] + b3.box.hi[k]);
            finite = finite && std::isfinite(b3.box.lo[k]) && std::isfinite(b3.box.hi[k]);
        }
        if (!finite) continue;  // a vertex at infinity or NaN cannot be hit sensibly
        bt.push_back(b3);
        all.push_back(t);
    }
    if (bt.empty()) return;
    // A leaf's reference packs its first triangle into 28 bits and its count
    // into 3; a larger mesh is answered by testing every triangle.
    static_assert(kLeafSize < 8);
    walkable_ = bt.size() < (size_t(1) << 28);

    std::vector<uint32_t> order(bt.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    nodes_.reserve(2 * bt.size() / kLeafSize + 2);

    struct Job {
        uint32_t node, begin, end;
    };
    std::vector<Job> stack;
    std::vector<uint32_t> later;
    later.reserve(order.size());
    nodes_.push_back({});
    ranges_.push_back({});
    stack.push_back({0, 0, static_cast<uint32_t>(order.size())});
    while (!stack.empty()) {
        Job job = stack.back();
        stack.pop_back();
        Box box, cbox;
        for (uint32_t i = job.begin; i < job.end; ++i) {
            box.Grow(bt[order[i]].box);
            cbox.Grow(bt[order[i]].centre);
        }
        Node& node = nodes_[job.node];
        ranges_[job.node] = {job.begin, job.end};
        for (int k = 0; k < 3; ++k) {
            // Widen so that float rounding in the box test stays conservative.
            double pad = 1e-5 * (std::fabs(box.lo[k]) + std::fabs(box.hi[k]) + (box.hi[k] - box.lo[k])) + 1e-7;
            node.lo[k] = NextBelow(static_cast<float>(box.lo[k] - pad));
            node.hi[k] = NextAbove(static_cast<float>(box.hi[k] + pad));
        }
        const uint32_t count = job.end - job.begin;
        uint32_t mid = job.begin;
        if (count > kLeafSize) {
            // Binned surface-area heuristic over the widest axis of the centres.
            int axis = 0;
            double ext[3];
            for (int k = 0; k < 3; ++k) ext[k] = cbox.hi[k] - cbox.lo[k];
            if (ext[1] > ext[axis]) axis = 1;
            if (ext[2] > ext[axis]) axis = 2;
            if (ext[axis] > 0.0) {
                Box bins[kBins];
                uint32_t counts[kBins] = {};
                const double scale = kBins / ext[axis];
                auto binOf = [&](uint32_t i) {
                    int b = static_cast<int>((bt[i].centre[axis] - cbox.lo[axis]) * scale);
                    return std::clamp(b, 0, kBins - 1);
                };
                for (uint32_t i = job.begin; i < job.end; ++i) {
                    int b = binOf(order[i]);
                    bins[b].Grow(bt[order[i]].box);
                    ++counts[b];
                }
                double bestCost = std::numeric_limits<double>::infinity();
                int bestSplit = -1;
                // The bins left of each split grown from the left, those right of
                // it from the right: the same boxes as growing each side afresh.
                Box rights[kBins];
                uint32_t rightCounts[kBins] = {};
                {
                    Box r;
                    uint32_t nr = 0;
                    for (int b = kBins - 1; b >= 1; --b) {
                        if (counts[b]) {
                            r.Grow(bins[b]);
                            nr += counts[b];
                        }
                        rights[b] = r;
                        rightCounts[b] = nr;
                    }
                }
                Box l;
                uint32_t nl = 0;
                for (int s = 1; s < kBins; ++s) {
                    if (counts[s - 1]) {
                        l.Grow(bins[s - 1]);
                        nl += counts[s - 1];
                    }
                    const Box& r = rights[s];
                    const uint32_t nr = rightCounts[s];
                    if (nl == 0 || nr == 0) continue;
                    double cost = l.Area() * nl + r.Area() * nr;
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestSplit = s;
                    }
                }
                if (bestSplit > 0) {
                    // A stable partition, through one buffer for the whole build.
                    uint32_t w = job.begin;
                    later.clear();
                    for (uint32_t i = job.begin; i < job.end; ++i) {
                        const uint32_t t = order[i];
                        if (binOf(t) < bestSplit) {
                            order[w++] = t;
                        } else {
                            later.push_back(t);
                        }
                    }
                    std::copy(later.begin(), later.end(), order.begin() + w);
                    mid = w;
                }
            }
            if (mid == job.begin || mid == job.end) {
                // All centres in one bin (or on one point): split the list in half.
                mid = job.begin + count / 2;
                std::nth_element(order.begin() + job.begin, order.begin() + mid, order.begin() + job.end,
                                 [&](uint32_t a, uint32_t b) {
                                     if (bt[a].centre[axis] != bt[b].centre[axis])
                                         return bt[a].centre[axis] < bt[b].centre[axis];
                                     return a < b;
                                 });
            }
        }
        if (count <= kLeafSize) {
            node.first = job.begin;
            node.count = count;
            continue;
        }
        // The two children sit side by side; the left one's index is stored.
        uint32_t left = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
        uint32_t right = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
        ranges_.resize(nodes_.size());
        nodes_[job.node].first = left;
        nodes_[job.node].count = 0;
        stack.push_back({right, mid, job.end});
        stack.push_back({left, job.begin, mid});
    }
    // Triangles in leaf order.
    tris_.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) tris_.push_back(all[order[i]]);

    // The walk's copy: a pair per inner node, made in the nodes' order (a
    // parent before its children), holding its children's boxes.
    std::vector<uint32_t> pairOf(nodes_.size(), 0);
    uint32_t inner = 0;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].count == 0) pairOf[i] = inner++;
    pairs_.assign(inner, Pair{});
    auto ref = [&](uint32_t i) {
        const Node& c = nodes_[i];
        return c.count > 0 ? kLeaf | (c.first << 3) | c.count : pairOf[i];
    };
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].count > 0) continue;
        Pair& p = pairs_[pairOf[i]];
        for (uint32_t c = 0; c < 2; ++c) {
            const Node& child = nodes_[nodes_[i].first + c];
            for (int k = 0; k < 3; ++k) {
                p.lo[k][c] = child.lo[k];
                p.hi[k][c] = child.hi[k];
            }
            p.child[c] = ref(nodes_[i].first + c);
        }
    }
    rootRef_ = ref(0);
    BuildStarts();
}

namespace {

// The widened cell c of a level whose cells are s across, on one axis.
inline double CellLo(double origin, double s, uint32_t c) { return origin + (double(c) - 0.5) * s; }
inline double CellHi(double origin, double s, uint32_t c) { return origin + (double(c) + 1.5) * s; }

// Lists are kept for the levels whose cells are at least a leaf across and at
// most this many leaves across: finer ones would hold each leaf many times,
// coarser ones long lists.
constexpr double kListCellsPerLeaf = 2.0;

}  // namespace

void PickTree::BuildStarts() {
    starts_ = Starts{};
    cellPairs_.clear();
    const Node& root = nodes_[0];
    double ext[3];
    for (int k = 0; k < 3; ++k) ext[k] = double(root.hi[k]) - double(root.lo[k]);
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return ext[a] > ext[b]; });
    const int a0 = order[0], a1 = order[1];
    // Level 0's cells about a leaf across, and no more than 256 along an axis.
    std::vector<uint32_t> leaves;
    double leafExt = 0.0;
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (n.count == 0) continue;
        leafExt += std::max(double(n.hi[a0]) - n.lo[a0], double(n.hi[a1]) - n.lo[a1]);
        leaves.push_back(i);
    }
    leafExt /= double(leaves.size());
    const double s0 = std::max(leafExt, std::max(ext[a0], ext[a1]) / 256.0);
    if (!(s0 > 0.0) || !std::isfinite(s0)) return;
    starts_.axis[0] = a0;
    starts_.axis[1] = a1;
    starts_.origin[0] = root.lo[a0];
    starts_.origin[1] = root.lo[a1];
    starts_.size0 = s0;
    for (int level = 0; level < 24; ++level) {
        const double s = std::ldexp(s0, level);
        StartLevel l;
        l.size = s;
        l.inv = 1.0 / s;
        l.n[0] = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(ext[a0] / s)));
        l.n[1] = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(ext[a1] / s)));
        starts_.levels.push_back(std::move(l));
        if (starts_.levels.back().n[0] == 1 && starts_.levels.back().n[1] == 1) break;
    }
    const int top = static_cast<int>(starts_.levels.size()) - 1;
    for (int level = top; level >= 0; --level) {
        StartLevel& l = starts_.levels[level];
        const double s = l.size;
        const size_t cells = size_t(l.n[0]) * l.n[1];
        if (s <= kListCellsPerLeaf * leafExt && top > 0) {
            // Every leaf into the cells it touches (counted first, then placed).
            auto range = [&](int a, const Node& n, uint32_t* c0, uint32_t* c1) {
                const int k = starts_.axis[a];
                const double o = starts_.origin[a];
                const uint32_t last = l.n[a] - 1;
                // From the arithmetic's guess, then the exact test decides.
                uint32_t i = static_cast<uint32_t>(std::clamp(std::floor((double(n.lo[k]) - o) / s - 1.5), 0.0, double(last)));
                while (i > 0 && CellHi(o, s, i - 1) >= n.lo[k]) --i;
                while (i < last && CellHi(o, s, i) < n.lo[k]) ++i;
                uint32_t j = static_cast<uint32_t>(std::clamp(std::floor((double(n.hi[k]) - o) / s + 0.5), 0.0, double(last)));
                while (j < last && CellLo(o, s, j + 1) <= n.hi[k]) ++j;
                while (j > 0 && CellLo(o, s, j) > n.hi[k]) --j;
                *c0 = i;
                *c1 = j;
                return CellHi(o, s, i) >= n.lo[k] && CellLo(o, s, j) <= n.hi[k] && i <= j;
            };
            std::vector<uint32_t> span(4 * leaves.size());
            std::vector<uint32_t> count(cells + 1, 0);
            for (size_t e = 0; e < leaves.size(); ++e) {
                const Node& n = nodes_[leaves[e]];
                uint32_t* r = &span[4 * e];
                if (!range(0, n, &r[0], &r[1]) || !range(1, n, &r[2], &r[3])) {
                    r[0] = 1, r[1] = 0;  // touches no cell
                    continue;
                }
                for (uint32_t j = r[2]; j <= r[3]; ++j)
                    for (uint32_t i = r[0]; i <= r[1]; ++i) ++count[size_t(j) * l.n[0] + i + 1];
            }
            for (size_t c = 0; c < cells; ++c) count[c + 1] += count[c];
            std::vector<uint32_t> members(count[cells]);
            std::vector<uint32_t> fill(count.begin(), count.end() - 1);
            for (size_t e = 0; e < leaves.size(); ++e) {
                const uint32_t* r = &span[4 * e];
                if (r[0] > r[1]) continue;
                for (uint32_t j = r[2]; j <= r[3]; ++j)
                    for (uint32_t i = r[0]; i <= r[1]; ++i) members[fill[size_t(j) * l.n[0] + i]++] = leaves[e];
            }
            // Two by two into pairs; an odd one out shares its pair with a leaf
            // of no triangles.
            l.lists.assign(cells + 1, 0);
            cellPairs_.reserve(cellPairs_.size() + (count[cells] + cells) / 2);
            for (size_t c = 0; c < cells; ++c) {
                l.lists[c] = static_cast<uint32_t>(cellPairs_.size());
                for (uint32_t m = count[c]; m < count[c + 1]; m += 2) {
                    Pair p{};
                    for (uint32_t e = 0; e < 2; ++e) {
                        const Node& n = nodes_[members[m + e < count[c + 1] ? m + e : m]];
                        for (int k = 0; k < 3; ++k) {
                            p.lo[k][e] = n.lo[k];
                            p.hi[k][e] = n.hi[k];
                        }
                        p.child[e] = m + e < count[c + 1] ? kLeaf | (n.first << 3) | n.count : kLeaf;
                    }
                    cellPairs_.push_back(p);
                }
            }
            l.lists[cells] = static_cast<uint32_t>(cellPairs_.size());
            continue;
        }
        // From the top level down: a widened cell lies within its parent's, so
        // its part of the hierarchy lies within the parent's too.
        l.refs.assign(cells, rootRef_);
        for (uint32_t j = 0; j < l.n[1]; ++j)
            for (uint32_t i = 0; i < l.n[0]; ++i) {
                const double lo0 = CellLo(starts_.origin[0], s, i), hi0 = CellHi(starts_.origin[0], s, i);
                const double lo1 = CellLo(starts_.origin[1], s, j), hi1 = CellHi(starts_.origin[1], s, j);
                uint32_t r = rootRef_;
                if (level < top) {
                    const StartLevel& up = starts_.levels[level + 1];
                    r = up.refs[size_t(j / 2) * up.n[0] + i / 2];
                }
                // Down while only one child's box touches the cell.
                while (!(r & kLeaf)) {
                    const Pair& p = pairs_[r];
                    bool touch[2];
                    for (int c = 0; c < 2; ++c)
                        touch[c] = p.lo[a0][c] <= hi0 && p.hi[a0][c] >= lo0 && p.lo[a1][c] <= hi1 &&
                                   p.hi[a1][c] >= lo1;
                    if (touch[0] && touch[1]) break;
                    if (!touch[0] && !touch[1]) {
                        r = kLeaf;  // no triangle there at all
                        break;
                    }
                    r = p.child[touch[0] ? 0 : 1];
                }
                l.refs[size_t(j) * l.n[0] + i] = r;
            }
    }
}

bool PickTree::StartOf(const double o[3], const double d[3], double reach, Start* start) const {
    if (starts_.levels.empty() || !(reach < std::numeric_limits<double>::infinity())) return false;
    double lo[2], hi[2];
    for (int a = 0; a < 2; ++a) {
        const int k = starts_.axis[a];
        const double end = o[k] + reach * d[k];
        lo[a] = std::min(o[k], end);
        hi[a] = std::max(o[k], end);
    }
    const double ext = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    if (!(ext >= 0.0)) return false;  // not finite
    const int levels = static_cast<int>(starts_.levels.size());
    int level = 0;
    while (level < levels && starts_.levels[level].size < ext) ++level;
    for (; level < levels; ++level) {
        const StartLevel& l = starts_.levels[level];
        const double s = l.size;
        uint32_t c[2];
        bool fits = true;
        for (int a = 0; a < 2 && fits; ++a) {
            // The cell of the segment's middle (the test below is exact).
            const double x = (0.5 * (lo[a] + hi[a]) - starts_.origin[a]) * l.inv;
            if (!(x >= 0.0 && x < double(l.n[a]))) return false;  // centred outside the mesh's box
            c[a] = static_cast<uint32_t>(x);
            fits = lo[a] >= CellLo(starts_.origin[a], s, c[a]) && hi[a] <= CellHi(starts_.origin[a], s, c[a]);
        }
        if (!fits) continue;
        const size_t cell = size_t(c[1]) * l.n[0] + c[0];
        if (!l.lists.empty()) {
            start->ref = kLeaf;
            start->begin = l.lists[cell];
            start->end = l.lists[cell + 1];
        } else {
            start->ref = l.refs[cell];
            start->begin = start->end = 0;
        }
        return true;
    }
    return false;
}

bool PickTree::Nearest(const Vec3& origin, const Vec3& direction, PickHit* hit) const {
    return NearestWithin(origin, direction, std::numeric_limits<double>::infinity(), hit);
}

bool PickTree::NearestWithin(const Vec3& origin, const Vec3& direction, double reach, PickHit* hit) const {
    if (nodes_.empty()) return false;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return false;
    // Boxes and hits beyond the reach are passed over; the best hit so far
    // narrows the search further.
    if (!(reach >= 0.0)) return false;
    if (!walkable_) return NearestBruteForceWithin(origin, direction, reach, hit);
    // The axes along which the ray does not move, known to the walk's code: the
    // ground probe (straight down) tests only where its origin lies on two axes.
    const unsigned zero = (d[0] == 0.0 ? 1u : 0u) | (d[1] == 0.0 ? 2u : 0u) | (d[2] == 0.0 ? 4u : 0u);
    switch (zero) {
    case 0: return Walk<0>(o, d, reach, hit);
    case 1: return Walk<1>(o, d, reach, hit);
    case 2: return Walk<2>(o, d, reach, hit);
    case 3: return Walk<3>(o, d, reach, hit);
    case 4: return Walk<4>(o, d, reach, hit);
    case 5: return Walk<5>(o, d, reach, hit);
    default: return Walk<6>(o, d, reach, hit);
    }
}

namespace {

// Two doubles side by side: the two boxes of a pair tested at once, each lane
// computed exactly as one scalar double would be.
#if defined(__SSE2__)
struct D2 {
    __m128d v;
};
inline D2 Splat(double a) { return {_mm_set1_pd(a)}; }
inline D2 Load2f(const float* p) {
    return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}
inline D2 operator-(D2 a, D2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline D2 Min(D2 a, D2 b) { return {_mm_min_pd(a.v, b.v)}; }
inline D2 Max(D2 a, D2 b) { return {_mm_max_pd(a.v, b.v)}; }
// Bit c set when lane c has a <= b.
inline int LessEqual(D2 a, D2 b) { return _mm_movemask_pd(_mm_cmple_pd(a.v, b.v)); }
inline double Lane(D2 a, int c) { return c == 0 ? _mm_cvtsd_f64(a.v) : _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
#else
struct D2 {
    double v[2];
};
inline D2 Splat(double a) { return {{a, a}}; }
inline D2 Load2f(const float* p) { return {{p[0], p[1]}}; }
inline D2 operator-(D2 a, D2 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline D2 operator*(D2 a, D2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline D2 Min(D2 a, D2 b) { return {{a.v[0] < b.v[0] ? a.v[0] : b.v[0], a.v[1] < b.v[1] ? a.v[1] : b.v[1]}}; }
inline D2 Max(D2 a, D2 b) { return {{a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1]}}; }
inline int LessEqual(D2 a, D2 b) { return (a.v[0] <= b.v[0] ? 1 : 0) | (a.v[1] <= b.v[1] ? 2 : 0); }
inline double Lane(D2 a, int c) { return a.v[c]; }
#endif

}  // namespace

// The walk: nearest child first, the farther one waiting with the ray
// parameter where the ray enters it. Zero: the axes (bit k for axis k) along
// which the direction is zero; on those the origin must lie within the box.
template <unsigned Zero>
bool PickTree::Walk(const double o[3], const double d[3], double reach, PickHit* hit) const {
    const Vec3d ray{o[0], o[1], o[2]}, dir{d[0], d[1], d[2]};
    double inv[3];
    for (int k = 0; k < 3; ++k) inv[k] = 1.0 / d[k];  // +-inf for a zero component
    const D2 O[3] = {Splat(o[0]), Splat(o[1]), Splat(o[2])};
    const D2 I[3] = {Splat(inv[0]), Splat(inv[1]), Splat(inv[2])};
    double best = reach;
    uint32_t bestFace = 0;
    bool found = false;
    // Both boxes of a pair against the segment [0, best]: bit c set when the
    // ray enters box c at *entry lane c, within it.
    auto boxes = [&](const Pair& p, D2* entry) {
        D2 t0 = Splat(0.0), t1 = Splat(best);
        int inside = 3;
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
            const D2 lo = Load2f(p.lo[k]), hi = Load2f(p.hi[k]);
            if (Zero & (1u << k)) {
                inside &= LessEqual(lo, O[k]) & LessEqual(O[k], hi);
                continue;
            }
            const D2 a = (lo - O[k]) * I[k];
            const D2 b = (hi - O[k]) * I[k];
            t0 = Max(t0, Min(a, b));
            t1 = Min(t1, Max(a, b));
        }
        *entry = t0;
        return LessEqual(t0, t1) & inside;
    };
    auto leaf = [&](uint32_t ref) {
        const uint32_t first = (ref & ~kLeaf) >> 3, end = first + (ref & 7);
        for (uint32_t i = first; i < end; ++i) {
            const Tri& tr = tris_[i];
            double t;
            if (HitTriangle(ray, dir, tr.p0, tr.e1, tr.e2, &t)) {
                // Ties go to the lower face index, so the answer never depends on
                // the order in which the tree happens to be walked.
                if (t < best || (t == best && (!found || tr.face < bestFace))) {
                    best = t;
                    bestFace = tr.face;
                    found = true;
                }
            }
        }
    };
    auto answer = [&] {
        if (!found) return false;
        hit->t = best;
        hit->face = bestFace;
        return true;
    };

    Start start;
    if (StartOf(o, d, reach, &start)) {
        if (start.begin < start.end) {
            // A short probe in a cell of listed leaves: each box that the
            // segment (as far as the best hit so far) crosses, in list order.
            for (uint32_t q = start.begin; q < start.end; ++q) {
                const Pair& p = cellPairs_[q];
                D2 entry;
                const int hits = boxes(p, &entry);
                if (hits & 1) leaf(p.child[0]);
                if ((hits & 2) && !(Lane(entry, 1) > best)) leaf(p.child[1]);
            }
            return answer();
        }
    } else {
        // The root's own box first: a ray that misses the whole mesh stops here.
        const Node& n = nodes_[0];
        double t0 = 0.0, t1 = reach;
        for (int k = 0; k < 3; ++k) {
            if (Zero & (1u << k)) {
                if (o[k] < n.lo[k] || o[k] > n.hi[k]) return false;
                continue;
            }
            const double a = (n.lo[k] - o[k]) * inv[k];
            const double b = (n.hi[k] - o[k]) * inv[k];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        if (!(t0 <= t1)) return false;
        start.ref = rootRef_;
    }

    constexpr int kDepth = 64;
    uint32_t stack[kDepth];
    double waiting[kDepth];
    int sp = 0;
    uint32_t cur = start.ref;
    for (;;) {
        if (cur & kLeaf) {
            leaf(cur);
        } else {
            D2 entry;
            const int hits = boxes(pairs_[cur], &entry);
            if (hits == 3) {
                if (sp == kDepth) {
                    // Deeper than any tree we build; fall back rather than overflow.
                    return NearestBruteForceWithin({float(o[0]), float(o[1]), float(o[2])},
                                                   {float(d[0]), float(d[1]), float(d[2])}, reach, hit);
                }
                const double e0 = Lane(entry, 0), e1 = Lane(entry, 1);
                const Pair& pr = pairs_[cur];
                // The nearer child now, the farther one waits. Branches, not a
                // select: the next pair's address then need not wait for the
                // box test, the processor runs ahead on its guess (a select made
                // every probe a chain of memory waits: a third slower).
                if (e0 <= e1) {
                    stack[sp] = pr.child[1];
                    waiting[sp++] = e1;
                    cur = pr.child[0];
                } else {
                    stack[sp] = pr.child[0];
                    waiting[sp++] = e0;
                    cur = pr.child[1];
                }
                continue;
            }
            if (hits == 1) {
                cur = pairs_[cur].child[0];
                continue;
            }
            if (hits == 2) {
                cur = pairs_[cur].child[1];
                continue;
            }
        }
        // The next waiting node; one entered beyond the nearest hit so far holds
        // no nearer one (nor an equal one: its hits lie at or after its entry).
        for (;;) {
            if (sp == 0) return answer();
            --sp;
            if (!(waiting[sp] > best)) break;
        }
        cur = stack[sp];
    }
}

bool PickTree::NearestBruteForce(const Vec3& origin, const Vec3& direction, PickHit* hit) const {
    return NearestBruteForceWithin(origin, direction, std::numeric_limits<double>::infinity(), hit);
}

bool PickTree::NearestBruteForceWithin(const Vec3& origin, const Vec3& direction, double reach,
                                       PickHit* hit) const {
    const Vec3d o = Widen(origin), d = Widen(direction);
    if (!(reach >= 0.0)) return false;
    double best = reach;
    uint32_t bestFace = 0;
    bool found = false;
    for (const Tri& tr : tris_) {
        double t;
        if (HitTriangle(o, d, tr.p0, tr.e1, tr.e2, &t) &&
            (t < best || (t == best && (!found || tr.face < bestFace)))) {
            best = t;
            bestFace = tr.face;
            found = true;
        }
    }
    if (!found) return false;
    hit->t = best;
    hit->face = bestFace;
    return true;
}

}  // namespace plat::r3d
