// pick_test.cpp - RayPick (nearest hit, misses, objects in a hierarchy, hidden
// objects), the BVH against testing every triangle, the radius rule, Overlaps
// with scaled radii and Contains with a margin.
#include <limits>
#include <random>

#include "platform/render3d/pick.h"
#include "support/scene_fixture.h"

class PickTest : public SceneTest {
protected:
    Object3D a, b, c;
};

TEST_F(PickTest, RayPickFindsTheFloorBelowAndWritesZeroOnAMiss) {
    WriteFile("floor.x", FloorX(10));
    ASSERT_EQ(LoadMesh(1, "floor.x", 1.0f, kRenderUnlitFlat, 1), 1);
    ASSERT_EQ(a.Create(1, 0, 0, 0, nullptr), 1);
    Ray down{{0, -1, 0}, {2, 3, -4}};
    Vec3 hit{9, 9, 9};
    ASSERT_EQ(a.RayPick(&down, &hit), 1);
    ExpectVec(hit, 2, 0, -4, 0);
    // From below the surface too: faces are picked from either side.
    Ray up{{0, 1, 0}, {1, -2, 1}};
    ASSERT_EQ(a.RayPick(&up, &hit), 1);
    ExpectVec(hit, 1, 0, 1, 0);
    Ray away{{0, 1, 0}, {2, 3, -4}};  // the floor is behind the origin
    EXPECT_EQ(a.RayPick(&away, &hit), 0);
    ExpectVec(hit, 0, 0, 0, 0);
    Ray outside{{0, -1, 0}, {20, 3, 0}};
    hit = {9, 9, 9};
    EXPECT_EQ(a.RayPick(&outside, &hit), 0);
    ExpectVec(hit, 0, 0, 0, 0);
}

TEST_F(PickTest, RayPickFollowsTheObjectsTransformAndItsChildren) {
    WriteFile("floor.x", FloorX(1));
    ASSERT_EQ(LoadMesh(1, "floor.x", 2.0f, kRenderUnlitFlat, 1), 1);  // scaled to -2..2
    ASSERT_EQ(a.Create(1, 100, 5, 0, nullptr), 1);
    ASSERT_EQ(b.Create(1, 0, 3, 0, &a), 1);  // a child 3 above a
    Ray down{{0, -1, 0}, {101, 50, 1}};
    Vec3 hit;
    ASSERT_EQ(a.RayPick(&down, &hit), 1);
    ExpectVec(hit, 101, 8, 1);  // the child's floor is nearer
    Ray fromBetween{{0, -1, 0}, {101, 6, 1}};
    ASSERT_EQ(a.RayPick(&fromBetween, &hit), 1);
    ExpectVec(hit, 101, 5, 1);
    // Picking the child alone sees only the child.
    ASSERT_EQ(b.RayPick(&fromBetween, &hit), 0);
    // Pitched by -90 the floors become walls across z; the child, 3 along a's own
    // y axis, now stands 3 nearer the ray's origin.
    a.Pitch(-90);
    Ray ahead{{0, 0, 1}, {101, 6, -30}};
    ASSERT_EQ(a.RayPick(&ahead, &hit), 1);
    ExpectVec(hit, 101, 6, -3, 1e-4f);
}

TEST_F(PickTest, RayPickGivesTheNearestOfSeveralLayers) {
    // Four stacked quads at y = 0, 1, 2, 3 in one mesh, listed out of order.
    std::string v, f;
    const int ys[4] = {2, 0, 3, 1};
    for (int i = 0; i < 4; ++i) {
        std::string y = std::to_string(ys[i]) + ".0";
        v += "-1.0;" + y + ";-1.0;, -1.0;" + y + ";1.0;, 1.0;" + y + ";1.0;, 1.0;" + y + ";-1.0;" + (i < 3 ? ",\n" : "");
        int o = 4 * i;
        f += "3;" + std::to_string(o) + "," + std::to_string(o + 1) + "," + std::to_string(o + 2) + ";, 3;" +
             std::to_string(o) + "," + std::to_string(o + 2) + "," + std::to_string(o + 3) + ";" + (i < 3 ? ",\n" : "");
    }
    WriteFile("layers.x", XMesh(v, 16, f, 8));
    ASSERT_EQ(LoadMesh(2, "layers.x", 1.0f, kRenderFlat, 1), 1);
    ASSERT_EQ(a.Create(2, 0, 0, 0, nullptr), 1);
    struct Case { float oy, dy, want; } cases[] = {
        {10, -1, 3}, {2.5f, -1, 2}, {2.5f, 1, 3}, {-5, 1, 0}, {0.5f, -0.25f, 0},
    };
    for (const auto& k : cases) {
        Ray r{{0, k.dy, 0}, {0.25f, k.oy, 0.5f}};
        Vec3 hit;
        ASSERT_EQ(a.RayPick(&r, &hit), 1) << k.oy;
        EXPECT_FLOAT_EQ(hit.y, k.want) << k.oy;
        // Within a reach the same layer, exactly; short of it nothing at all.
        const float t = (k.want - k.oy) / k.dy;
        Vec3 near{9, 9, 9};
        ASSERT_EQ(a.RayPickWithin(&r, t, &near), 1) << k.oy;
        EXPECT_EQ(near.y, hit.y) << k.oy;
        ASSERT_EQ(a.RayPickWithin(&r, t * 0.99f, &near), 0) << k.oy;
        EXPECT_EQ(near.x + near.y + near.z, 0.0f) << k.oy;
    }
}

