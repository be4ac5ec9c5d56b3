// pick.cpp - the bounding-volume hierarchy of a mesh and the nearest-hit ray query.
// Built top-down with a binned surface-area split; boxes are widened a little so
// that a box test in float never rejects a triangle the double test would hit.
#include "platform/render3d/pick.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

struct BuildTri {
    Box box;
    double centre[3];
};

}  // namespace

bool RayTriangle(const double o[3], const double d[3], const double p0[3], const double e1[3],
                 const double e2[3], double* t) {
    // Moller-Trumbore, inclusive on the edges so that a ray through a shared edge
    // hits (at least) one of the two triangles.
    double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (det == 0.0 || !std::isfinite(det)) return false;
    double inv = 1.0 / det;
    double s[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    if (u < 0.0 || u > 1.0) return false;
    double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    double tt = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    if (!(tt >= 0.0) || !std::isfinite(tt)) return false;
    *t = tt;
    return true;
}

void PickTree::Build(const Mesh& mesh) {
    nodes_.clear();
    tris_.clear();
    ranges_.clear();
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
        t.p0[0] = a.x, t.p0[1] = a.y, t.p0[2] = a.z;
        t.e1[0] = double(b.x) - a.x, t.e1[1] = double(b.y) - a.y, t.e1[2] = double(b.z) - a.z;
        t.e2[0] = double(c.x) - a.x, t.e2[1] = double(c.y) - a.y, t.e2[2] = double(c.z) - a.z;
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

    std::vector<uint32_t> order(bt.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    nodes_.reserve(2 * bt.size() / kLeafSize + 2);

    struct Job {
        uint32_t node, begin, end;
    };
    std::vector<Job> stack;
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
            node.lo[k] = std::nextafter(static_cast<float>(box.lo[k] - pad), -std::numeric_limits<float>::infinity());
            node.hi[k] = std::nextafter(static_cast<float>(box.hi[k] + pad), std::numeric_limits<float>::infinity());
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
                for (int s = 1; s < kBins; ++s) {
                    Box l, r;
                    uint32_t nl = 0, nr = 0;
                    for (int b = 0; b < s; ++b) if (counts[b]) { l.Grow(bins[b]); nl += counts[b]; }
                    for (int b = s; b < kBins; ++b) if (counts[b]) { r.Grow(bins[b]); nr += counts[b]; }
                    if (nl == 0 || nr == 0) continue;
                    double cost = l.Area() * nl + r.Area() * nr;
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestSplit = s;
                    }
                }
                if (bestSplit > 0) {
                    auto it = std::stable_partition(order.begin() + job.begin, order.begin() + job.end,
                                                    [&](uint32_t i) { return binOf(i) < bestSplit; });
                    mid = static_cast<uint32_t>(it - order.begin());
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
    tris_.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) tris_[i] = all[order[i]];
}

bool PickTree::Nearest(const Vec3& origin, const Vec3& direction, PickHit* hit) const {
    return NearestWithin(origin, direction, std::numeric_limits<double>::infinity(), hit);
}

bool PickTree::NearestWithin(const Vec3& origin, const Vec3& direction, double reach, PickHit* hit) const {
    if (nodes_.empty()) return false;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return false;
    double inv[3];
    for (int k = 0; k < 3; ++k) inv[k] = 1.0 / d[k];  // +-inf for a zero component

    const bool axisParallel = d[0] == 0.0 || d[1] == 0.0 || d[2] == 0.0;
    auto boxEntry = [&](const Node& n, double tMax, double* tEnter) {
        double t0 = 0.0, t1 = tMax;
        if (!axisParallel) {
            // The same interval as below, without a branch per axis: t0 only
            // grows and t1 only shrinks, so testing them once at the end
            // rejects the same boxes.
            for (int k = 0; k < 3; ++k) {
                const double a = (n.lo[k] - o[k]) * inv[k];
                const double b = (n.hi[k] - o[k]) * inv[k];
                t0 = std::max(t0, std::min(a, b));
                t1 = std::min(t1, std::max(a, b));
            }
            *tEnter = t0;
            return t0 <= t1;
        }
        for (int k = 0; k < 3; ++k) {
            if (d[k] == 0.0) {
                if (o[k] < n.lo[k] || o[k] > n.hi[k]) return false;
                continue;
            }
            double a = (n.lo[k] - o[k]) * inv[k];
            double b = (n.hi[k] - o[k]) * inv[k];
            if (a > b) std::swap(a, b);
            if (a > t0) t0 = a;
            if (b < t1) t1 = b;
            if (t0 > t1) return false;
        }
        *tEnter = t0;
        return true;
    };

    // Boxes and hits beyond the reach are passed over; the best hit so far
    // narrows the search further.
    if (!(reach >= 0.0)) return false;
    double best = reach;
    uint32_t bestFace = 0;
    bool found = false;
    // Each waiting node with the ray parameter where the ray enters its box.
    uint32_t stack[64];
    double entry[64];
    int sp = 0;
    double enter;
    if (!boxEntry(nodes_[0], best, &enter)) return false;
    stack[sp] = 0;
    entry[sp++] = enter;
    while (sp > 0) {
        --sp;
        // A box entered beyond the nearest hit so far holds no nearer one (nor an
        // equal one: its hits lie at or after its entry).
        if (entry[sp] > best) continue;
        const Node& n = nodes_[stack[sp]];
        if (n.count > 0) {
            for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                const Tri& tr = tris_[i];
                double t;
                if (RayTriangle(o, d, tr.p0, tr.e1, tr.e2, &t)) {
                    // Ties go to the lower face index, so the answer never depends on
                    // the order in which the tree happens to be walked.
                    if (t < best || (t == best && (!found || tr.face < bestFace))) {
                        best = t;
                        bestFace = tr.face;
                        found = true;
                    }
                }
            }
            continue;
        }
        uint32_t li = n.first, ri = n.first + 1;
        double tl, tr;
        bool hl = boxEntry(nodes_[li], best, &tl);
        bool hr = boxEntry(nodes_[ri], best, &tr);
        if (sp + 2 > 64) {
            // Deeper than any tree we build; fall back rather than overflow.
            PickHit all;
            if (!NearestBruteForce(origin, direction, &all) || !(all.t <= reach)) return false;
            *hit = all;
            return true;
        }
        auto push = [&](uint32_t node, double t) {
            stack[sp] = node;
            entry[sp++] = t;
        };
        // Push the farther child first so the nearer one is searched first.
        if (hl && hr) {
            if (tl <= tr) {
                push(ri, tr);
                push(li, tl);
            } else {
                push(li, tl);
                push(ri, tr);
            }
        } else if (hl) {
            push(li, tl);
        } else if (hr) {
            push(ri, tr);
        }
    }
    if (!found) return false;
    hit->t = best;
    hit->face = bestFace;
    return true;
}

bool PickTree::NearestBruteForce(const Vec3& origin, const Vec3& direction, PickHit* hit) const {
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    double best = std::numeric_limits<double>::infinity();
    uint32_t bestFace = 0;
    bool found = false;
    for (const Tri& tr : tris_) {
        double t;
        if (RayTriangle(o, d, tr.p0, tr.e1, tr.e2, &t) && (t < best || (t == best && tr.face < bestFace))) {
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
