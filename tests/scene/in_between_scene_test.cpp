// in_between_scene_test.cpp - the pictures a modern display draws between two
// steps, on a real scene: a cube moving across the view is drawn part of the way
// in each, a cut is not, and the scene is left exactly as the step left it.
#include <cstring>
#include <map>
#include <memory>

#include "display/present.h"
#include "platform/frame_loop.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "scene/in_between.h"
#include "support/scene_fixture.h"
#include "support/surface_ink.h"

namespace {

bool SamePixels(const plat::Surface& a, const plat::Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + y * a.Pitch(), b.Pixels() + y * b.Pitch(), size_t(a.Width()) * 4) != 0)
            return false;
    return true;
}

class InBetweenTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        plat::MutableSettings().video = plat::VideoMode::Modern;
        plat::headless::SetOutputSize(320, 240);
        plat::headless::SetDisplayRefreshRate(60);
        Restart();
        ASSERT_EQ(display->picturesPerStep, 3);
        WriteFile("cube.x", CubeX());
        ASSERT_EQ(LoadMesh(7, "cube.x", 1.0f, kRenderUnlitFlat, 1), 1);
        ASSERT_EQ(cube.Create(7, -2, 0, 12, nullptr), 1);
        display->inBetweenShown = [this](int k) { between.insert_or_assign(k, *display->ShownPicture()); };
    }
    void TearDown() override {
        display->inBetweenShown = nullptr;
        cube.Release();
        plat::MutableSettings().video = plat::VideoMode::Classic;
        plat::headless::SetOutputSize(0, 0);
        plat::headless::SetDisplayRefreshRate(0);
        DrawInBetweenPictures(0, [] { return false; });  // nothing kept for the next test
        Restart();
        SceneTest::TearDown();
    }
    static void Restart() {
        scene3D->ReleaseDeviceLayer();
        display->ReleaseSurfaces();
        ASSERT_EQ(display->Setup(), 1);
        ASSERT_EQ(scene3D->CreateDeviceLayer(), 1);
    }
    // One frame of a screen: the step's render and picture, then the pictures
    // between it and the last step. The step's own picture is returned.
    plat::Surface Frame() {
        between.clear();
        RenderScene();
        PresentFrame();
        const plat::Surface stepPicture = *display->ShownPicture();
        DrawInBetweenPictures(0, [] { return false; });
        return stepPicture;
    }
    // The middle of the cube's pixels across the picture.
    static double CentreX(const plat::Surface& s) {
        const plat::Rect r = InkBox(s, s.GetPixel(0, 0));
        return (r.left + r.right) / 2.0;
    }
    Object3D cube;
    std::map<int, plat::Surface> between;
};

TEST_F(InBetweenTest, APictureBetweenStepsDrawsTheSceneThatPartOfTheWay) {
    const plat::Surface first = Frame();
    EXPECT_TRUE(between.empty());  // no step before it to come from
    cube.SetPosition(2, 0, 12);
    const plat::Surface own = Frame();
    const Vec3 left = cube.GetPosition();
    ASSERT_EQ(between.size(), 2u);
    // The frame's own picture is the first third of the way, the next two thirds,
    // and the last picture shown is the step itself.
    const double a = CentreX(first), b = CentreX(between.at(1)), c = CentreX(between.at(2));
    const double d = CentreX(*display->ShownPicture());
    EXPECT_NEAR(b - a, (d - a) / 3, 2.0);
    EXPECT_NEAR(c - a, 2 * (d - a) / 3, 2.0);
    EXPECT_GT(d - a, 30.0);
    EXPECT_TRUE(SamePixels(own, between.at(1)));
    // The scene is as the step left it, to the bit.
    const Vec3 placed{2, 0, 12};
    EXPECT_EQ(std::memcmp(&left, &placed, sizeof left), 0);

    // The same place again: every picture of the frame is that of the step.
    const plat::Surface still = Frame();
    ASSERT_EQ(between.size(), 2u);
    EXPECT_TRUE(SamePixels(between.at(1), still));
    EXPECT_TRUE(SamePixels(between.at(2), still));
    EXPECT_NEAR(CentreX(still), d, 0.5);
}

TEST_F(InBetweenTest, ACutIsNotDrawnPartOfTheWay) {
    Frame();
    cube.SetPosition(3, 0, 12);
    MarkSceneCut();
    const plat::Surface cut = Frame();
    EXPECT_TRUE(between.empty());
    // The step's own place at once: as a frame standing there draws it.
    const plat::Surface still = Frame();
    EXPECT_TRUE(SamePixels(cut, still));
    // A frame put far away in one step is not swept across the view either.
    cube.SetPosition(3, 0, 200);
    Frame();
    ASSERT_EQ(between.size(), 2u);
    EXPECT_TRUE(SamePixels(between.at(1), *display->ShownPicture()));
}

}  // namespace
