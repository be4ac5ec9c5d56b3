// dynamics_test.cpp - the driving model on small fixture tracks: a flat
// plane, a ramp, a banked strip and a strip with an edge.
#include <cmath>

#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "support/race_fixture.h"
#include "scene/scene3d.h"

namespace {

using racefix::Rectangle;
using racefix::Triangle;

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

class RaceDynamics : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        racefix::WriteXMesh("car.x", racefix::CarBox());
    }
    void TearDown() override {
        car.reset();
        track.Hide();
        track.Release();
        LoadMesh(1, "", 1.0f, kRenderEmptySlot, 1);
        RaceTest::TearDown();
    }
    void MakeTrack(const std::vector<Triangle>& triangles) {
        racefix::WriteXMesh("track.x", triangles);
        ASSERT_EQ(LoadMesh(1, "track.x", 1.0f, kRenderUnlitFlat, 1), 1);
        ASSERT_EQ(track.Create(1, 0.0f, 0.0f, 0.0f, nullptr), 1);
    }
    void MakeCar(int carNumber = 1) {
        car = std::make_unique<FlyingCar>(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3,
                                          "car.x", 0);
        CarCatalogue catalogue;
        catalogue.SelectCar(carNumber);
        catalogue.CopyParametersTo(*car);
    }
    // One step with the pedals and steering as given (no keys read).
    void Step(bool throttle, bool brake = false, bool left = false, bool right = false) {
        car->DriveStep(track, CarControls{throttle, brake, left, right});
    }
    Vec3 Position() const { return car->body.GetPosition(); }
    double Heading() const {
        Vec3 dir, up;
        car->body.GetOrientation(&dir, &up);
        return std::atan2(dir.x, dir.z) * kDegrees;
    }

    Object3D track;
    std::unique_ptr<FlyingCar> car;
};

TEST_F(RaceDynamics, SettlesOntoAFlatPlaneAndDrivesStraightToTopSpeed) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    MakeCar(2);  // top speed 200, reached (car 1 tops out at 196)
    // Created at 0.6, the car falls 0.01 more per step until it is within 0.1.
    for (int i = 0; i < 19; ++i) Step(false);
    EXPECT_NEAR(Position().y, 0.0f, 1e-4);
    EXPECT_EQ(car->speed, 0);
    EXPECT_EQ(car->durability, 500);

    int top = 0;
    for (int i = 0; i < 300; ++i) {
        Step(true);
        top = std::max(top, car->speed);
        ASSERT_LE(car->speed, 200);
        ASSERT_NEAR(Position().y, 0.0f, 0.05) << i;
    }
    EXPECT_EQ(top, 200);
    EXPECT_EQ(car->speed, 200);
    // Straight ahead along +z, at about speed x 0.002 per step once gripped.
    EXPECT_NEAR(Position().x, 0.0f, 0.1);  // the probes rock the car a little
    EXPECT_GT(Position().z, 80.0f);
    const float z0 = Position().z;
    Step(true);
    EXPECT_NEAR(Position().z - z0, 0.4f, 0.01);
    EXPECT_EQ(car->durability, 500);
    EXPECT_EQ(car->lapCounter, 1);
}

TEST_F(RaceDynamics, ReversesNoFasterThanHalfTopSpeedAndCountsTheLineBackwards) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    MakeCar();
    for (int i = 0; i < 19; ++i) Step(false);
    int lowest = 0;
    for (int i = 0; i < 200; ++i) {
        Step(false, true);
        lowest = std::min(lowest, car->speed);
    }
    EXPECT_EQ(lowest, -100);
    EXPECT_LT(Position().z, -20.0f);
    // Crossed from z = 3 to below 0: one backward crossing, no new lap.
    EXPECT_EQ(car->lapCounter, 0);
    EXPECT_EQ(car->currentLap, 1);
    // Forward again over the line: the counter comes back, the lap stays.
    for (int i = 0; i < 300 && Position().z < 5.0f; ++i) Step(true);
    EXPECT_GE(Position().z, 5.0f);
    EXPECT_EQ(car->lapCounter, 1);
    EXPECT_EQ(car->currentLap, 1);
    EXPECT_GT(car->lapTimes[1], 0.0f);
}

