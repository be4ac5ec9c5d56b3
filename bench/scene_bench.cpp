// scene_bench.cpp - ray picks against a 50,000-triangle course-like mesh: through
// the bounding-volume hierarchy and by testing every triangle, the ground probe
// of the driving model (straight down) and a probe along the surface; plus the
// hierarchy's build time. With KORRIN_BENCH_DATA=<bin folder>, the front and
// side probes of the driving model on the real course 1, through the hierarchy
// and by testing every triangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <cstdlib>
#include <string>

#include "game/data_files.h"
#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/pick.h"

namespace {

// A rolling terrain of 2 x 158 x 158 = 49,928 triangles (~50,000) over 400 x 400 units.
const plat::r3d::Mesh& Terrain() {
    static plat::r3d::Mesh m = [] {
        plat::r3d::Mesh t;
        const int n = 158;
        const float step = 400.0f / n;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x) {
                float fx = x * step - 200, fz = z * step - 200;
                t.positions.push_back({fx, 6.0f * std::sin(fx * 0.05f) * std::cos(fz * 0.04f), fz});
            }
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                uint32_t i = z * (n + 1) + x;
                plat::r3d::Face a, b;
                a.v[0] = i, a.v[1] = i + n + 1, a.v[2] = i + 1;
                b.v[0] = i + 1, b.v[1] = i + n + 1, b.v[2] = i + n + 2;
                t.faces.push_back(a);
                t.faces.push_back(b);
            }
        return t;
    }();
    return m;
}

const plat::r3d::PickTree& Tree() {
    static plat::r3d::PickTree tree = [] {
        plat::r3d::PickTree t;
        t.Build(Terrain());
        return t;
    }();
    return tree;
}

struct Probe {
    Vec3 origin, direction;
};

std::vector<Probe> Probes(bool down) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> p(-190, 190), a(0, 6.2831853f);
    std::vector<Probe> out;
    for (int i = 0; i < 1024; ++i) {
        Vec3 o{p(rng), 8.0f, p(rng)};
        float h = a(rng);
        Vec3 d = down ? Vec3{0, -1, 0} : Vec3{std::sin(h), -0.05f, std::cos(h)};
        out.push_back({o, d});
    }
    return out;
}

// Picks through the hierarchy, with the car's ground probe (straight down) or
// its front and side probes (along the surface).
void PickBvh(benchmark::State& state, bool down) {
    const auto& tree = Tree();
    auto probes = Probes(down);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        plat::r3d::PickHit h;
        const Probe& p = probes[i++ & 1023];
        hits += tree.Nearest(p.origin, p.direction, &h);
        benchmark::DoNotOptimize(h);
    }
    state.counters["hit_rate"] = double(hits) / state.iterations();
}

void BM_PickDownBvh(benchmark::State& state) {
    PickBvh(state, true);
    state.counters["triangles"] = double(Terrain().faces.size());
}
BENCHMARK(BM_PickDownBvh);

void BM_PickAlongBvh(benchmark::State& state) { PickBvh(state, false); }
BENCHMARK(BM_PickAlongBvh);

void BM_PickDownEveryTriangle(benchmark::State& state) {
    const auto& tree = Tree();
    auto probes = Probes(true);
    size_t i = 0;
    for (auto _ : state) {
        plat::r3d::PickHit h;
        const Probe& p = probes[i++ & 1023];
        benchmark::DoNotOptimize(tree.NearestBruteForce(p.origin, p.direction, &h));
    }
}
BENCHMARK(BM_PickDownEveryTriangle);

void BM_BuildBvh(benchmark::State& state) {
    const auto& m = Terrain();
    for (auto _ : state) {
        plat::r3d::PickTree t;
        t.Build(m);
        benchmark::DoNotOptimize(t.NodeCount());
    }
}
BENCHMARK(BM_BuildBvh)->Unit(benchmark::kMillisecond);

