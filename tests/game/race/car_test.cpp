// car_test.cpp - FlyingCar without a track: construction, the controls of
// both players, ApplyControls, StepSpeed, the lap bookkeeping and the replay step.
#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/flying_car.h"
#include "platform/settings.h"
#include "platform/vkeys.h"
#include "support/race_fixture.h"
#include "app/game_settings.h"
#include "app/input.h"

namespace {

using racefix::RaceTest;

// Builds cars with the numbers of a catalogue entry and calls their driving steps one at a time,
// so every expected value can be worked out by hand. MakeCar creates a car, and Read passes its
// controller number and view mode to a KeyboardSource, which returns the controls and may change
// the view mode. Tests of the driving rules skip the keys: they set car->controls, then call
// ApplyControls, which changes accel and steer, and StepSpeed, which turns accel into speed. The
// headless keys and joysticks and the game settings are shared state outside the car, so tests
// that change them put them into a known state themselves.
class RaceCar : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // MakeCar names "car.x" as the body's mesh, so the file is written before a test body
        // runs.
        racefix::WriteXMesh("car.x", racefix::CarBox());
    }
    // Player 2 gets sound slots 4 to 6 and the other players 1 to 3, so two cars in one test don't
    // share a slot. The catalogue values are copied in after construction; without that step the
    // car would not have the top speed, durability and steering numbers the tests calculate with.
    std::unique_ptr<FlyingCar> MakeCar(int player, int carNumber = 1) {
        const int base = player == 2 ? 4 : 1;
        auto car = std::make_unique<FlyingCar>(player, kEngineSound, base, kSkidSound, base + 1,
                                               kCrashSound, base + 2, "car.x", player == 2 ? 4 : 0);
        CarCatalogue catalogue;
        catalogue.SelectCar(carNumber);
        catalogue.CopyParametersTo(*car);
        return car;
    }
    // What the keys and pad of the car's player give now (its keyboard source).
    static CarControls Read(FlyingCar& car) { return KeyboardSource(car.controller, car.viewMode).Read(); }
};

TEST_F(RaceCar, ConstructionPutsTheCarAtTheStart) {
    auto car = MakeCar(0);
    const Vec3 p = car->body.GetPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.6f);
    EXPECT_EQ(p.z, 3.0f);
    Vec3 dir, up;
    car->body.GetOrientation(&dir, &up);
    EXPECT_NEAR(dir.z, 1.0f, 1e-6);
    EXPECT_NEAR(up.y, 1.0f, 1e-6);
    EXPECT_EQ(car->viewMode, 3);
    EXPECT_EQ(car->lapCounter, 1);
    EXPECT_EQ(car->currentLap, 1);
    EXPECT_EQ(car->lapLimit, 30);
    // The count is 1 before any lap has been timed. Laps are numbered from 1 and index 0 holds no
    // lap, which is why 60 timed laps give a count of 61 further down.
    EXPECT_EQ(car->lapTimesCount, 1);
    EXPECT_EQ(car->lapTimes.size(), 30u);
    EXPECT_EQ(car->replayMode, 0);
    EXPECT_EQ(car->records.fileName, "");
    EXPECT_EQ(car->soundPan, 0);
    EXPECT_EQ(car->controller, 0);
    EXPECT_EQ(car->engineSlot, 1);
    EXPECT_EQ(car->crashSlot, 3);
    // Copied from the catalogue.
    EXPECT_EQ(car->topSpeed, 200);
    EXPECT_EQ(car->durability, 500);
    EXPECT_EQ(car->steerLimit, 2900.0f);
}

TEST_F(RaceCar, RemoveFromSceneHidesTheBody) {
    auto car = MakeCar(0);
    EXPECT_EQ(car->body.shown, 1);
    car->RemoveFromScene();
    EXPECT_EQ(car->body.shown, 0);
}

