// transform_test.cpp - the frame conventions against hand-computed results:
// rotation signs of objects and camera, combine before / after, orientation round
// trips, positions through a parent, look-at with no roll, velocity ticks.
#include "support/scene_fixture.h"

class TransformTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteFile("cube.x", CubeX());
        ASSERT_EQ(LoadMesh(0, "cube.x", 1.0f, kRenderFlat, 1), 1);
    }
    Object3D a, b;
};

TEST_F(TransformTest, ObjectRotationSignsTurnTheDirectionAsTheDrivingModelExpects) {
    struct Case {
        const char* name;
        void (Object3D::*turn)(float);
        float degrees;
        Vec3 dir, up;
    } cases[] = {
        {"pitch +90 looks down", &Object3D::Pitch, 90, {0, -1, 0}, {0, 0, 1}},
        {"pitch -90 looks up", &Object3D::Pitch, -90, {0, 1, 0}, {0, 0, -1}},
        {"yaw -90 looks left", &Object3D::Yaw, -90, {-1, 0, 0}, {0, 1, 0}},
        {"yaw +90 looks right", &Object3D::Yaw, 90, {1, 0, 0}, {0, 1, 0}},
        {"roll +90 tips up to the left", &Object3D::Roll, 90, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
        (a.*c.turn)(c.degrees);
        Vec3 dir, up;
        a.GetOrientation(&dir, &up);
        ExpectVec(dir, c.dir.x, c.dir.y, c.dir.z);
        ExpectVec(up, c.up.x, c.up.y, c.up.z);
        a.Hide();
    }
}

TEST_F(TransformTest, CameraTurnsTheOppositeWay) {
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    PitchCamera(90);
    ExpectVec(GetCameraDirection(), 0, 1, 0);
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    YawCamera(-90);
    ExpectVec(GetCameraDirection(), 1, 0, 0);
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    RollCamera(90);
    Vec3 dir, up;
    GetCameraOrientation(&dir, &up);
    ExpectVec(up, 1, 0, 0);
    // RotateCamera turns by +angle about the scene axis.
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    RotateCamera(0, 1, 0, 90);
    ExpectVec(GetCameraDirection(), 1, 0, 0);
}

TEST_F(TransformTest, TurnThereAndBackRestoresTheOrientation) {
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    a.SetOrientation(0.3f, 0.2f, 0.9f, 0, 1, 0);
    Vec3 d0, u0, d1, u1;
    a.GetOrientation(&d0, &u0);
    a.Pitch(30);
    a.Pitch(-30);
    a.Yaw(45);
    a.Yaw(-45);
    a.GetOrientation(&d1, &u1);
    ExpectVec(d1, d0.x, d0.y, d0.z);
    ExpectVec(u1, u0.x, u0.y, u0.z);

    SetCameraOrientation(0.3f, 0.2f, 0.9f, 0, 1, 0);
    GetCameraOrientation(&d0, &u0);
    PitchCamera(30);
    PitchCamera(-30);
    GetCameraOrientation(&d1, &u1);
    ExpectVec(d1, d0.x, d0.y, d0.z);
    ExpectVec(u1, u0.x, u0.y, u0.z);
}

TEST_F(TransformTest, MovesBeforeFollowOwnAxesTranslateFollowsParentAxes) {
    ASSERT_EQ(a.Create(0, 1, 2, 3, nullptr), 1);
    a.Yaw(90);  // own z now points along scene +x
    a.MoveForward(2);
    ExpectVec(a.GetPosition(), 3, 2, 3);
    a.MoveRight(1);  // own x points along scene -z
    ExpectVec(a.GetPosition(), 3, 2, 2);
    a.MoveUp(0.5f);
    ExpectVec(a.GetPosition(), 3, 2.5f, 2);
    a.Translate(0, 0, 1);  // parent axes
    ExpectVec(a.GetPosition(), 3, 2.5f, 3);
    // Rotate is about the parent's axes through the parent's origin.
    a.Rotate(0, 1, 0, 90);
    ExpectVec(a.GetPosition(), 3, 2.5f, -3);
}

TEST_F(TransformTest, OrientationRoundTripsAndUpIsMadePerpendicular) {
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    a.SetOrientation(0, 0, 2, 0, 3, 0);
    Vec3 d, u;
    a.GetOrientation(&d, &u);
    ExpectVec(d, 0, 0, 1);
    ExpectVec(u, 0, 1, 0);
    a.SetOrientation(1, 0, 1, 0, 1, 1);  // up leans forward: only its perpendicular part counts
    a.GetOrientation(&d, &u);
    ExpectVec(d, 0.70710677f, 0, 0.70710677f);
    ExpectVec(u, -0.40824829f, 0.81649658f, 0.40824829f);
    // No orientation is defined by a zero direction: it stays as it was.
    a.SetOrientation(0, 0, 0, 0, 0, 0);
    a.GetOrientation(&d, &u);
    ExpectVec(d, 0.70710677f, 0, 0.70710677f);
}

TEST_F(TransformTest, PositionsThroughAParent) {
    ASSERT_EQ(a.Create(0, 10, 0, 0, nullptr), 1);
    a.Yaw(90);
    ASSERT_EQ(b.Create(0, 0, 0, 5, &a), 1);  // 5 ahead of a, a looks along +x
    ExpectVec(b.GetLocalPosition(), 0, 0, 5);
    ExpectVec(b.GetPosition(), 15, 0, 0);
    a.MoveForward(1);
    ExpectVec(b.GetPosition(), 16, 0, 0);
    Vec3 d;
    b.GetOrientation(&d, nullptr);  // relative to the parent: unturned
    ExpectVec(d, 0, 0, 1);
    EXPECT_NEAR(b.DistanceTo(&a), 5.0f, 1e-5f);
}

TEST_F(TransformTest, AnObjectUnderTheCameraKeepsItsPlaceInView) {
    SetCameraPosition(0, 0, 0);
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    ASSERT_EQ(a.Create(0, 0, 0, 10, CameraParent()), 1);
    SetCameraPosition(5, 5, 5);
    YawCamera(-90);  // camera turns right
    ExpectVec(a.GetLocalPosition(), 0, 0, 10);
    ExpectVec(a.GetPosition(), 15, 5, 5);
    EXPECT_NEAR(a.DistanceTo(CameraParent()), 10.0f, 1e-5f);
}

TEST_F(TransformTest, LookAtTurnsWithoutRoll) {
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    ASSERT_EQ(b.Create(0, 1, 0, 1, nullptr), 1);
    a.Roll(30);  // any roll is taken out by the constraint
    a.LookAt(&b);
    Vec3 d, u;
    a.GetOrientation(&d, &u);
    ExpectVec(d, 0.70710677f, 0, 0.70710677f);
    ExpectVec(u, 0, 1, 0);
    b.SetPosition(0, 1, 1);
    a.LookAt(&b);
    a.GetOrientation(&d, &u);
    ExpectVec(d, 0, 0.70710677f, 0.70710677f);
    ExpectVec(u, 0, 0.70710677f, -0.70710677f);

    SetCameraPosition(0, 5, -10);
    CameraLookAt(&b);
    GetCameraOrientation(&d, &u);
    const float n = std::sqrt(16.0f + 121.0f);
    ExpectVec(d, 0, -4 / n, 11 / n);
    EXPECT_NEAR(u.x, 0.0f, 1e-6f);
    EXPECT_GT(u.y, 0.0f);
}

TEST_F(TransformTest, VelocityIsAppliedOncePerRender) {
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    a.Yaw(90);  // velocity is in parent axes, unaffected by the own rotation
    a.SetVelocity(1, 0, 0.5f);
    RenderScene();
    ExpectVec(a.GetPosition(), 1, 0, 0.5f);
    RenderScene();
    RenderScene();
    ExpectVec(a.GetPosition(), 3, 0, 1.5f);
}

TEST_F(TransformTest, HiddenObjectsIgnoreMovesButKeepTheirTransform) {
    ASSERT_EQ(a.Create(0, 1, 2, 3, nullptr), 1);
    a.Hide();
    a.SetPosition(9, 9, 9);
    a.MoveForward(5);
    a.Pitch(45);
    a.Show();
    ExpectVec(a.GetPosition(), 1, 2, 3);
    ExpectVec(a.GetDirection(), 0, 0, 1);
    // Orientation and queries work while hidden.
    a.Hide();
    a.SetOrientation(1, 0, 0, 0, 1, 0);
    ExpectVec(a.GetDirection(), 1, 0, 0);
    ExpectVec(a.GetPosition(), 1, 2, 3);
}

TEST_F(TransformTest, ScaleAndSetSize) {
    ASSERT_EQ(a.Create(0, 0, 0, 0, nullptr), 1);
    EXPECT_FLOAT_EQ(a.radius, 1.0f);
    a.Scale(2);
    a.Scale(1.5f);
    EXPECT_FLOAT_EQ(a.scale, 3.0f);
    a.SetPosition(4, 0, 0);
    a.SetSize(6);  // replaces the whole transform, position included
    EXPECT_FLOAT_EQ(a.radius, 3.0f);
    EXPECT_FLOAT_EQ(a.scale, 1.0f);
    ExpectVec(a.GetPosition(), 0, 0, 0);
}
