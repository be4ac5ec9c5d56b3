// scene3d_test.cpp - the scene as a whole: a lit cube rendered through Scene3D
// (colours from ambient x face colour + emissive, written as a PNG), the same
// scene giving the same bytes, the triangle read-out, 3D switched off, fog,
// projection, the device layer released and rebuilt while another thread
// renders, the mouse-look camera and texture wraps.
#include <atomic>
#include <thread>

#include "platform/surface.h"
#include "platform/window.h"
#include "scene/scene_query.h"
#include "support/scene_fixture.h"

namespace {

// Cube faces: front red, back green, left blue, right yellow, top cyan, bottom magenta;
// emissive at half the face colour.
std::string ColouredCubeX() {
    std::string m = "MeshMaterialList { 6; 12; 0,0,1,1,2,2,3,3,4,4,5,5;;\n";
    const char* cols[6] = {"1.0;0.0;0.0", "0.0;1.0;0.0", "0.0;0.0;1.0", "1.0;1.0;0.0", "0.0;1.0;1.0", "1.0;0.0;1.0"};
    const char* emis[6] = {"0.5;0.0;0.0", "0.0;0.5;0.0", "0.0;0.0;0.5", "0.5;0.5;0.0", "0.0;0.5;0.5", "0.5;0.0;0.5"};
    for (int i = 0; i < 6; ++i)
        m += std::string(" Material { ") + cols[i] + ";1.0;; 0.0; 0.0;0.0;0.0;; " + emis[i] + ";; }\n";
    m += "}\n";
    std::string cube = CubeX();
    return cube.insert(cube.rfind('}'), m);
}

uint32_t Rgb(const plat::Surface& s, int x, int y) { return s.GetPixel(x, y) & 0xFFFFFFu; }

bool Near(uint32_t got, uint32_t want, int tol) {
    for (int sh = 0; sh <= 16; sh += 8) {
        int a = (got >> sh) & 0xFF, b = (want >> sh) & 0xFF;
        if (std::abs(a - b) > tol) return false;
    }
    return true;
}

}  // namespace

class Scene3DTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteFile("cube.x", ColouredCubeX());
        ASSERT_EQ(LoadMesh(0, "cube.x", 1.0f, kRenderFlat, 1), 1);
        ASSERT_EQ(cube.Create(0, 0, 0, 0, nullptr), 1);
        SetCameraPosition(-3, 3, -4);
        SetCameraOrientation(3, -3, 4, 0, 1, 0);
        SetBackgroundColor(0xFF102030u);
    }
    Object3D cube;
};

TEST_F(Scene3DTest, ALitCubeShowsAmbientTimesFaceColourPlusEmissive) {
    RenderScene();
    const plat::Surface& back = *display->BackSurface();
    ASSERT_TRUE(plat::WritePng((dir_ / "cube.png").c_str(), back));
    // 0x66 / 255 x 1.0 + 0.5 = 0.9 of full: 229 on the lit channels.
    uint32_t front = 0, left = 0, top = 0;
    int red = 0, blue = 0, cyan = 0;
    for (int y = 0; y < back.Height(); y += 4)
        for (int x = 0; x < back.Width(); x += 4) {
            uint32_t c = Rgb(back, x, y);
            if (Near(c, 0xE50000, 2)) ++red, front = c;
            if (Near(c, 0x0000E5, 2)) ++blue, left = c;
            if (Near(c, 0x00E5E5, 2)) ++cyan, top = c;
        }
    EXPECT_GT(red, 100) << std::hex << front;
    EXPECT_GT(blue, 100) << std::hex << left;
    EXPECT_GT(cyan, 100) << std::hex << top;
    EXPECT_EQ(Rgb(back, 2, 2), 0x102030u);  // background
    // The hidden faces (back, right, bottom) are culled or covered.
    for (int y = 0; y < back.Height(); y += 4)
        for (int x = 0; x < back.Width(); x += 4) ASSERT_FALSE(Near(Rgb(back, x, y), 0x00E500, 2));
}

