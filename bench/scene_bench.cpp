// scene_bench.cpp - ray picks against a 50,000-triangle course-like mesh: through
// the bounding-volume hierarchy and by testing every triangle, the ground probe
// of the driving model (straight down) and a probe along the surface; plus the
// hierarchy's build time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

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

}  // namespace

BENCHMARK_MAIN();