// Each row moves one input and checks all eight flags, so a key or stick that reaches the wrong
// player fails as surely as one that does nothing. Joystick 0 belongs to player 1 and joystick 1
// to player 2.
TEST_F(RaceCar, EachPlayerReadsItsOwnControls) {
    plat::headless::SetJoystickCount(2);
    EnumerateJoysticks();
    EnableJoystick(1);
    auto one = MakeCar(1);
    auto two = MakeCar(2);
    CarControls oneKeys, twoKeys;
    struct Case {
        int key;          // a key held, or 0
        int joystick;     // joystick moved, or -1
        plat::JoystickReading reading;
        bool oneL, oneR, oneT, oneB;
        bool twoL, twoR, twoT, twoB;
    };
    // A default reading steers neither way and presses nothing. Against it, an x of 0x6FFF has to
    // read as left and 0x8001 as right; button bit 0x04 is the throttle and 0x01 the brake.
    plat::JoystickReading centre;
    plat::JoystickReading left = centre;
    left.x = 0x6FFF;
    plat::JoystickReading right = centre;
    right.x = 0x8001;
    plat::JoystickReading button3 = centre;
    button3.buttons = 0x04;
    plat::JoystickReading button1 = centre;
    button1.buttons = 0x01;
    const Case cases[] = {
        {vk::Left, -1, centre, true, false, false, false, false, false, false, false},
        {vk::Right, -1, centre, false, true, false, false, false, false, false, false},
        {vk::Space, -1, centre, false, false, true, false, false, false, false, false},
        {'B', -1, centre, false, false, false, true, false, false, false, false},
        {'1', -1, centre, false, false, false, false, true, false, false, false},
        {'W', -1, centre, false, false, false, false, false, true, false, false},
        {'Z', -1, centre, false, false, false, false, false, false, true, false},
        {'X', -1, centre, false, false, false, false, false, false, false, true},
        {0, 0, left, true, false, false, false, false, false, false, false},
        {0, 0, right, false, true, false, false, false, false, false, false},
        {0, 0, button3, false, false, true, false, false, false, false, false},
        {0, 0, button1, false, false, false, true, false, false, false, false},
        {0, 1, left, false, false, false, false, true, false, false, false},
        {0, 1, button3, false, false, false, false, false, false, true, false},
        {0, 1, button1, false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Every row starts from rest, otherwise the input of the row before would still be held.
        // The poll comes after the sticks are set, so that the reads below see the new positions.
        plat::headless::ReleaseAllKeys();
        plat::headless::SetJoystick(0, centre);
        plat::headless::SetJoystick(1, centre);
        if (c.key) plat::headless::SetKeyDown(c.key, true);
        if (c.joystick >= 0) plat::headless::SetJoystick(c.joystick, c.reading);
        PollJoysticks();
        // Two frames: just pressed, then held; both count as down.
        for (int frame = 0; frame < 2; ++frame) {
            oneKeys = Read(*one);
            twoKeys = Read(*two);
            EXPECT_EQ(oneKeys.left, c.oneL) << c.key << " " << c.joystick;
            EXPECT_EQ(oneKeys.right, c.oneR) << c.key << " " << c.joystick;
            EXPECT_EQ(oneKeys.throttle, c.oneT) << c.key << " " << c.joystick;
            EXPECT_EQ(oneKeys.brake, c.oneB) << c.key << " " << c.joystick;
            EXPECT_EQ(twoKeys.left, c.twoL) << c.key << " " << c.joystick;
            EXPECT_EQ(twoKeys.right, c.twoR) << c.key << " " << c.joystick;
            EXPECT_EQ(twoKeys.throttle, c.twoT) << c.key << " " << c.joystick;
            EXPECT_EQ(twoKeys.brake, c.twoB) << c.key << " " << c.joystick;
            // This poll gives the sticks their second frame. The keys need no such call: reading
            // them again is what turns a fresh press into a held one.
            PollJoysticks();
        }
    }
    // Released, the flags clear at the next read.
    plat::headless::ReleaseAllKeys();
    plat::headless::SetKeyDown(vk::Space, true);
    oneKeys = Read(*one);
    plat::headless::SetKeyDown(vk::Space, false);
    oneKeys = Read(*one);
    EXPECT_FALSE(oneKeys.throttle);
}

TEST_F(RaceCar, KeysChosenInTheSettingsReplaceTheDefaultOnes) {
    GameSettings& settings = MutableGameSettings();
    // ReadSettingsText writes straight into the live settings, so a copy is kept and put back at
    // the end; otherwise later tests in the same process would run with these keys. The platform
    // settings are a local copy and need no restoring.
    const GameSettings saved = settings;
    plat::Settings platform = plat::CurrentSettings();
    std::vector<std::string> problems;
    ReadSettingsText("p1_throttle = N\np2_brake = Space\np1_view4 = F9\n", platform, settings, problems);
    ASSERT_TRUE(problems.empty());
    // Player number 0, the single player, uses the p1_ keys just as player 1 does.
    auto one = MakeCar(0);
    auto two = MakeCar(2);
    CarControls oneKeys, twoKeys;
    plat::headless::SetKeyDown('N', true);
    oneKeys = Read(*one);
    twoKeys = Read(*two);
    EXPECT_TRUE(oneKeys.throttle);
    EXPECT_FALSE(twoKeys.brake);
    plat::headless::ReleaseAllKeys();
    plat::headless::SetKeyDown(vk::Space, true);  // player 1's throttle no longer
    // F1 + 8 is F9, as the function keys have consecutive codes. It was given to view 4 of player
    // 1.
    plat::headless::SetKeyDown(vk::F1 + 8, true);
    oneKeys = Read(*one);
    twoKeys = Read(*two);
    EXPECT_FALSE(oneKeys.throttle);
    EXPECT_TRUE(twoKeys.brake);
    EXPECT_EQ(one->viewMode, 4);
    settings = saved;
}

// Read changes the car's view mode as a side effect, and it reacts to the frame in which a key
// goes down. When several view keys go down together, the one with the highest view number
// decides.
TEST_F(RaceCar, ViewKeysActWhenJustPressedAndTheHighestWins) {
    auto one = MakeCar(0);
    auto two = MakeCar(2);
    CarControls oneKeys, twoKeys;
    plat::headless::SetKeyDown(vk::F1, true);
    plat::headless::SetKeyDown(vk::F1 + 2, true);
    oneKeys = Read(*one);
    // The car starts in view 3 as well, so what this shows is that F1, pressed in the same frame
    // as F3, did not switch to view 1.
    EXPECT_EQ(one->viewMode, 3);
    plat::headless::ReleaseAllKeys();
    // A read with no key down lies between the two presses, so F2 is then the one fresh key.
    oneKeys = Read(*one);
    plat::headless::SetKeyDown(vk::F1 + 1, true);
    oneKeys = Read(*one);
    EXPECT_EQ(one->viewMode, 2);
    // Player 2's view keys are F5 to F8; player 1's keys do nothing to it.
    EXPECT_EQ(two->viewMode, 3);
    twoKeys = Read(*two);
    EXPECT_EQ(two->viewMode, 3);
    plat::headless::SetKeyDown(vk::F1 + 4, true);
    twoKeys = Read(*two);
    EXPECT_EQ(two->viewMode, 1);
    plat::headless::SetKeyDown(vk::F1 + 7, true);
    twoKeys = Read(*two);  // F5 is held now, F8 fresh
    EXPECT_EQ(two->viewMode, 4);
}

// A held control counts twice its step, and opposite controls are added rather than one winning.
// ApplyControls does not centre the steering; that happens in StepMotion, so steer keeps its value
// here between calls.
TEST_F(RaceCar, ApplyControlsAddsUpBothPedalsAndBothDirections) {
    auto car = MakeCar(0, 7);  // throttleStep 0.3, brakeStep 0.2, steerStep 200
    car->controls.throttle = car->controls.brake = true;
    car->ApplyControls();
    // From 0, the throttle adds 0.6 and the brake takes 0.4, leaving 0.2.
    EXPECT_FLOAT_EQ(car->accel, 2 * 0.3f - 2 * 0.2f);
    car->controls.throttle = car->controls.brake = false;
    car->controls.left = car->controls.right = true;
    car->steer = 333;
    car->ApplyControls();
    EXPECT_EQ(car->steer, 333);
    car->controls.right = false;
    car->ApplyControls();
    // 333 - 2 x 200 = -67. The two calls with right held then add 400 each: -67 + 800 = 733.
    EXPECT_EQ(car->steer, -67);
    car->controls.left = false;
    car->controls.right = true;
    car->ApplyControls();
    car->ApplyControls();
    EXPECT_EQ(car->steer, 733);
}

// With the throttle held, speed must not drop on the way up, and the cap at topSpeed has to hold
// in every step, not just at the end. In the steady state accel goes from 4 to 8 in ApplyControls,
// and StepSpeed clamps it to 6 and leaves 4.
TEST_F(RaceCar, ThrottleClimbsToTopSpeedAndNeverAbove) {
    auto car = MakeCar(0, 2);  // accel -3..6, steps 2, retention 0.99, top 200
    int last = 0;
    bool reachedTop = false;
    for (int i = 0; i < 200; ++i) {
        car->controls.throttle = true;
        car->ApplyControls();
        car->StepSpeed();
        EXPECT_GE(car->speed, last);
        EXPECT_LE(car->speed, 200);
        EXPECT_LE(car->accel, 6.0f);
        last = car->speed;
        reachedTop = reachedTop || car->speed == 200;
    }
    EXPECT_TRUE(reachedTop);
    // Held, the acceleration is clamped at 6 and stepped back by 2 after each step.
    EXPECT_FLOAT_EQ(car->accel, 4.0f);

    // Car 1 (accel 5, retention 0.98) settles where trunc(trunc(s + 5) x 0.98) = s.
    auto slow = MakeCar(0, 1);
    for (int i = 0; i < 300; ++i) {
        slow->controls.throttle = true;
        slow->ApplyControls();
        slow->StepSpeed();
    }
    // At 195 the step gives 200 x 0.98 = 196; at 196 it gives 201 x 0.98 = 196.98, cut to 196
    // again. Retention thus holds this car below its top speed of 200, without the cap coming into
    // play.
    EXPECT_EQ(slow->speed, 196);
}

// StepSpeed clamps accel to the car's range before it decays, as the last two cases show: 9
// becomes 5 and then 3. Exactly 1 and -1 belong to the middle band. A step may cross zero: -1.5 +
// 2 = 0.5.
TEST_F(RaceCar, AccelerationDecaysWithoutPedals) {
    auto car = MakeCar(0, 1);  // throttleStep 2, brakeStep 2
    struct Case {
        float before, after;
    };
    // Above 1 one step back, between -1 and 1 a tenth, below -1 one step up.
    const Case cases[] = {{3.0f, 1.0f}, {1.0f, 0.9f}, {0.9f, 0.9f * 0.9f}, {-1.0f, -0.9f},
                          {-1.5f, 0.5f}, {-4.0f, -2.0f}, {9.0f, 3.0f}, {-9.0f, -3.0f}};
    for (const Case& c : cases) {
        car->accel = c.before;
        car->speed = 0;
        car->StepSpeed();
        EXPECT_FLOAT_EQ(car->accel, c.after) << c.before;
    }
}

TEST_F(RaceCar, BrakingReversesDownToHalfTopSpeed) {
    auto car = MakeCar(0, 1);
    int lowest = 0;
    for (int i = 0; i < 300; ++i) {
        car->controls.brake = true;
        car->ApplyControls();
        car->StepSpeed();
        EXPECT_GE(car->speed, -100);
        lowest = std::min(lowest, car->speed);
    }
    // Retention alone would let the car reverse much faster: from -100, -105 x 0.98 = -102.9. The
    // limit of half the top speed of 200 is what stops it at -100.
    EXPECT_EQ(lowest, -100);
    EXPECT_GE(car->accel, -5.0f);

    // Truncation toward zero on both signs: trunc(57.5) = 57, trunc(55.86) = 55.
    car->speed = 57;
    car->accel = 0.5f;
    car->StepSpeed();
    EXPECT_EQ(car->speed, 55);
    // The mirror case is -57.5 to -57, then -55.86 to -55. Rounding down instead would give -58
    // and then -57, and the car would slow differently in reverse.
    car->speed = -57;
    car->accel = -0.5f;
    car->StepSpeed();
    EXPECT_EQ(car->speed, -55);
}

// lapCounter follows the crossings in both directions, while currentLap rises when the counter
// passes it, does not fall, and stops at lapLimit. The race is finished once the counter exceeds
// the limit: with 3 laps, at 4.
TEST_F(RaceCar, LapBookkeeping) {
    auto car = MakeCar(0);
    car->lapLimit = 3;
    struct Step {
        bool forward;
        int lapCounter, currentLap;
        bool finished;
    };
    // Backwards over the line and forwards again starts no new lap.
    const Step steps[] = {{false, 0, 1, false}, {true, 1, 1, false}, {true, 2, 2, false},
                          {false, 1, 2, false}, {true, 2, 2, false}, {true, 3, 3, false},
                          {true, 4, 3, true},   {true, 5, 3, true}};
    for (const Step& s : steps) {
        if (s.forward) {
            car->LapForward();
        } else {
            car->LapBackward();
        }
        EXPECT_EQ(car->lapCounter, s.lapCounter);
        EXPECT_EQ(car->currentLap, s.currentLap);
        EXPECT_EQ(car->HasFinished(), s.finished);
    }
}

TEST_F(RaceCar, LapTimesGrowBeyondThirtyLapsAndKeepTheirTimes) {
    auto car = MakeCar(0);
    // The limit has to lie above 60, or currentLap would stop at the default 30 and the later
    // ticks would all go to that lap.
    car->lapLimit = 99;
    for (int lap = 1; lap <= 60; ++lap) {
        // Lap n gets n ticks of 0.05 seconds, so lap 60 ends at 3.0. As every lap has its own
        // time, a value lost or shifted when the vector grows shows up.
        for (int i = 0; i < lap; ++i) car->TickLapTime();
        if (lap < 60) car->LapForward();
    }
    EXPECT_EQ(car->currentLap, 60);
    // Laps index the vector directly, so lap 60 needs at least 61 entries.
    EXPECT_GT(car->lapTimes.size(), 60u);
    EXPECT_EQ(car->lapTimesCount, 61);
    for (int lap = 1; lap <= 60; ++lap) {
        EXPECT_NEAR(car->lapTimes[lap], lap * 0.05, 1e-4) << lap;
    }
    EXPECT_EQ(car->lapTimes[0], 0.0f);
}

// Zero is already a wreck. Negative values must count too, since one wall contact costs many
// points at once and can carry durability past zero.
TEST_F(RaceCar, WreckedAtZeroOrLess) {
    auto car = MakeCar(0);
    for (int d : {1, 0, -7}) {
        car->durability = d;
        EXPECT_EQ(car->IsWrecked(), d <= 0);
    }
}

// Each step is one line of two characters: the pedals first (u throttle, d brake, * both), then
// the steering (l, r, * both), with a space for nothing held. Recording and decoding use the same
// table of flags, so the two directions are checked against each other.
TEST_F(RaceCar, ReplayRecordsAndDecodesTheControls) {
    auto car = MakeCar(0);
    car->replayMode = kReplayRecord;
    const bool flags[][4] = {{false, false, false, false}, {true, false, false, false},
                             {false, true, false, false},  {true, true, false, false},
                             {false, false, true, false},  {false, false, false, true},
                             {false, false, true, true},   {true, true, true, true}};
    for (const auto& f : flags) {
        car->controls = CarControls{f[0], f[1], f[2], f[3]};
        car->StepReplay();
    }
    EXPECT_EQ(car->records.lines,
              (std::vector<std::string>{"  ", "u ", "d ", "* ", " l", " r", " *", "**"}));

    std::vector<std::string> lines = car->records.lines;
    lines.push_back("");    // short lines count as spaces
    lines.push_back("u");
    lines.push_back("xq");  // unknown characters drive nothing
    RecordSource record(lines);
    // A record drives every phase, one line a step.
    const RacePhase phases[] = {RacePhase::Settling, RacePhase::Countdown, RacePhase::Race, RacePhase::RunOut};
    size_t step = 0;
    for (const auto& f : flags) {
        // The phase changes with every step, so the eight lines pass through each of the four
        // phases twice.
        const std::optional<CarControls> c = record.Next(phases[step++ % 4]);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(*c, (CarControls{f[0], f[1], f[2], f[3]}));
    }
    EXPECT_EQ(record.Next(RacePhase::Race), CarControls{});
    EXPECT_EQ(record.Next(RacePhase::Race), CarControls{.throttle = true});
    // One line is still left here. Ended turns true as soon as the last line has been handed out,
    // before the first empty result.
    EXPECT_FALSE(record.Ended());
    EXPECT_EQ(record.Next(RacePhase::Race), CarControls{});
    // At the end the car keeps its last controls.
    EXPECT_TRUE(record.Ended());
    EXPECT_EQ(record.Next(RacePhase::Race), std::nullopt);
}

}  // namespace