TEST_F(RaceDynamics, TurnsAtHalfRateAtSpeed50AndNotAtAllStanding) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    struct Case {
        int speed;
        double turn;  // degrees in one step with right held from steer 0
    };
    // steer: +2 x 500 by the control, -500 by self-centring = 500, i.e. 0.5 degrees.
    const Case cases[] = {{0, 0.0}, {50, 0.25}, {100, 0.5}, {150, 0.5}, {-50, -0.25}};
    for (const Case& c : cases) {
        MakeCar();
        car->body.SetPosition(0.0f, 0.0f, 10.0f);
        car->speed = c.speed;
        car->velocity = {0.0f, 0.0f, c.speed * 0.002f};
        car->controls.right = true;
        car->ApplyControls();
        car->StepMotion(track);
        EXPECT_EQ(car->steer, 500);
        EXPECT_NEAR(Heading(), c.turn, 1e-3) << c.speed;
    }
}

TEST_F(RaceDynamics, SteeringClimbsToItsLimitAndCentresItself) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    MakeCar();  // steerStep 500, steerLimit 2900
    car->body.SetPosition(0.0f, 0.0f, 10.0f);
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
        car->controls.right = true;
        car->ApplyControls();
        car->StepMotion(track);
        held.push_back(car->steer);
    }
    EXPECT_EQ(held, (std::vector<int>{500, 1000, 1500, 2000, 2500, 2900, 2900, 2900}));
    car->controls.right = false;
    std::vector<int> released;
    for (int i = 0; i < 9; ++i) {
        car->StepMotion(track);
        released.push_back(car->steer);
    }
    EXPECT_EQ(released, (std::vector<int>{2400, 1900, 1400, 900, 400, 360, 324, 291, 261}));
}

TEST_F(RaceDynamics, AirborneCarFallsByOneHundredthPerStepAndDoesNotTurn) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    MakeCar();
    car->body.SetPosition(0.0f, 5.0f, 10.0f);
    car->speed = 150;
    car->velocity = {0.0f, 0.0f, 0.3f};
    float vy = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Step(true, false, false, true);
        vy -= 0.01f;
        EXPECT_EQ(car->velocity.y, vy);
        EXPECT_EQ(car->velocity.x, 0.0f);
        EXPECT_EQ(car->velocity.z, 0.3f);
    }
    EXPECT_EQ(Heading(), 0.0);
    EXPECT_EQ(car->pitchRate, 0);
    EXPECT_EQ(car->rollRate, 0);
    // The pedals still act on the speed, and the controls on steer.
    EXPECT_GT(car->speed, 150);
    EXPECT_EQ(car->steer, 10 * 2 * 500);
}

TEST_F(RaceDynamics, WallContactBouncesBackAndCostsDurability) {
    // A strip 4 wide; beyond it there is no track.
    MakeTrack(Rectangle(-2, -300, 2, 300));
    struct Case {
        int speed;
        Vec3 velocity;
        int durabilityAfter, speedAfter;
        Vec3 velocityAfter;
    };
    const Case cases[] = {
        {200, {3.0f, 0.0f, 0.4f}, 470, 160, {-0.05f, -0.05f, -0.05f}},  // +0.0 bounces to -0.05
        {-100, {-4.0f, -0.0f, -0.2f}, 480, -80, {0.05f, 0.05f, 0.05f}},
        {0, {3.0f, 0.1f, 0.0f}, 490, 0, {-0.05f, -0.05f, -0.05f}},
        {37, {3.0f, 0.0f, -0.1f}, 486, 29, {-0.05f, -0.05f, 0.05f}},
    };
    for (const Case& c : cases) {
        MakeCar();
        car->body.SetPosition(1.0f, 0.0f, 10.0f);
        car->speed = c.speed;
        car->velocity = c.velocity;
        car->StepMotion(track);
        EXPECT_EQ(car->durability, c.durabilityAfter) << c.speed;
        EXPECT_EQ(car->speed, c.speedAfter) << c.speed;
        EXPECT_EQ(car->velocity.x, c.velocityAfter.x) << c.speed;
        EXPECT_EQ(car->velocity.y, c.velocityAfter.y) << c.speed;
        EXPECT_EQ(car->velocity.z, c.velocityAfter.z) << c.speed;
        const Vec3 p = Position();
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 10.0f);
    }
}

TEST_F(RaceDynamics, OneContactWrecksACarWithTenPoints) {
    MakeTrack(Rectangle(-2, -300, 2, 300));
    MakeCar(11);
    EXPECT_EQ(car->durability, 10);
    car->body.SetPosition(1.0f, 0.0f, 10.0f);
    car->velocity = {3.0f, 0.0f, 0.0f};
    car->StepMotion(track);
    EXPECT_TRUE(car->IsWrecked());
}

