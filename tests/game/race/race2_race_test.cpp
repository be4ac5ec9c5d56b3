// race2_race_test.cpp - the two-player race on a fixture course under the
// lock-stepped game thread: its phases and where the cars start, the contact
// between the cars inside a race (and whose crash sound marks it), the results
// and their captions, each player's own controls, and the split picture.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "app/input.h"
#include "game/course_skies.h"
#include "game/data_files.h"
#include "platform/vkeys.h"
#include "race2_fixture.h"
#include "scene/scene3d.h"

namespace {

using race2fix::RaceFrame;
using race2fix::RaceStep;

class Race2Run : public race2fix::Race2Test {};

float Distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(Race2Run, CarsStartApartAndEveryPhaseRunsForBoth) {
    // "A" read after race frame 6 ends the race after six steps.
    Race(1, 1, 2,
         [](uint64_t frame) {
             if (frame == RaceFrame(6) + 1) plat::headless::SetKeyDown('A', true);
         },
         {12, RaceFrame(6) + 10});
    ASSERT_EQ(results, std::vector<std::string>{"0"});
    for (int player : {1, 2}) {
        const auto& s = steps[player];
        ASSERT_EQ(s.size(), size_t(RaceStep(6) + race2fix::kResultFrames)) << player;
        EXPECT_EQ(s.front().lapLimit, 2) << player;
        for (const race2fix::Step& step : s) {
            // No input, no contact: nobody moves forward and nothing is worn.
            EXPECT_EQ(step.speed, 0) << player << " step " << step.n;
            EXPECT_EQ(step.durability, s.front().durability) << player << " step " << step.n;
        }
    }
    // Player 2 one unit to the right and one behind: sqrt(2) apart, not in contact.
    const race2fix::Step& one = steps[1].front();
    const race2fix::Step& two = steps[2].front();
    EXPECT_EQ(one.position.x, 0.0f);
    EXPECT_EQ(one.position.z, 3.0f);
    EXPECT_EQ(two.position.x, 1.0f);
    EXPECT_EQ(two.position.z, 2.0f);
    EXPECT_NEAR(Distance(one.position, two.position), std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(Distance(steps[1][RaceStep(6) - 1].position, steps[2][RaceStep(6) - 1].position),
                std::sqrt(2.0f), 1e-4);
    for (int f = 2; f < MixedFrames(); ++f) {
        EXPECT_FALSE(HeardAfterFrame(f)[0]) << f;
        EXPECT_FALSE(HeardAfterFrame(f)[1]) << f;
    }

    // The countdown shows its caption in both halves, about each half's middle.
    const plat::Surface& countdown = pictures.at(12);
    const race2fix::Ink left = race2fix::CaptionInk(countdown, 0, 320);
    const race2fix::Ink right = race2fix::CaptionInk(countdown, 320, 640);
    EXPECT_GT(left.count, 100);
    EXPECT_EQ(left.count, right.count);
    EXPECT_NEAR(left.Centre(), 160, 30);
    EXPECT_NEAR(right.Centre(), 480, 30);
    // After "A" the result frames have no caption at all.
    EXPECT_EQ(race2fix::CaptionInk(pictures.at(RaceFrame(6) + 10), 0, 640).count, 0);

    // Torn down: a render afterwards shows course 1's sky alone.
    RenderScene();
    const plat::Surface& back = *display->BackSurface();
    const uint32_t sky = back.ArgbToPixel(kCourseSkyArgb[0]);
    int notSky = 0;
    for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x) notSky += back.GetPixel(x, y) != sky;
    EXPECT_EQ(notSky, 0);
}

TEST_F(Race2Run, NumbersAreBroughtIntoRangeAndWrittenBack) {
    racefix::WriteXMesh(kCourseTrackModels[4], racefix::Rectangle(-7.5f, -7.5f, 7.5f, 7.5f));
    Race(0, 12, 0, [](uint64_t frame) {
        if (frame == RaceFrame(1) + 1) plat::headless::SetKeyDown('A', true);
    });
    EXPECT_EQ(courseAfter, 5);
    EXPECT_EQ(car1After, 1);
    EXPECT_EQ(car2After, 11);
}

TEST_F(Race2Run, QuitEndsEveryLoopAndTheRaceIsStillTornDown) {
    Race(1, 1, 2, [](uint64_t frame) {
        if (frame == RaceFrame(4) + 1) quitRequested.store(true);
    });
    EXPECT_EQ(results, std::vector<std::string>{"0"});
    EXPECT_EQ(steps[1].size(), size_t(RaceStep(4)));
    EXPECT_EQ(steps[2].size(), size_t(RaceStep(4)));
    RenderScene();
    const plat::Surface& back = *display->BackSurface();
    EXPECT_EQ(back.GetPixel(320, 400), back.ArgbToPixel(kCourseSkyArgb[0]));
}

// Five times a rate, as the contact gives it: saturated rather than overflowed
// while cars that stay in contact multiply their rates frame after frame.
int TimesFive(int rate) {
    const long long r = 5LL * rate;
    return static_cast<int>(std::clamp<long long>(r, INT32_MIN, INT32_MAX));
}

// Player 1 drives; at race steps 10 to 12 player 2's car is put just ahead of
// his, standing, and the two are left to throw each other about. From step 30
// player 2's car stands beyond the edge of the course, where every step is a
// wall contact, until it is wrecked.
TEST_F(Race2Run, ContactBetweenTheCarsExchangesTheirMotionInEveryFrameTheyAreClose) {
    struct Before {
        Vec3 velocity;
        int pitchRate, steer, rollRate, speed, durability;
    };
    std::map<int, std::pair<Before, Before>> before;  // race step -> car 1, car 2 before the contact
    std::map<int, bool> close;                        // race step -> closer than 0.5 at the contact test
    int checked = 0;
    onStep = [&](FlyingCar& car) {
        const int k = car.stepCount - RaceStep(0);
        if (k < 1) return;
        FlyingCar* other = Other(car);
        ASSERT_NE(other, nullptr);
        if (car.controller == 1) {
            if (k >= 10 && k <= 12) {
                const Vec3 p = car.body.GetPosition();
                other->body.SetPosition(p.x, p.y, p.z + 0.3f);
                other->velocity = Vec3{};
                other->speed = 0;
            }
            // What the contact test will see, right after this step.
            close[k] = Distance(car.body.GetPosition(), other->body.GetPosition()) < 0.5f;
            auto keep = [](const FlyingCar& c) {
                return Before{c.velocity, c.pitchRate, c.steer, c.rollRate, c.speed, c.durability};
            };
            before[k] = {keep(car), keep(*other)};
            return;
        }
        // Car 2 has just stepped; car 1 is as the contact test left it.
        const Before& b1 = before[k].first;
        const Before& b2 = before[k].second;
        EXPECT_EQ(other->durability, b1.durability) << k;
        if (close[k]) {
            EXPECT_EQ(other->speed, b2.speed) << k;
            EXPECT_EQ(other->steer, TimesFive(b2.steer)) << k;
            EXPECT_EQ(other->pitchRate, TimesFive(b2.pitchRate)) << k;
            EXPECT_EQ(other->rollRate, TimesFive(b2.rollRate)) << k;
            EXPECT_EQ(other->velocity.x, float(b2.velocity.x + std::copysign(0.02, b2.velocity.x))) << k;
            EXPECT_EQ(other->velocity.y, float(b2.velocity.y + std::copysign(0.02, b2.velocity.y))) << k;
            EXPECT_EQ(other->velocity.z, float(b2.velocity.z + std::copysign(0.02, b2.velocity.z))) << k;
            ++checked;
        } else {
            EXPECT_EQ(other->speed, b1.speed) << k;
            EXPECT_EQ(other->steer, b1.steer) << k;
        }
        if (k == 30) car.body.SetPosition(400.0f, 0.0f, 3.0f);
    };
    Race(1, 1, 3, [](uint64_t frame) {
        if (frame == RaceFrame(1)) plat::headless::SetKeyDown(vk::Space, true);
    });
    ASSERT_EQ(results, std::vector<std::string>{"1"});  // car 2 wrecked by the walls
    const int raceSteps = static_cast<int>(steps[1].size()) - RaceStep(0) - race2fix::kResultFrames;
    EXPECT_EQ(close[10] && close[11] && close[12], true);
    EXPECT_LE(steps[2][RaceStep(raceSteps) - 1].durability, 0);

    // Player 1's crash sound (left) marks each frame in which the cars were close,
    // and his own wall contacts; player 2's (right) only its own wall contacts.
    auto wallContact = [&](int player, int k) {
        return steps[player][RaceStep(k) - 1].durability < steps[player][RaceStep(k) - 2].durability;
    };
    int contactsAlone = 0;
    for (int k = 1; k <= raceSteps; ++k) {
        const std::array<bool, 2> heard = HeardAfterFrame(RaceFrame(k));
        EXPECT_EQ(heard[0], close[k] || wallContact(1, k)) << "race step " << k;
        EXPECT_EQ(heard[1], wallContact(2, k)) << "race step " << k;
        contactsAlone += close[k] && !wallContact(1, k) && !wallContact(2, k);
    }
    EXPECT_EQ(checked, static_cast<int>(std::count_if(close.begin(), close.end(),
                                                      [](const auto& c) { return c.second; })));
    EXPECT_GE(contactsAlone, 3);
    for (int k = 31; k <= raceSteps; ++k) EXPECT_TRUE(wallContact(2, k)) << k;
}

// A car's state set at the end of its race step 5, before the result tests.
struct ResultCase {
    const char* what;
    bool finish1, wreck1, finish2, wreck2;
    const char* winner;
};

void Finish(FlyingCar& car) {
    car.lapCounter = car.lapLimit + 1;
    car.currentLap = car.lapLimit;
}

TEST_F(Race2Run, ResultsAndTheirCaptions) {
    const ResultCase cases[] = {
        {"car 2 wrecked", false, false, false, true, "1"},
        {"car 1 wrecked", false, true, false, false, "2"},
        {"both finish in one frame", true, false, true, false, "1"},
        {"car 2 finishes", false, false, true, false, "2"},
        {"car 1 wrecked a lap ahead", false, true, false, false, "2"},
        {"car 2 finishes as car 1 is wrecked", false, true, true, false, "2"},
        {"both wrecked in one frame", false, true, false, true, "1"},
    };
    for (const ResultCase& c : cases) {
        steps.clear();
        results.clear();
        pictures.clear();
        const bool lapAhead = std::string(c.what).find("lap ahead") != std::string::npos;
        onStep = [&](FlyingCar& car) {
            const int k = car.stepCount - RaceStep(0);
            if (car.controller == 1 && lapAhead && k == 1) car.lapCounter = car.currentLap = 2;
            if (k != 5) return;
            const bool one = car.controller == 1;
            if (one ? c.finish1 : c.finish2) Finish(car);
            if (one ? c.wreck1 : c.wreck2) car.durability = 0;
        };
        Race(1, 1, 2, nullptr, {RaceFrame(5) + 30});
        EXPECT_EQ(results, std::vector<std::string>{c.winner}) << c.what;
        EXPECT_EQ(steps[1].size(), size_t(RaceStep(5) + race2fix::kResultFrames)) << c.what;
        EXPECT_EQ(steps[2].size(), size_t(RaceStep(5) + race2fix::kResultFrames)) << c.what;
        // "Ｗｉｎ" (three glyphs) in the winner's half, "Ｌｏｏｓ" (four) in the other.
        const plat::Surface& shot = pictures.at(RaceFrame(5) + 30);
        const race2fix::Ink left = race2fix::CaptionInk(shot, 0, 320);
        const race2fix::Ink right = race2fix::CaptionInk(shot, 320, 640);
        ASSERT_GT(left.count, 100) << c.what;
        ASSERT_GT(right.count, 100) << c.what;
        const race2fix::Ink& win = std::string(c.winner) == "1" ? left : right;
        const race2fix::Ink& lose = std::string(c.winner) == "1" ? right : left;
        EXPECT_GT(lose.Width(), win.Width() + 10) << c.what << ": " << lose.Width() << " " << win.Width();
        EXPECT_NEAR(left.Centre(), 160, 30) << c.what;
        EXPECT_NEAR(right.Centre(), 480, 30) << c.what;
    }
}

TEST_F(Race2Run, TwoLapsDrivenWinTheRace) {
    // Player 1 drives circles to the left (away from player 2) over the line.
    Race(1, 1, 2, [](uint64_t frame) {
        if (frame == RaceFrame(1)) {
            plat::headless::SetKeyDown(vk::Space, true);
            plat::headless::SetKeyDown(vk::Left, true);
        }
    });
    ASSERT_EQ(results, std::vector<std::string>{"1"});
    const race2fix::Step& last = steps[1][steps[1].size() - race2fix::kResultFrames - 1];
    EXPECT_EQ(last.lapCounter, 3);
    EXPECT_EQ(last.currentLap, 2);
    EXPECT_EQ(steps[2][steps[2].size() - race2fix::kResultFrames - 1].lapCounter, 1);
}

// Each player's keys and joystick drive only his own car, held from the first
// race frame; measured after 30 race steps.
TEST_F(Race2Run, EachPlayerDrivesOnlyHisOwnCar) {
    plat::headless::SetJoystickCount(2);
    EnumerateJoysticks();
    EnableJoystick(1);
    enum Motion { Stands, Forward, Back, ForwardLeft, ForwardRight };
    struct Case {
        const char* what;
        std::vector<int> keys;
        int joystick;  // -1 none
        plat::JoystickReading reading;
        Motion one, two;
        int view1, view2;
    };
    plat::JoystickReading button3;
    button3.buttons = 0x04;
    plat::JoystickReading leftAndButton3 = button3;
    leftAndButton3.x = 0;
    const Case cases[] = {
        {"Z", {'Z'}, -1, {}, Stands, Forward, 3, 3},
        {"X", {'X'}, -1, {}, Stands, Back, 3, 3},
        {"Z and 1", {'Z', '1'}, -1, {}, Stands, ForwardLeft, 3, 3},
        {"Z and W", {'Z', 'W'}, -1, {}, Stands, ForwardRight, 3, 3},
        {"space", {vk::Space}, -1, {}, Forward, Stands, 3, 3},
        {"B", {'B'}, -1, {}, Back, Stands, 3, 3},
        {"space and left", {vk::Space, vk::Left}, -1, {}, ForwardLeft, Stands, 3, 3},
        {"space, right, Z, 1", {vk::Space, vk::Right, 'Z', '1'}, -1, {}, ForwardRight, ForwardLeft, 3, 3},
        {"joystick 1", {}, 1, leftAndButton3, Stands, ForwardLeft, 3, 3},
        {"joystick 0", {}, 0, button3, Forward, Stands, 3, 3},
        {"F5", {vk::F1 + 4}, -1, {}, Stands, Stands, 3, 1},
        {"F6", {vk::F1 + 5}, -1, {}, Stands, Stands, 3, 2},
        {"F8", {vk::F1 + 7}, -1, {}, Stands, Stands, 3, 4},
        {"F2", {vk::F1 + 1}, -1, {}, Stands, Stands, 2, 3},
        {"F4 and F5", {vk::F1 + 3, vk::F1 + 4}, -1, {}, Stands, Stands, 4, 1},
    };
    for (const Case& c : cases) {
        steps.clear();
        plat::headless::ReleaseAllKeys();
        Race(1, 1, 2, [&](uint64_t frame) {
            if (frame == RaceFrame(1)) {
                for (int key : c.keys) plat::headless::SetKeyDown(key, true);
                if (c.joystick >= 0) plat::headless::SetJoystick(c.joystick, c.reading);
            }
            if (frame == RaceFrame(30) + 1) {
                plat::headless::ReleaseAllKeys();
                plat::headless::SetJoystick(0, plat::JoystickReading{});
                plat::headless::SetJoystick(1, plat::JoystickReading{});
                plat::headless::SetKeyDown('A', true);
            }
        });
        for (int player : {1, 2}) {
            const Motion expected = player == 1 ? c.one : c.two;
            const race2fix::Step& start = steps[player][RaceStep(0) - 1];
            const race2fix::Step& end = steps[player][RaceStep(30) - 1];
            const float dx = end.position.x - start.position.x;
            const float dz = end.position.z - start.position.z;
            const std::string where = std::string(c.what) + ", car " + std::to_string(player);
            switch (expected) {
            case Stands:
                EXPECT_EQ(end.speed, 0) << where;
                EXPECT_NEAR(dz, 0.0f, 1e-4) << where;
                EXPECT_NEAR(dx, 0.0f, 1e-4) << where;
                break;
            case Forward:
                EXPECT_GT(end.speed, 0) << where;
                EXPECT_GT(dz, 0.5f) << where;
                EXPECT_NEAR(dx, 0.0f, 1e-3) << where;
                break;
            case Back:
                EXPECT_LT(end.speed, 0) << where;
                EXPECT_LT(dz, -0.3f) << where;
                break;
            case ForwardLeft:  // facing +z, left is -x
                EXPECT_GT(end.speed, 0) << where;
                EXPECT_LT(dx, -0.05f) << where;
                break;
            case ForwardRight:
                EXPECT_GT(end.speed, 0) << where;
                EXPECT_GT(dx, 0.05f) << where;
                break;
            }
            EXPECT_EQ(end.viewMode, player == 1 ? c.view1 : c.view2) << where;
        }
    }
}

// Every frame of the split screen reaches the window once, as one picture with
// both halves of that frame (a mixed picture would differ from the front surface).
TEST_F(Race2Run, EachFrameReachesTheWindowOnceWithBothHalves) {
    uint64_t lastShown = display->ShownCount();
    int frames = 0, once = 0, whole = 0;
    Race(1, 1, 2, [&](uint64_t frame) {
        if (frame == RaceFrame(6)) plat::headless::SetKeyDown('A', true);
        // Between two frames the game waits: the frame it finished is complete.
        const uint64_t shown = display->ShownCount();
        ++frames;
        once += shown == lastShown + 1;
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface* a = display->ShownSurface();
        const plat::Surface* b = display->FrontSurface();
        bool same = a != nullptr && b != nullptr && a->Height() == b->Height() && a->Pitch() == b->Pitch();
        same = same && std::memcmp(a->Pixels(), b->Pixels(), static_cast<size_t>(a->Pitch()) * a->Height()) == 0;
        whole += same;
        lastShown = shown;
    });
    EXPECT_GT(frames, 29 + 6);  // countdown, race and result frames
    // Before the first call the game has run two frames (the first wait returns at once).
    EXPECT_EQ(once, frames - 1);
    EXPECT_EQ(whole, frames);
}

// One race frame: the back buffer as each car's step left it (its view, its
// display, and for car 1 the overlays), then the screen after the frame.
TEST_F(Race2Run, EachHalfShowsItsOwnCarsViewAndDisplaySqueezed) {
    std::map<int, plat::Surface> drawn;
    onStep = [&](FlyingCar& car) {
        if (car.stepCount == RaceStep(8)) drawn.emplace(car.controller, *display->BackSurface());
    };
    // Player 2 turns away so that the two views differ.
    Race(1, 1, 2,
         [](uint64_t frame) {
             if (frame == RaceFrame(1)) {
                 plat::headless::SetKeyDown('Z', true);
                 plat::headless::SetKeyDown('W', true);
             }
             if (frame == RaceFrame(8) + 1) plat::headless::SetKeyDown('A', true);
         },
         {RaceFrame(8)});
    const plat::Surface& one = drawn.at(1);
    const plat::Surface& two = drawn.at(2);
    const plat::Surface& screen = pictures.at(RaceFrame(8));
    if (const char* dump = std::getenv("KORRIN_TEST_PICTURES")) {
        plat::WritePng((std::string(dump) + "/race2_split.png").c_str(), screen);
        plat::WritePng((std::string(dump) + "/race2_split_car1.png").c_str(), one);
        plat::WritePng((std::string(dump) + "/race2_split_car2.png").c_str(), two);
    }

    // The screen is the two pictures squeezed side by side: from the first 639 x
    // 479 pixels, every other column.
    plat::Surface expected(640, 480, screen.Format());
    expected.StretchBlit(plat::Rect{0, 0, 320, 480}, one, plat::Rect{0, 0, 639, 479});
    expected.StretchBlit(plat::Rect{320, 0, 640, 480}, two, plat::Rect{0, 0, 639, 479});
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) differ += screen.GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(differ, 0);
    int shared = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x) shared += screen.GetPixel(x, y) == screen.GetPixel(x + 320, y);
    EXPECT_LT(shared, 320 * 480 * 9 / 10);  // two different views

    // White text where the race display writes it, in both pictures; the overlays
    // (frame rate, triangles, memo at the top left) in car 1's alone.
    auto whiteIn = [](const plat::Surface& s, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += s.PixelToColour(s.GetPixel(x, y)) == 0xFFFFFF;
        return n;
    };
    for (const plat::Surface* s : {&one, &two}) {
        EXPECT_GT(whiteIn(*s, 10, 320, 90, 376), 50);    // durability and laps
        EXPECT_GT(whiteIn(*s, 420, 280, 560, 296), 50);  // "┏LapTime"
        // On the screen the lap time panel lies in the right quarter of its half.
        const int offset = s == &one ? 0 : 320;
        EXPECT_GT(whiteIn(screen, offset + 210, 280, offset + 280, 296), 25);
        EXPECT_EQ(whiteIn(screen, offset + 300, 280, offset + 320, 296), 0);
    }
    EXPECT_GT(whiteIn(one, 0, 0, 40, 46), 10);
    EXPECT_EQ(whiteIn(two, 0, 0, 40, 46), 0);
}

}  // namespace