namespace {

// One call on either car settles the contact for both, since CollideWith writes to the other car
// as well. Velocity and speed are swapped, and the turning rates are swapped and multiplied by 5.
TEST_F(RaceCar, CarsCloserThanHalfAUnitExchangeTheirMotion) {
    auto one = MakeCar(1);
    auto two = MakeCar(2);
    CarControls oneKeys, twoKeys;
    // At the start of a two-player race the cars stand sqrt(2) apart: no contact.
    two->body.SetPosition(1.0f, 0.6f, 2.0f);
    one->velocity = {0.1f, 0.0f, 0.3f};
    one->CollideWith(*two);
    EXPECT_EQ(one->velocity.x, 0.1f);

    // The first car still stands at its start (0, 0.6, 3), so the distance is 0.3.
    two->body.SetPosition(0.3f, 0.6f, 3.0f);
    one->velocity = {0.1f, -0.0f, 0.3f};
    one->pitchRate = 10, one->steer = 200, one->rollRate = -30, one->speed = 150;
    two->velocity = {-0.2f, 0.0f, 0.0f};
    two->pitchRate = 1, two->steer = -2, two->rollRate = 3, two->speed = 40;
    const int durabilityOne = one->durability, durabilityTwo = two->durability;
    one->CollideWith(*two);
    // Each velocity component received grows by 0.02 away from zero, in the direction of its sign;
    // the sign of a zero counts, so 0.0 becomes 0.02 and -0.0 becomes -0.02. The sum is formed in
    // double and narrowed once, because the exact comparison would notice a different rounding.
    EXPECT_EQ(one->velocity.x, static_cast<float>(-0.2f - 0.02));
    EXPECT_EQ(one->velocity.y, static_cast<float>(0.02));
    EXPECT_EQ(one->velocity.z, static_cast<float>(0.02));
    EXPECT_EQ(one->pitchRate, 5);
    // The received steer is -2, times 5. The other car gets 200 x 5 = 1000 in the same way.
    EXPECT_EQ(one->steer, -10);
    EXPECT_EQ(one->rollRate, 15);
    EXPECT_EQ(one->speed, 40);
    EXPECT_EQ(two->velocity.x, static_cast<float>(0.1f + 0.02));
    EXPECT_EQ(two->velocity.y, static_cast<float>(-0.02));  // from -0.0
    EXPECT_EQ(two->velocity.z, static_cast<float>(0.3f + 0.02));
    EXPECT_EQ(two->pitchRate, 50);
    EXPECT_EQ(two->steer, 1000);
    EXPECT_EQ(two->rollRate, -150);
    EXPECT_EQ(two->speed, 150);
    // Unlike a wall contact, touching the other car costs neither side durability.
    EXPECT_EQ(one->durability, durabilityOne);
    EXPECT_EQ(two->durability, durabilityTwo);
}

}  // namespace