// Course 1's track at the race's scale, with its hierarchy; null without
// KORRIN_BENCH_DATA.
const plat::r3d::MeshObject* Course1() {
    static std::shared_ptr<plat::r3d::MeshObject> mesh = [] {
        std::shared_ptr<plat::r3d::MeshObject> m;
        const char* data = std::getenv("KORRIN_BENCH_DATA");
        if (data == nullptr) return m;
        plat::r3d::MeshBuilder b;
        if (!b.LoadFile((std::string(data) + "/" + kCourseTrackModels[0]).c_str(), nullptr)) return m;
        b.Scale(40.0f, 40.0f, 40.0f);
        return b.CreateMesh();
    }();
    return mesh.get();
}

// Probes as the car casts them in front and to its side: from 0.01 above a
// point of the surface where it can stand (a face turned up), along the
// surface in any heading.
std::vector<Probe> SurfaceProbes(const plat::r3d::Mesh& m) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> unit(0, 1), angle(0, 6.2831853f);
    std::vector<uint32_t> ground;
    for (uint32_t f = 0; f < m.faces.size(); ++f)
        if (m.faces[f].normal.y > 0.7f) ground.push_back(f);
    std::vector<Probe> out;
    while (out.size() < 1024 && !ground.empty()) {
        const plat::r3d::Face& f = m.faces[ground[rng() % ground.size()]];
        float a = unit(rng), b = unit(rng);
        if (a + b > 1) a = 1 - a, b = 1 - b;
        const Vec3 &p0 = m.positions[f.v[0]], &p1 = m.positions[f.v[1]], &p2 = m.positions[f.v[2]];
        const Vec3 n = f.normal;
        const Vec3 p{p0.x + a * (p1.x - p0.x) + b * (p2.x - p0.x) + 0.01f * n.x,
                     p0.y + a * (p1.y - p0.y) + b * (p2.y - p0.y) + 0.01f * n.y,
                     p0.z + a * (p1.z - p0.z) + b * (p2.z - p0.z) + 0.01f * n.z};
        // A heading in the horizontal plane, then made a tangent of the face.
        const float h = angle(rng);
        Vec3 d{std::sin(h), 0, std::cos(h)};
        const float dn = d.x * n.x + d.y * n.y + d.z * n.z;
        d = {d.x - dn * n.x, d.y - dn * n.y, d.z - dn * n.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        out.push_back({p, {d.x / len, d.y / len, d.z / len}});
    }
    return out;
}

// The car's front and side probes on course 1, with the car's reach (4),
// through the hierarchy or by testing every triangle; both must give the same
// answer for every probe before either is timed.
void PickFrontCourse1(benchmark::State& state, bool tree) {
    const plat::r3d::MeshObject* course = Course1();
    if (course == nullptr) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    constexpr double kReach = 4.0;
    const auto probes = SurfaceProbes(course->mesh);
    for (const Probe& p : probes) {
        plat::r3d::PickHit a, b;
        const bool ha = course->tree.NearestWithin(p.origin, p.direction, kReach, &a);
        const bool hb = course->tree.NearestBruteForceWithin(p.origin, p.direction, kReach, &b);
        if (ha != hb || (ha && (a.t != b.t || a.face != b.face))) {
            state.SkipWithError("the hierarchy and every triangle disagree on a probe");
            return;
        }
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        plat::r3d::PickHit h;
        const Probe& p = probes[i++ & 1023];
        hits += tree ? course->tree.NearestWithin(p.origin, p.direction, kReach, &h)
                     : course->tree.NearestBruteForceWithin(p.origin, p.direction, kReach, &h);
        benchmark::DoNotOptimize(h);
    }
    state.counters["hit_rate"] = double(hits) / state.iterations();
    state.counters["triangles"] = double(course->mesh.faces.size());
}

void BM_PickFront_Course1(benchmark::State& state) { PickFrontCourse1(state, true); }
BENCHMARK(BM_PickFront_Course1);

void BM_PickFrontEveryTriangle_Course1(benchmark::State& state) { PickFrontCourse1(state, false); }
BENCHMARK(BM_PickFrontEveryTriangle_Course1);

}  // namespace

BENCHMARK_MAIN();
