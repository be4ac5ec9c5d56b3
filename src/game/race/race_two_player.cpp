// race_two_player.cpp - the two-player race: two cars on one course, each frame
// rendered twice at full back-buffer size, once per car, and squeezed into its
// half of the screen (player 1 left, player 2 right). It runs the phases of the
// one-player race (19 silent settling steps, a 29-frame countdown, the race) with
// the contact between the two cars, then 59 frames of result in place of the
// run-out, and tears the scene down. There is no replay in this race.
#include "game/race/race_two_player.h"

#include <optional>

#include "app/input.h"
#include "audio/music.h"
#include "display/present.h"
#include "display/text.h"
#include "game/flow/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/text_label.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

constexpr int kLaps = 2;
constexpr const char* kWin = "Ｗｉｎ";
constexpr const char* kLose = "Ｌｏｏｓ";

// The race's own memo of what WaitNextFrame returned in the previous race frame,
// kept between races.
int frameRateMemo = 1;

// The countdown caption for counter n (29 down to 1): 9 frames of "３", 10 of
// "２", 10 of "１", as in the one-player race.
const char* CountdownCaption(int n) {
    if (n >= 21) return "３";
    if (n >= 11) return "２";
    return "１";
}

}  // namespace

void RunTwoPlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2) {
    // 1. Each player has a catalogue of his own.
    CourseCatalogue courseCatalogue;
    CarCatalogue carCatalogue1;
    CarCatalogue carCatalogue2;
    carCatalogue1.SelectCar(carNumber1);
    carCatalogue2.SelectCar(carNumber2);
    courseCatalogue.SelectCourse(courseNumber);

    // 2. Player 1's car on the left channel in slots 1-3 and mesh slot 0, player
    // 2's on the right in slots 4-6 and mesh slot 4. Held so that they can be
    // destroyed after the two objects are released, player 2's first.
    std::optional<FlyingCar> holder1;
    std::optional<FlyingCar> holder2;
    holder1.emplace(1, "se_car1.wav", 1, "se_car2.wav", 2, "se_car3.wav", 3, carCatalogue1.modelFile, 0);
    FlyingCar& car1 = *holder1;
    carCatalogue1.CopyParametersTo(car1);
    holder2.emplace(2, "se_car1.wav", 4, "se_car2.wav", 5, "se_car3.wav", 6, carCatalogue2.modelFile, 4);
    FlyingCar& car2 = *holder2;
    carCatalogue2.CopyParametersTo(car2);

    // 3.
    RaceCourse course;
    Object3D& track = course.track;
    course.LoadMeshes(courseCatalogue);
    PlayMidi(musicPath.c_str(), 1);

    // 4.
    course.Show();

    // 5. Player 2 starts one unit to the right of player 1 and one behind, both
    // facing +z: sqrt(2) apart, clear of each other.
    car1.lapLimit = kLaps;
    const Vec3 start = car2.body.GetPosition();
    car2.body.SetPosition(start.x + 1.0f, start.y, start.z - 1.0f);
    car2.lapLimit = kLaps;

    // Settling: both cars drop onto the track; nothing is shown.
    for (int n = 20; !quitRequested.load();) {
        if (--n <= 0) break;
        car1.CoastStep(track);
        car2.CoastStep(track);
    }

    // Countdown on both halves.
    {
        TextLabel caption("３");
        for (int n = 30; !quitRequested.load();) {
            if (--n <= 0) break;
            caption.caption = CountdownCaption(n);
            car1.CoastStep(track);
            car1.ShowStartView();
            caption.DrawCaptionCentred();
            PresentLeftHalf();
            car2.CoastStep(track);
            car2.ShowStartView();
            caption.DrawCaptionCentred();
            PresentRightHalf();
            WaitNextFrame();
        }
    }

    // The race. Each picture is rendered before its car's step; the contact is
    // tested once a frame, between car 1's step and car 2's. The overlays belong
    // to the left half only.
    std::string text1;
    std::string text2;
    int winner = 0;
    while (!quitRequested.load()) {
        car1.ShowView();
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", frameRateMemo);
        car1.DriveStep(track);
        car1.CollideWith(car2);
        PresentLeftHalf();

        car2.ShowView();
        car2.DriveStep(track);
        PresentRightHalf();

        frameRateMemo = WaitNextFrame();

        // Tested in this order: when both cars finish in the same frame, player 1
        // wins; a wrecked car loses whatever the other's lap.
        if (car1.HasFinished() || car2.IsWrecked()) {
            winner = 1;
            break;
        }
        if (car2.HasFinished() || car1.IsWrecked()) {
            winner = 2;
            break;
        }
        if (KeyState('A') == 2) break;
    }
    if (winner == 1) {
        text1 = kWin;
        text2 = kLose;
    } else if (winner == 2) {
        text1 = kLose;
        text2 = kWin;
    }
    NoteFlow("race-two-player-result", std::to_string(winner));

    // The result in place of the run-out: the cars roll on under their last
    // controls, each half with its own caption (none after "A").
    {
        TextLabel caption1(text1);
        TextLabel caption2(text2);
        for (int n = 60; !quitRequested.load();) {
            if (--n <= 0) break;
            car1.CoastStep(track);
            car1.ShowStartView();
            caption1.DrawCaptionCentred();
            PresentLeftHalf();
            car2.CoastStep(track);
            car2.ShowStartView();
            caption2.DrawCaptionCentred();
            PresentRightHalf();
            WaitNextFrame();
        }
    }

    // Teardown. The catalogues go with the scope.
    StopMidi();
    car1.RemoveFromScene();
    car2.RemoveFromScene();
    course.Unload();
    course.Release();
    holder2.reset();  // their sounds stop
    holder1.reset();
}