TEST_F(Scene3DTest, TheSameSceneGivesTheSameBytesAndTheCountOfTriangles) {
    RenderScene();
    std::vector<uint8_t> first(display->BackSurface()->Pixels(),
                               display->BackSurface()->Pixels() + display->BackSurface()->Pitch() * 480);
    const int drawn = DrawTriangleCount(600, 460);
    EXPECT_GE(drawn, 6);  // at least the three faces in view, two triangles each
    EXPECT_LE(drawn, 12);
    EXPECT_EQ(DrawTriangleCount(600, 460), 0);  // nothing drawn since
    RenderScene();
    std::vector<uint8_t> second(display->BackSurface()->Pixels(),
                                display->BackSurface()->Pixels() + display->BackSurface()->Pitch() * 480);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DrawTriangleCount(600, 460), drawn);
    // The read-out keeps counting across a rebuilt device layer.
    scene3D->ReleaseDeviceLayer();
    EXPECT_EQ(scene3D->IsReady(), 0);
    RenderScene();  // nothing to render into
    EXPECT_EQ(DrawTriangleCount(0, 0), 0);
    ASSERT_EQ(scene3D->CreateDeviceLayer(), 1);
    RenderScene();
    EXPECT_EQ(DrawTriangleCount(0, 0), drawn);
}

