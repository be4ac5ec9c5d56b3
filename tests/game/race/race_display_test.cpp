// race_display_test.cpp - the race display's strings at their positions (the
// drawn picture must equal the expected strings drawn one by one), the chase
// camera's four views and the replay camera's shot schedule.
#include <cmath>
#include <cstring>

#include "display/display.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "support/race_fixture.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

// One string and the point handed to DrawTextF for it; a table of these describes a whole display.
struct Placed {
    int x, y;
    const char* text;
};

// GoogleTest builds a new fixture for each test, so changes to speed, laps or camera state don't
// carry over through the car. Pictures are compared by rendering both the display and the expected
// strings into the same back buffer and copying the bytes out after each.
class RaceDisplay : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // The mesh has to be on disk before the car is constructed, since the constructor is given
        // its file name.
        racefix::WriteXMesh("car.x", racefix::CarBox());
        car = std::make_unique<FlyingCar>(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3,
                                          "car.x", 0);
        CarCatalogue catalogue;
        catalogue.CopyParametersTo(*car);
    }
    void TearDown() override {
        // The car goes first, while everything the base fixture set up still exists.
        car.reset();
        RaceTest::TearDown();
    }
    // Returns a copy, so clearing and redrawing the buffer later leaves earlier pictures intact.
    // Whole rows of Pitch() bytes are taken, including any padding at their ends.
    std::vector<uint8_t> Picture() {
        const plat::Surface* s = display->BackSurface();
        return std::vector<uint8_t>(s->Pixels(), s->Pixels() + s->Pitch() * s->Height());
    }
    // Clears the buffer itself, as Drawn() does, so the two can run in either order. That matters
    // because C++ doesn't fix which operand of == is evaluated first.
    std::vector<uint8_t> Expected(const std::vector<Placed>& strings) {
        ClearBackBuffer(0);
        SetTextFont(16, 16, 0xFFFFFF, "標準ゴシック");
        for (const Placed& p : strings) DrawTextF(p.x, p.y, "%s", p.text);
        SetTextFont(8, 16, 0xFFFFFF, "標準ゴシック");
        return Picture();
    }
    std::vector<uint8_t> Drawn() {
        ClearBackBuffer(0);
        DrawRaceDisplay(*car);
        return Picture();
    }
    std::unique_ptr<FlyingCar> car;
};

TEST_F(RaceDisplay, FirstLapShowsPlaceholders) {
    car->speed = 45;
    car->lapLimit = 3;
    // Drawn before Expected() runs, because Expected() also ends by selecting the 8 x 16 font and
    // would hide what DrawRaceDisplay left in textState.
    const std::vector<uint8_t> drawn = Drawn();
    EXPECT_EQ(textState.cellWidth, 8);
    EXPECT_EQ(textState.cellHeight, 16);
    EXPECT_EQ(textState.textColour, 0xFFFFFFu);
    EXPECT_STREQ(textState.faceName, "標準ゴシック");
    EXPECT_TRUE(drawn == Expected({{105, 280, "Speed┓"},
                                   {192, 300, "045"},
                                   {10, 320, "耐久500"},
                                   {10, 340, "周回 [1]"},
                                   {10, 360, "1 / 3"},
                                   {420, 280, "┏LapTime"},
                                   {400, 300, "000"},
                                   {400, 340, "   [--] ------"},
                                   {400, 360, "   [--] ------"},
                                   {400, 380, "   [--] ------"},
                                   {400, 400, "   [--] ------"},
                                   {400, 420, "   [--] ------"},
                                   {400, 440, "   [--] ------"}}));
    // And the comparison sees a one-character difference.
    car->speed = 46;
    // Only "045" becoming "046" separates the two pictures, which proves that matches elsewhere
    // aren't just two blank buffers.
    EXPECT_FALSE(Drawn() == drawn);
}

TEST_F(RaceDisplay, ThirdLapShowsTheTwoFinishedLapsAtTheBottom) {
    car->speed = -45;
    car->durability = 7;
    car->lapLimit = 3;
    // Two steps forward from lap 1 and one back leave the bracketed number at 2, while the "3 / 3"
    // line stays at the furthest lap reached.
    car->LapForward();
    car->LapForward();
    car->LapBackward();
    car->lapTimes[1] = 45.35f;
    car->lapTimes[2] = 123.45f;
    // The running time is cut to whole seconds, not rounded: 7.95 shows as 007, where rounding
    // would give 008.
    car->lapTimes[3] = 7.95f;
    EXPECT_TRUE(Drawn() == Expected({{105, 280, "Speed┓"},
                                     {192, 300, "-045"},
                                     {10, 320, "耐久007"},
                                     {10, 340, "周回 [2]"},
                                     {10, 360, "3 / 3"},
                                     {420, 280, "┏LapTime"},
                                     {400, 300, "007"},
                                     {400, 340, "   [--] ------"},
                                     {400, 360, "   [--] ------"},
                                     {400, 380, "   [--] ------"},
                                     {400, 400, "   [--] ------"},
                                     {400, 420, "   [01] 45.35"},
                                     {400, 440, "   [02] 123.45"}}));
}

