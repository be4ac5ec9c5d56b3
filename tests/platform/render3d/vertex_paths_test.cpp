// vertex_paths_test.cpp - the vertex stage gives the same bytes on every path
// (four a step, and eight with AVX2 where the machine has it), for positions
// inside, around and far outside the view, behind the camera, non-finite ones,
// and every count of a tail; whole meshes and listed vertices alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render3d/raster_local.h"
#include "support/test_random.h"

namespace {

using plat::r3d::Mat4;
using namespace plat::r3d::raster;

struct KeepPath {
    SpanPath was = ActiveSpanPath();
    ~KeepPath() { UseSpanPath(was); }
};

float Coordinate(Lcg& rng) {
    switch (rng.Next() % 16) {
    case 0: return NAN;
    case 1: return INFINITY;
    case 2: return -1e30f;
    case 3: return 0.0f;
    case 4: return rng.Range(-1e6f, 1e6f);
    default: return rng.Range(-60.0f, 60.0f);
    }
}

TEST(VertexPaths, EveryPathGivesTheSameCameraVertices) {
    KeepPath keep;
    std::vector<SpanPath> paths;
    for (SpanPath p : {SpanPath::Plain, SpanPath::Sse2, SpanPath::Avx2, SpanPath::Avx512})
        if (UseSpanPath(p)) paths.push_back(p);
    if (paths.size() == 1) GTEST_SKIP() << "only the plain path on this machine";

    Lcg rng{0x7e57};
    const Frustum f{160.0f, 120.0f, 300.0f, 0.5f, 400.0f, 320.0f, 240.0f};
    for (int round = 0; round < 200; ++round) {
        Mat4 m;
        for (auto& row : m.m)
            for (float& e : row) e = rng.Range(-1.5f, 1.5f);
        m.m[3][2] = rng.Range(-20.0f, 80.0f);
        m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
        m.m[3][3] = 1.0f;
        const size_t n = 1 + rng.Next() % 50;  // every tail of four and of eight
        std::vector<Vec3> positions(n);
        for (Vec3& p : positions) p = Vec3{Coordinate(rng), Coordinate(rng), Coordinate(rng)};
        std::vector<uint32_t> index;
        for (uint32_t i = 0; i < n; ++i)
            if (rng.Next() % 3 != 0) index.push_back(n - 1 - i);  // out of order, some left out

        std::vector<std::vector<CamVert>> all, listed;
        for (SpanPath p : paths) {
            UseSpanPath(p);
            all.emplace_back(n);
            TransformVertices(m, f, positions.data(), n, all.back().data());
            listed.emplace_back(n, CamVert{1, 2, 3, 4, 5, 6, 7, 8});
            TransformVerticesAt(m, f, positions.data(), index.data(), index.size(), listed.back().data());
        }
        for (size_t k = 1; k < paths.size(); ++k)
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(std::memcmp(&all[0][i], &all[k][i], sizeof(CamVert)), 0)
                    << "path " << int(paths[k]) << ", round " << round << ", vertex " << i << " of " << n;
                ASSERT_EQ(std::memcmp(&listed[0][i], &listed[k][i], sizeof(CamVert)), 0)
                    << "listed, path " << int(paths[k]) << ", round " << round << ", vertex " << i << " of " << n;
            }
        // A listed vertex is the one the whole mesh gives; the others are left alone.
        std::vector<bool> named(n, false);
        for (uint32_t i : index) named[i] = true;
        for (size_t i = 0; i < n; ++i) {
            const CamVert untouched{1, 2, 3, 4, 5, 6, 7, 8};
            EXPECT_EQ(std::memcmp(&listed[0][i], named[i] ? &all[0][i] : &untouched, sizeof(CamVert)), 0)
                << "round " << round << ", vertex " << i;
        }
    }
}

}  // namespace
