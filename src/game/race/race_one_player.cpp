// race_one_player.cpp - the one-player race and the replay race. A race builds
// its scene, then runs four phases: 19 silent settling steps, a 29-frame
// countdown, the race proper and 19 run-out frames; then it saves a recorded
// drive and tears the scene down. Record and play back run the same steps in the
// same order, so a replay drives the same line again.
#include "game/race/race_one_player.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "app/input.h"
#include "audio/music.h"
#include "display/present.h"
#include "display/text.h"
#include "game/flow/game_thread.h"
#include "game/flow/text_label.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/record_list.h"
#include "platform/vkeys.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

constexpr int kThrottleButton = 0x04;
constexpr int kBrakeButton = 0x01;

// A number line of a replay file, read as atol reads it (not a number gives 0),
// kept within int.
int ParseNumberLine(const std::string& line) {
    long value = std::strtol(line.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// The body of both race functions. frameRateMemo is the caller's own, kept
// between races: what WaitNextFrame returned in the previous race frame.
// False only when a recorded drive could not be saved.
bool RunRace(const std::string& musicPath, int& courseNumber, int& carNumber, int lapCount,
             int replayMode, const std::string& replayFile, bool isReplayRace, int& frameRateMemo) {
    // 1. A played-back race takes its course and car from the file.
    if (isReplayRace && replayMode == 2) {
        RecordList header;
        header.SetFileName(replayFile);
        header.Load();
        header.Seek(0);
        std::string line;  // stays empty for a missing line: 0
        header.Get(line);
        courseNumber = ParseNumberLine(line);
        line.clear();
        header.Next();
        header.Get(line);
        carNumber = ParseNumberLine(line);
    }

    // 2, 3.
    CarCatalogue carCatalogue;
    CourseCatalogue courseCatalogue;
    carCatalogue.SelectCar(carNumber);
    courseCatalogue.SelectCourse(courseNumber);
    RaceCourse course;
    Object3D& track = course.track;
    // Held so that it can be destroyed before the two objects are released.
    std::optional<FlyingCar> carHolder;
    carHolder.emplace(0, "se_car1.wav", 1, "se_car2.wav", 2, "se_car3.wav", 3,
                      carCatalogue.modelFile, 0);
    FlyingCar& car = *carHolder;
    carCatalogue.CopyParametersTo(car);

    // 4, 5.
    PlayMidi(musicPath.c_str(), 1);
    course.LoadMeshes(courseCatalogue);

    // 6, 7.
    course.Show();
    car.lapLimit = lapCount;

    // 8.
    if (isReplayRace) {
        car.replayMode = replayMode;
        if (replayMode != 0) car.records.SetFileName(replayFile);
        if (replayMode == 1) {
            car.records.Append(std::to_string(courseNumber));
            car.records.Append(std::to_string(carNumber));
        } else if (replayMode == 2) {
            car.records.Load();
            car.records.Seek(0);
            car.records.Next();
            car.records.Next();
        }
    }
    const bool playedBack = car.replayMode == 2;

    // Phase 1, settling: the car drops onto the track; nothing is shown.
    for (int n = 20; !quitRequested.load();) {
        if (--n <= 0) break;
        car.CoastStep(track);
    }

    // Phase 2, countdown: 9 frames of "３", 10 of "２", 10 of "１".
    {
        TextLabel caption("３");
        for (int n = 30; !quitRequested.load();) {
            if (--n <= 0) break;
            if (n >= 21) {
                caption.caption = "３";
            } else if (n >= 11) {
                caption.caption = "２";
            } else {
                caption.caption = "１";
            }
            car.CoastStep(track);
            car.ShowStartView();
            caption.DrawCaptionCentred();
            PresentFrame();
            WaitNextFrame();
        }
    }

    // Phase 3, the race proper. The picture of a frame is rendered before its step.
    while (!quitRequested.load()) {
        if (playedBack) {
            car.ShowReplayView();
            car.CoastStep(track);
        } else {
            car.ShowView();
            car.DriveStep(track);
        }
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", frameRateMemo);
        PresentFrame();
        frameRateMemo = WaitNextFrame();

        // Tested in this order; each key is polled only when reached.
        if (car.HasFinished() || car.IsWrecked() || KeyState('A') == 2) break;
        if (playedBack &&
            (KeyState(vk::Space) >= 2 || KeyState('B') >= 2 || JoystickState(0, kThrottleButton) >= 2 ||
             JoystickState(0, kBrakeButton) >= 2 || car.records.IsAtEnd())) {
            break;
        }
    }

    // Phase 4, run-out under the last controls, seen from view 3.
    for (int n = 20; !quitRequested.load();) {
        if (--n <= 0) break;
        car.CoastStep(track);
        car.ShowStartView();
        PresentFrame();
        WaitNextFrame();
    }

    // A race left before its first step (the window closed on the screens before
    // it) has only the two number lines: it replaces no earlier recording.
    bool saved = true;
    if (isReplayRace && replayMode == 1 && car.records.lines.size() > 2) saved = car.records.Save();

    // Teardown. The catalogues go with the scope.
    StopMidi();
    car.RemoveFromScene();
    course.Unload();
    carHolder.reset();  // its sounds stop
    course.Release();
    return saved;
}

}  // namespace

void RunOnePlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber) {
    static int frameRateMemo = 1;
    RunRace(musicPath, courseNumber, carNumber, 3, 0, std::string(), false, frameRateMemo);
}

bool RunReplayRace(std::string musicPath, int courseNumber, int carNumber, int lapCount, int replayMode,
                   std::string replayFile) {
    static int frameRateMemo = 1;
    return RunRace(musicPath, courseNumber, carNumber, lapCount, replayMode, replayFile, true, frameRateMemo);
}
