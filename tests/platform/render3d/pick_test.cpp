// pick_test.cpp - the pick tree: its hierarchy agrees bit for bit with testing
// every triangle, an edge shared by two triangles is never a crack, and a probe
// with a reach keeps the nearest hit within it and nothing beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/render3d/mesh_data.h"
#include "platform/render3d/pick.h"

namespace {

// A grid of 2 x n x n triangles over [0, n] in x and z, heights drawn from rng
// in [-bump, bump].
plat::r3d::Mesh BumpyGrid(int n, float bump, std::mt19937& rng) {
    plat::r3d::Mesh m;
    std::uniform_real_distribution<float> h(-bump, bump);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) m.positions.push_back({float(x), h(rng), float(z)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            uint32_t i = z * (n + 1) + x;
            plat::r3d::Face f1, f2;
            f1.v[0] = i, f1.v[1] = i + n + 1, f1.v[2] = i + 1;
            f2.v[0] = i + 1, f2.v[1] = i + n + 1, f2.v[2] = i + n + 2;
            m.faces.push_back(f1);
            m.faces.push_back(f2);
        }
    return m;
}

}  // namespace

TEST(PickTreeTest, HierarchyAgreesBitForBitWithTestingEveryTriangle) {
    // A bumpy terrain of 2 x 60 x 60 triangles and random rays from above and the side.
    std::mt19937 rng(7);
    const plat::r3d::Mesh m = BumpyGrid(60, 2.0f, rng);
    plat::r3d::PickTree tree;
    tree.Build(m);
    std::uniform_real_distribution<float> pos(-5, 65), dirc(-1, 1);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) {
        Vec3 o{pos(rng), pos(rng) * 0.2f, pos(rng)};
        Vec3 d{dirc(rng), dirc(rng), dirc(rng)};
        if (i % 3 == 0) d = {0, -1, 0};  // straight down, as the ground probe casts
        plat::r3d::PickHit fast, slow;
        bool hf = tree.Nearest(o, d, &fast);
        bool hs = tree.NearestBruteForce(o, d, &slow);
        ASSERT_EQ(hf, hs) << i;
        if (hf) {
            ++hits;
            EXPECT_EQ(fast.t, slow.t) << i;
            EXPECT_EQ(fast.face, slow.face) << i;
        }
    }
    EXPECT_GT(hits, 150);
}

TEST(PickTreeTest, AnEdgeSharedByTwoTrianglesIsNeverACrack) {
    plat::r3d::Mesh m;
    m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    plat::r3d::Face f1, f2;
    f1.v[0] = 0, f1.v[1] = 1, f1.v[2] = 2;
    f2.v[0] = 0, f2.v[1] = 2, f2.v[2] = 3;
    m.faces = {f1, f2};
    plat::r3d::PickTree tree;
    tree.Build(m);
    for (int i = 0; i <= 100; ++i) {
        float s = i / 100.0f;
        plat::r3d::PickHit hit;
        EXPECT_TRUE(tree.Nearest({s, 1, s}, {0, -1, 0}, &hit)) << s;  // along the diagonal
    }
}

// A probe with a reach finds exactly the hit of the whole ray when that lies
// within the reach, and nothing otherwise: rays from above and the side, and
// the car's front and side probes, short and nearly along a bumpy surface.
TEST(PickTreeTest, ReachKeepsTheNearestHitWithinItAndNothingBeyond) {
    std::mt19937 rng(3);
    const plat::r3d::Mesh m = BumpyGrid(40, 1.0f, rng);
    plat::r3d::PickTree tree;
    tree.Build(m);
    std::uniform_real_distribution<float> pos(2, 38), dirc(-1, 1), angle(0, 6.2831853f);
    const double reaches[] = {0.0, 0.5, 4.0, 30.0, std::numeric_limits<double>::infinity()};
    int within = 0, beyond = 0;
    for (int i = 0; i < 600; ++i) {
        Vec3 o{pos(rng), 3.0f, pos(rng)}, d{dirc(rng), dirc(rng), dirc(rng)};
        if (i % 2 == 0) {
            // Just above the surface (found straight down), along it.
            plat::r3d::PickHit below;
            ASSERT_TRUE(tree.Nearest(o, {0, -1, 0}, &below));
            o.y = static_cast<float>(o.y - below.t + 0.01);
            const float a = angle(rng);
            d = {std::sin(a), 0.02f * dirc(rng), std::cos(a)};
        }
        plat::r3d::PickHit whole;
        const bool any = tree.NearestBruteForce(o, d, &whole);
        for (double reach : reaches) {
            plat::r3d::PickHit got;
            const bool hit = tree.NearestWithin(o, d, reach, &got);
            ASSERT_EQ(hit, any && whole.t <= reach) << i << " reach " << reach;
            if (hit) {
                EXPECT_EQ(got.t, whole.t) << i;
                EXPECT_EQ(got.face, whole.face) << i;
                ++within;
            } else if (any) {
                ++beyond;
            }
        }
    }
    EXPECT_GT(within, 300);
    EXPECT_GT(beyond, 300);
}

// Short probes begin in a cell of the tree's start grid rather than at its
// root: along every axis (a zero component takes the other box test), along
// diagonals and at random, from inside and outside the mesh's box and on its
// cell lines, with reaches from a fraction of a cell to many, the answer is
// the one of testing every triangle, bit for bit.
TEST(PickTreeTest, ShortProbesAgreeBitForBitWithTestingEveryTriangle) {
    std::mt19937 rng(5);
    const plat::r3d::Mesh m = BumpyGrid(40, 1.5f, rng);
    plat::r3d::PickTree tree;
    tree.Build(m);
    std::uniform_real_distribution<float> pos(-4, 44), height(-2, 2), dirc(-1, 1);
    const Vec3 fixed[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0},
                          {0.7071f, 0, 0.7071f}, {-0.6f, 0.1f, 0.8f}, {0.3f, -0.9f, 0}};
    const double reaches[] = {0.25, 1.0, 4.0, 9.0, 30.0};
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i) {
        Vec3 o{pos(rng), height(rng), pos(rng)};
        if (i % 5 == 0) o.x = std::round(o.x), o.z = std::round(o.z);  // on grid lines
        Vec3 d = i % 2 == 0 ? fixed[(i / 2) % 9] : Vec3{dirc(rng), 0.1f * dirc(rng), dirc(rng)};
        const double reach = reaches[(i / 18) % 5];
        plat::r3d::PickHit fast, slow;
        const bool hf = tree.NearestWithin(o, d, reach, &fast);
        const bool hs = tree.NearestBruteForceWithin(o, d, reach, &slow);
        ASSERT_EQ(hf, hs) << i;
        if (hf) {
            ++hits;
            EXPECT_EQ(fast.t, slow.t) << i;
            EXPECT_EQ(fast.face, slow.face) << i;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(hits, 600);
    EXPECT_GT(misses, 600);
}