TEST_F(RaceDynamics, LapLineCrossedInTheStepOfAWallContactCounts) {
    // The track ends at z = 0.2: the step from z = -0.1 to 0.4 crosses the line
    // and finds no track.
    MakeTrack(Rectangle(-5, -300, 5, 0.2f));
    MakeCar();
    car->body.SetPosition(0.0f, 0.0f, -0.1f);
    car->speed = 200;
    car->velocity = {0.0f, 0.0f, 0.5f};
    car->StepMotion(track);
    EXPECT_EQ(car->lapCounter, 2);
    EXPECT_EQ(car->currentLap, 2);
    EXPECT_EQ(car->durability, 470);
    EXPECT_EQ(Position().z, -0.1f);
}

TEST_F(RaceDynamics, LapLineHasItsBounds) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    struct Case {
        float x, y;
        bool counts;
    };
    const Case cases[] = {{0, 0, true}, {4.9f, 0, true}, {-4.9f, 0, true}, {5.0f, 0, false},
                          {-5.0f, 0, false}, {0, 4.9f, true}, {0, 5.0f, false}, {0, -5.0f, false}};
    for (const Case& c : cases) {
        MakeCar();
        car->body.SetPosition(c.x, c.y, -0.1f);
        car->velocity = {0.0f, 0.0f, 0.2f};
        car->StepMotion(track);
        EXPECT_EQ(car->lapCounter, c.counts ? 2 : 1) << c.x << "," << c.y;
    }
}

TEST_F(RaceDynamics, ClimbsARampNoseUp) {
    // Flat to z = 10, then rising at 10 degrees to z = 110.
    const float rise = std::tan(10.0f / static_cast<float>(kDegrees)) * 100.0f;
    std::vector<Triangle> t = Rectangle(-20, -300, 20, 10);
    racefix::Append(t, racefix::Quad({-20, 0, 10}, {-20, rise, 110}, {20, rise, 110}, {20, 0, 10}));
    racefix::Append(t, Rectangle(-20, 110, 20, 300, rise));
    MakeTrack(t);
    MakeCar();
    for (int i = 0; i < 19; ++i) Step(false);
    double maxPitch = 0;
    bool checked = false;
    for (int i = 0; i < 400 && Position().z < 90.0f; ++i) {
        Step(true);
        const Vec3 p = Position();
        if (p.z > 40.0f && p.z < 90.0f) {
            // On the slope: on its surface, nose up along it.
            EXPECT_NEAR(p.y, (p.z - 10.0f) * rise / 100.0f, 0.15) << p.z;
            Vec3 dir, up;
            car->body.GetOrientation(&dir, &up);
            maxPitch = std::max(maxPitch, std::asin(dir.y) * kDegrees);
            checked = true;
        }
    }
    EXPECT_TRUE(checked);
    EXPECT_GT(maxPitch, 5.0);
    EXPECT_EQ(car->durability, 500);
}

TEST_F(RaceDynamics, LeansIntoABankOnItsLeft) {
    // The strip rises to the left (-x) at 15 degrees: its normal leans right (+x).
    const float slope = std::tan(15.0f / static_cast<float>(kDegrees));
    MakeTrack(racefix::Quad({-20, 20 * slope, -300}, {-20, 20 * slope, 300}, {20, -20 * slope, 300},
                            {20, -20 * slope, -300}));
    MakeCar();
    car->body.SetPosition(0.0f, 0.0f, 10.0f);
    double lean = 0;
    int n = 0;
    for (int i = 0; i < 120; ++i) {
        Step(false);
        if (i >= 60) {
            Vec3 dir, up;
            car->body.GetOrientation(&dir, &up);
            lean += std::asin(up.x) * kDegrees;
            ++n;
        }
    }
    lean /= n;
    EXPECT_GT(lean, 5.0);
    EXPECT_LT(lean, 25.0);
    EXPECT_EQ(car->durability, 500);
}

TEST_F(RaceDynamics, SkidClassesFollowTheSlip) {
    MakeTrack(Rectangle(-300, -300, 300, 300));
    struct Case {
        int car;
        float sideways;  // velocity across the car's heading
        float velocityXAfter;
    };
    // Car 1 grips 0.1 below a slip of 0.2 and 0.05 above; car 10 0.4 below 5.9.
    const Case cases[] = {{1, 0.05f, 0.05f * 0.9f}, {1, 0.15f, 0.15f * 0.9f}, {1, 0.3f, 0.3f * 0.95f},
                          {10, 0.3f, 0.3f * 0.6f}};
    for (const Case& c : cases) {
        MakeCar(c.car);
        car->body.SetPosition(0.0f, 0.0f, 10.0f);
        car->velocity = {c.sideways, 0.0f, 0.0f};
        car->StepMotion(track);
        EXPECT_NEAR(car->velocity.x, c.velocityXAfter, 1e-6) << c.car << " " << c.sideways;
    }
}

}  // namespace