TEST_F(Scene3DTest, WithThreeDOffEveryCallDoesNothing) {
    sceneEnabled = 0;
    Object3D o;
    EXPECT_EQ(LoadMesh(1, "cube.x", 1.0f, kRenderFlat, 1), 0);
    EXPECT_EQ(o.Create(0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(o.CreateLight(0, 1, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(SetBackgroundColor(0), 0);
    EXPECT_EQ(SetFog(1, 0, 1, 2), 0);
    SetCameraPosition(7, 7, 7);
    sceneEnabled = 1;
    ExpectVec(GetCameraPosition(), -3, 3, -4);
}

TEST_F(Scene3DTest, ProjectionPutsTheLookedAtPointInTheCentre) {
    int x = -1, y = -1;
    ProjectToScreen(0, 0, 0, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    ProjectToScreen(-30, 30, -40, &x, &y);  // behind the camera
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Fog: the whole cube lies beyond the fog's end, so it takes the fog colour.
    EXPECT_EQ(SetFog(1, 0xFF808080u, 1.0f, 2.0f), 1);
    RenderScene();
    EXPECT_TRUE(Near(Rgb(*display->BackSurface(), 320, 240), 0x808080, 3));
    EXPECT_EQ(SetFog(0, 0, 0, 0), 1);
    RenderScene();
    EXPECT_FALSE(Near(Rgb(*display->BackSurface(), 320, 240), 0x808080, 3));
}

TEST_F(Scene3DTest, TheMainThreadsDeviceCallsWaitForARenderInProgress) {
    std::atomic<bool> done{false}, toggling{false};
    std::atomic<int> rendered{0};
    std::thread game([&] {
        // Not before the main thread toggles: on a loaded machine the forty
        // renders could otherwise all be over before its first toggle.
        while (!toggling) std::this_thread::yield();
        for (int i = 0; i < 40; ++i) {
            RenderScene();
            cube.Yaw(3);
            ++rendered;
        }
        done = true;
    });
    int toggles = 0;
    toggling = true;
    while (!done) {
        scene3D->ReleaseDeviceLayer();
        scene3D->HandleActivate(1);
        scene3D->HandlePaint();
        ASSERT_EQ(scene3D->CreateDeviceLayer(), 1);
        ++toggles;
    }
    game.join();
    EXPECT_EQ(rendered, 40);
    EXPECT_GT(toggles, 0);
    EXPECT_EQ(scene3D->IsReady(), 1);
}

TEST_F(Scene3DTest, MouseLookTurnsTheCameraByTheMouseAndRecentresIt) {
    SetCameraPosition(0, 0, 0);
    SetCameraOrientation(0, 0, 1, 0, 1, 0);
    plat::headless::SetMousePositionFromScript(320, 240);
    MouseLookCamera();  // first call: centre, no movement
    ExpectVec(GetCameraDirection(), 0, 0, 1);
    // 16 px right at 640/120 px per degree = 3 degrees of yaw (up.y = 1); the
    // camera's yaw turns by minus (-3) so it looks right.
    plat::headless::SetMousePositionFromScript(336, 240);
    MouseLookCamera();
    const float r = 3.0f * 6.2831853f / 360.0f;
    ExpectVec(GetCameraDirection(), std::sin(r), 0, std::cos(r), 1e-4f);
    // 8 px up at 480/180 px per degree = 3 degrees of pitch, looking up.
    plat::headless::SetMousePositionFromScript(336, 232);
    MouseLookCamera();
    EXPECT_NEAR(GetCameraDirection().y, std::sin(r), 1e-4f);
    // Beyond the right quarter the mouse is put back to the centre column.
    plat::headless::SetMousePositionFromScript(600, 232);
    MouseLookCamera();
    int mx, my;
    plat::GetMousePosition(mx, my);
    EXPECT_EQ(mx, 320);
    EXPECT_EQ(my, 232);
}

TEST_F(Scene3DTest, WrapTextureSpreadsTheBoxOverTheTexture) {
    auto uvAt = [](Vec3 p, float* u, float* v) { return MeshVertexUv(0, p.x, p.y, p.z, u, v); };
    float u, v;
    // Axis 1: u along x, v along y, each over the box's extent (2).
    EXPECT_EQ(cube.WrapTexture(1, 0.0f, 0.0f), 1);
    ASSERT_TRUE(uvAt({1, 1, -1}, &u, &v));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // Offsets accumulate, each reduced by 1 once it reaches 1: u 1.25 -> 0.25, v 0.75.
    EXPECT_EQ(cube.WrapTexture(1, 0.75f, 0.5f), 1);
    EXPECT_EQ(cube.WrapTexture(1, 0.5f, 0.25f), 1);
    ASSERT_TRUE(uvAt({1, 1, -1}, &u, &v));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, -0.25f);
    // Axis 0 looks down y: v follows z.
    EXPECT_EQ(cube.WrapTexture(0, 0.0f, 0.0f), 1);
    ASSERT_TRUE(uvAt({1, 1, -1}, &u, &v));
    EXPECT_FLOAT_EQ(v, -0.5f - 0.75f);
    EXPECT_EQ(cube.WrapTexture(7, 0.0f, 0.0f), 1);  // other axes: nothing applied
}

TEST_F(Scene3DTest, ALightBrightensTheFacesTurnedToItAndCastsAShadow) {
    RenderScene();
    const uint32_t topBefore = Rgb(*display->BackSurface(), 320, 160);
    // A white directional light shining straight down (its own z axis).
    Object3D sun;
    ASSERT_EQ(sun.CreateLight(0, 3, 0, 10, 0, 0xFFFFFFFFu, nullptr), 1);
    sun.SetOrientation(0, -1, 0, 0, 0, 1);
    RenderScene();
    const uint32_t topAfter = Rgb(*display->BackSurface(), 320, 160);
    EXPECT_GT(((topAfter >> 8) & 0xFF) + (topAfter & 0xFF), ((topBefore >> 8) & 0xFF) + (topBefore & 0xFF))
        << std::hex << topBefore << " " << topAfter;

    // A white floor below the cube, then a cube made with shadows on, lifted clear of it.
    WriteFile("floor.x", FloorX(6));
    ASSERT_EQ(LoadMesh(1, "floor.x", 1.0f, kRenderUnlitFlat, 1), 1);
    Object3D floor, shadowed;
    SetShadowLight(-1);  // the floor casts none (slot 0, the start value, now holds a light)
    ASSERT_EQ(floor.Create(1, 0, -3, 0, nullptr), 1);
    cube.Hide();
    SetShadowLight(0);
    SetShadowPlaneHeight(-2.99f);
    ASSERT_EQ(shadowed.Create(0, 0, 0, 0, nullptr), 1);
    SetShadowLight(-1);
    // Seen from above, with the light slanting toward +x: the shadow falls on the
    // floor on the +x side of the cube.
    SetCameraPosition(0, 12, -0.01f);
    SetCameraOrientation(0, -1, 0.001f, 0, 0, 1);
    sun.SetOrientation(1, -1, 0, 0, 1, 0);
    RenderScene();
    ASSERT_TRUE(plat::WritePng((dir_ / "shadow.png").c_str(), *display->BackSurface()));
    const plat::Surface& s = *display->BackSurface();
    int x0 = 0, y0 = 240;
    ProjectToScreen(3.5f, -3, 0, &x0, &y0);
    int x1 = 0, y1 = 240;
    ProjectToScreen(-4.5f, -3, 0, &x1, &y1);
    const uint32_t inShadow = Rgb(s, x0, y0), lit = Rgb(s, x1, y1);
    EXPECT_LT(inShadow & 0xFF, lit & 0xFF) << std::hex << inShadow << " " << lit;
    EXPECT_EQ(lit, 0xFFFFFFu);  // the unlit white floor where no shadow falls
}
