// object3d_pick_test.cpp - picking and closeness of scene objects: RayPick
// (nearest hit, misses, objects in a hierarchy, hidden objects), the radius
// rule, Overlaps with scaled radii and Contains with a margin.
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