TEST_F(PickTest, RayPickWorksOnAHiddenObjectAndNotOnAnEmptyOne) {
    WriteFile("floor.x", FloorX(10));
    ASSERT_EQ(LoadMesh(1, "floor.x", 1.0f, kRenderFlat, 1), 1);
    ASSERT_EQ(a.Create(1, 0, 0, 0, nullptr), 1);
    a.Hide();
    Ray down{{0, -1, 0}, {0, 1, 0}};
    Vec3 hit;
    EXPECT_EQ(a.RayPick(&down, &hit), 1);
    Object3D never;
    EXPECT_EQ(never.RayPick(&down, &hit), 0);
    ExpectVec(hit, 0, 0, 0, 0);
}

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

TEST_F(PickTest, RadiusIsTheNearestPositiveBoxFace) {
    struct Case { const char* verts; float radius; } cases[] = {
        {"-3.0;-2.0;-5.0;, 4.0;6.0;7.0;, 4.0;-2.0;-5.0;", 2.0f},        // -min.y
        {"1.0;1.0;1.0;, 4.0;6.0;7.0;, 4.0;1.0;1.0;", 4.0f},             // faces behind the origin skipped
        {"-2000.0;-2000.0;-2000.0;, 2000.0;2000.0;2000.0;, 2000.0;-2000.0;-2000.0;", 1000.0f},
        {"-0.5;-9.0;-9.0;, 9.0;9.0;9.0;, 9.0;-9.0;-9.0;", 0.5f},
    };
    for (const auto& k : cases) {
        WriteFile("tri.x", XMesh(k.verts, 3, "3;0,1,2;", 1));
        ASSERT_EQ(LoadMesh(3, "tri.x", 1.0f, kRenderFlat, 1), 1);
        ASSERT_EQ(a.Create(3, 0, 0, 0, nullptr), 1);
        EXPECT_FLOAT_EQ(a.radius, k.radius) << k.verts;
    }
}

TEST_F(PickTest, OverlapsUsesScaledRadiiAndContainsAMargin) {
    WriteFile("cube.x", CubeX());
    ASSERT_EQ(LoadMesh(0, "cube.x", 1.0f, kRenderFlat, 1), 1);
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    ASSERT_EQ(b.Create(0, 2, 0, 0, nullptr), 1);
    EXPECT_EQ(a.Overlaps(&b), 1);  // 1 + 1 >= 2
    b.SetPosition(2.01f, 0, 0);
    EXPECT_EQ(a.Overlaps(&b), 0);
    // Scale 2 on both: radii 2 + 2 against a distance measured in b's own
    // (scaled) coordinates, so they overlap up to a DistanceTo of 4.
    a.Scale(2);
    b.Scale(2);
    b.SetPosition(8, 0, 0);
    EXPECT_NEAR(a.DistanceTo(&b), 4.0f, 1e-5f);
    EXPECT_EQ(a.Overlaps(&b), 1);
    b.SetPosition(8.1f, 0, 0);
    EXPECT_EQ(a.Overlaps(&b), 0);
    b.Hide();
    EXPECT_EQ(a.Overlaps(&b), 0);
    EXPECT_FLOAT_EQ(b.DistanceTo(&a), 0.0f);
    b.Show();

    // Contains: b's position in a's box (a scaled by 2: box -1..1 covers -2..2).
    ASSERT_EQ(c.Create(0, 2.5f, 0, 0, nullptr), 1);
    EXPECT_EQ(a.Contains(&c, 0.0f), 0);
    EXPECT_EQ(a.Contains(&c, 0.3f), 1);  // 1.25 <= 1 + 0.3
    c.SetPosition(1.9f, -1.9f, 0);
    EXPECT_EQ(a.Contains(&c, 0.0f), 1);
    c.Hide();
    EXPECT_EQ(a.Contains(&c, 10.0f), 0);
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