TEST_F(RaceDisplay, FromLapSevenOnAllSixRowsShowTimes) {
    car->lapLimit = 99;
    for (int i = 0; i < 8; ++i) car->LapForward();
    car->TickLapTime();
    // With lap 9 running, the six rows hold laps 3 to 8, so 10.5 and 20.5 have dropped off the
    // top.
    for (int lap = 1; lap <= 8; ++lap) car->lapTimes[lap] = 10.0f * lap + 0.5f;
    // Three digits is a minimum width, so 1234.9 shows as 1234 in full.
    car->lapTimes[9] = 1234.9f;
    EXPECT_EQ(car->currentLap, 9);
    EXPECT_TRUE(Drawn() == Expected({{105, 280, "Speed┓"},
                                     {192, 300, "000"},
                                     {10, 320, "耐久500"},
                                     {10, 340, "周回 [9]"},
                                     {10, 360, "9 / 99"},
                                     {420, 280, "┏LapTime"},
                                     {400, 300, "1234"},
                                     {400, 340, "   [03] 30.5"},
                                     {400, 360, "   [04] 40.5"},
                                     {400, 380, "   [05] 50.5"},
                                     {400, 400, "   [06] 60.5"},
                                     {400, 420, "   [07] 70.5"},
                                     {400, 440, "   [08] 80.5"}}));
}

double CameraDistanceTo(const Vec3& p) {
    const Vec3 c = GetCameraPosition();
    return std::sqrt(double(c.x - p.x) * (c.x - p.x) + double(c.y - p.y) * (c.y - p.y) +
                     double(c.z - p.z) * (c.z - p.z));
}

TEST_F(RaceDisplay, ChaseCameraViews) {
    struct Case {
        int view;
        float accel;
        double distance;
    };
    // Each distance is the root of behind squared plus height squared: view 2 is 10 behind and 2.5
    // up, giving 100 + 6.25. View 4 sits exactly at the car's position.
    const Case cases[] = {
        {1, 5.0f, std::sqrt(16.0 + 0.25)},   // full throttle: 3 + 1 behind
        {1, -5.0f, std::sqrt(4.0 + 0.25)},   // full braking: 3 - 1
        {1, 0.0f, std::sqrt(9.0 + 0.25)},
        {2, 0.0f, std::sqrt(100.0 + 6.25)},
        {3, 0.0f, std::sqrt(9.0 + 0.25)},
        {4, 0.0f, 0.0},
    };
    const Vec3 at = car->body.GetPosition();
    for (const Case& c : cases) {
        car->viewMode = c.view;
        car->accel = c.accel;
        // ChaseCamera smooths this vector from call to call, so it is reset to the car's heading,
        // +z, to keep one case from affecting the next.
        car->cameraDir = {0.0f, 0.0f, 1.0f};
        ChaseCamera(*car);
        EXPECT_NEAR(CameraDistanceTo(at), c.distance, 1e-4) << c.view << " " << c.accel;
        // View 4 coincides with the car, so the strict comparisons can't hold for it.
        if (c.view != 4) {
            EXPECT_LT(GetCameraPosition().z, at.z) << c.view;  // behind
            EXPECT_GT(GetCameraPosition().y, at.y) << c.view;  // above
        }
    }
}

TEST_F(RaceDisplay, ChaseCameraSmoothsItsDirection) {
    car->cameraDir = {0.0f, 0.0f, 0.0f};
    ChaseCamera(*car);
    // Each call moves a tenth of the way towards the heading: 0 becomes 0.1, then 0.1 + 0.1 x 0.9
    // = 0.19. The result is not normalised, or the first call would already give 1.
    EXPECT_FLOAT_EQ(car->cameraDir.z, 0.1f);
    ChaseCamera(*car);
    EXPECT_FLOAT_EQ(car->cameraDir.z, 0.19f);
    // ShowStartView is view 3.
    car->viewMode = 1;
    car->ShowStartView();
    EXPECT_EQ(car->viewMode, 3);
}

TEST_F(RaceDisplay, ReplayCameraShotSchedule) {
    // A played-back race enters the director in shot 3 with shotFrame 0.
    struct Shot {
        int shot, frames;
    };
    // Counts include the call that switches shots. The test sets viewMode only once, so a wrong
    // successor shows up as a count of 0 in the next row; the list also covers the wrap from 13 to
    // 1.
    const Shot schedule[] = {{3, 101}, {4, 101}, {5, 101},  {6, 51},  {7, 101}, {8, 51}, {9, 31},
                             {10, 51}, {11, 101}, {12, 51}, {13, 101}, {1, 101}, {2, 101}, {3, 101}};
    car->viewMode = 3;
    car->shotFrame = 0;
    for (const Shot& s : schedule) {
        int frames = 0;
        // The limit of 200 stops the loop if a shot never ends.
        while (car->viewMode == s.shot && frames < 200) {
            car->ShowReplayView();
            ++frames;
        }
        EXPECT_EQ(frames, s.frames) << "shot " << s.shot;
        EXPECT_EQ(car->shotFrame, 0);
    }
}

TEST_F(RaceDisplay, ReplayCameraShotsLookAtTheCar) {
    // The fixed camera of shot 8 stands 10 ahead and 1 up of where the car was.
    car->viewMode = 8;
    car->shotFrame = 0;
    car->ShowReplayView();
    const Vec3 at = car->body.GetPosition();
    // 10 ahead and 1 up give 10 x 10 + 1 x 1 = 101.
    EXPECT_NEAR(CameraDistanceTo(at), std::sqrt(101.0), 1e-4);
    Vec3 dir, up;
    GetCameraOrientation(&dir, &up);
    EXPECT_LT(dir.z, -0.9f);  // looking back at the car
    // Shot 6 looks straight down from f x 0.5 + 1 above the car.
    car->viewMode = 6;
    car->shotFrame = 0;
    car->ShowReplayView();
    // The second call has f = 2, so the height is 2 x 0.5 + 1 = 2; after one call it would be 1.5.
    car->ShowReplayView();
    GetCameraOrientation(&dir, &up);
    EXPECT_NEAR(dir.y, -1.0f, 1e-5);
    EXPECT_NEAR(GetCameraPosition().y - at.y, 2.0f, 1e-5);
}

}  // namespace
