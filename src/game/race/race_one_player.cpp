// race_one_player.cpp - the one-player race and the replay race. A race builds
// its scene, then runs four phases: 19 silent settling steps, a 29-frame
// countdown, the race proper and 19 run-out frames; then it saves a recorded
// drive and tears the scene down. Record and play back run the same steps in the
// same order, so a replay drives the same line again.
#include "game/race/race_one_player.h"

#include <memory>
#include <optional>

#include "app/game_settings.h"
#include "app/input.h"
#include "audio/music.h"
#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/frame_handshake.h"
#include "game/text_label.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "game/race/ghost_car.h"
#include "game/race/race_course.h"
#include "game/race/race_phases.h"
#include "game/race/race_record.h"
#include "game/race/record_texts.h"
#include "game/race/record_list.h"
#include "game/race/time_attack.h"
#include "platform/language.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

constexpr int kThrottleButton = 0x04;
constexpr int kBrakeButton = 0x01;

// What the one-player races show between the car's steps: the start view and the
// caption in the countdown, the chase view and race display (or, played back,
// the replay camera) with the overlays in the race, view 3 in the run-out; every
// frame presented and waited for.
class RaceScreen : public RaceShow {
public:
    RaceScreen(int& frameRateMemo, Object3D& track, GhostCar* ghost, std::string bestLap)
        : frameRateMemo_(frameRateMemo), track_(track), ghost_(ghost), bestLap_(std::move(bestLap)) {}

    bool QuitRequested() override { return quitRequested.load(); }

    // The ghost drives one step for each of the car's.
    void AfterCarStep(FlyingCar&) override {
        if (ghost_ != nullptr) ghost_->Step(track_);
    }

    void CountdownFrame(FlyingCar& car, int n) override {
        ReadGhostKey();
        caption_.caption = CountdownCaption(n);
        car.ShowStartView();
        caption_.DrawCaptionCentred();
        PresentFrame();
        WaitNextFrame();
    }
    void BeforeRaceStep(FlyingCar& car) override {
        ReadGhostKey();
        if (car.replayMode == kReplayPlayBack) {
            car.ShowReplayView();
        } else {
            car.ShowView();
            // The record to beat, above the lap-time panel.
            if (!bestLap_.empty()) {
                SetTextFont(16, 16, 0xFFFFFF, "標準ゴシック");
                DrawTextF(400, 260, "%s", bestLap_.c_str());
                SetTextFont(8, 16, 0xFFFFFF, "標準ゴシック");
            }
        }
    }
    void AfterRaceStep(FlyingCar&) override {
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", frameRateMemo_);
        PresentFrame();
        frameRateMemo_ = WaitNextFrame();
    }
    // "A" ends any race; a played-back one also player 1's throttle and brake.
    bool PlayerEndsRace(bool playedBack) override {
        if (KeyState('A') == 2) return true;
        const PlayerKeys& p1 = CurrentGameSettings().keys[0];
        return playedBack && (KeyState(p1.throttle) >= 2 || KeyState(p1.brake) >= 2 ||
                              JoystickState(0, kThrottleButton) >= 2 || JoystickState(0, kBrakeButton) >= 2);
    }
    // Under the last controls, seen from view 3.
    void RunOutFrame(FlyingCar& car) override {
        ReadGhostKey();
        car.ShowStartView();
        PresentFrame();
        WaitNextFrame();
    }

private:
    // The ghost key shows or hides the ghost, read once a frame.
    void ReadGhostKey() {
        if (ghost_ != nullptr && KeyState(CurrentGameSettings().ghostKey) == 2) ghost_->SetShown(!ghost_->Shown());
    }

    int& frameRateMemo_;
    Object3D& track_;
    GhostCar* ghost_;
    std::string bestLap_;
    TextLabel caption_{plat::Tr("countdown", "３")};
};

// The results of the race proper, as it ended.
RaceResults ResultsAtEnd(const FlyingCar& car) {
    RaceResults r;
    r.finished = car.HasFinished();
    r.wrecked = car.IsWrecked();
    r.wreckLap = car.currentLap;
    const int completed = car.currentLap - 1 + (r.finished ? 1 : 0);
    for (int lap = 1; lap <= completed && static_cast<size_t>(lap) < car.lapTimes.size(); ++lap) {
        r.lapTimes.push_back(car.lapTimes[static_cast<size_t>(lap)]);
        if (r.finished) r.total += r.lapTimes.back();
        if (r.bestLap == 0 || r.lapTimes.back() < r.lapTimes[static_cast<size_t>(r.bestLap - 1)]) r.bestLap = lap;
    }
    return r;
}

// Ten seconds of results over the stopped car, or until player 1 confirms.
void ShowResults(FlyingCar& car, const RaceResults& results) {
    constexpr int kResultFrames = 200;
    const PlayerKeys& p1 = CurrentGameSettings().keys[0];
    for (int n = 0; n < kResultFrames && !quitRequested.load(); ++n) {
        car.ShowStartView();
        DrawResultsPanel(results);
        PresentFrame();
        if (KeyState(p1.throttle) == 2 || JoystickState(0, kThrottleButton) == 2) n = kResultFrames;
        WaitNextFrame();
    }
}

// The body of both race functions. frameRateMemo is the caller's own, kept
// between races: what WaitNextFrame returned in the previous race frame.
// False only when a recorded drive could not be saved.
bool RunRace(const std::string& musicPath, int& courseNumber, int& carNumber, int lapCount,
             int replayMode, const std::string& replayFile, bool isReplayRace, int& frameRateMemo) {
    // 1. A played-back race takes its course and car from the file, and later its steps.
    const bool playedBack = isReplayRace && replayMode == kReplayPlayBack;
    RaceRecord played;
    if (playedBack) {
        played = LoadOneCarRecord(replayFile);
        courseNumber = played.course;
        carNumber = played.car1;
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
    carHolder.emplace(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3,
                      carCatalogue.modelFile, kPlayer1CarSlot);
    FlyingCar& car = *carHolder;
    carCatalogue.CopyParametersTo(car);

    // 4, 5.
    PlayMidi(musicPath.c_str(), 1);
    course.LoadMeshes(courseCatalogue);

    // 6, 7.
    course.Show();
    car.lapLimit = lapCount;

    // 8.
    if (isReplayRace) AttachReplay(car, replayMode, replayFile, courseNumber, carNumber);
    // A driven race of 1P Game keeps its steps too, unsaved, for the records.
    const bool driven = !isReplayRace || replayMode != kReplayPlayBack;
    if (!isReplayRace) AttachReplay(car, kReplayRecord, std::string(), courseNumber, carNumber);

    // A one-player race of the records' laps races the best one's ghost.
    const bool timed = driven && lapCount == kRecordLaps;
    std::unique_ptr<GhostCar> ghost;
    if (timed) ghost = MakeGhost(courseNumber, carNumber);

    // The four phases: a played-back car's controls come from the file, a
    // player's from the keys.
    KeyboardSource keys(car.controller, car.viewMode);
    RecordSource record;
    if (playedBack) record = RecordSource(std::move(played.steps1));
    ControlSource& source = playedBack ? static_cast<ControlSource&>(record) : keys;
    RaceScreen screen(frameRateMemo, track, ghost.get(), timed ? RaceBestLapText(courseNumber, carNumber) : "");
    SettleAndCountDown(car, track, source, screen);
    const RaceEnd end = RaceProper(car, track, source, screen);
    RaceResults results = ResultsAtEnd(car);
    RunOut(car, track, source, screen);

    // The time-attack records: a driven race of the records' laps that completed a lap.
    if (timed && end != RaceEnd::Quit && (car.currentLap > 1 || car.HasFinished()))
        results.offer = GameRecords().Offer(car.records);
    // A driven race ends with its results.
    if (driven && end != RaceEnd::Quit) ShowResults(car, results);

    // A race left before its first step (the window closed on the screens before
    // it) has only the two number lines: it replaces no earlier recording.
    bool saved = true;
    if (isReplayRace && replayMode == kReplayRecord && car.records.lines.size() > 2) saved = car.records.Save();

    // Teardown. The catalogues go with the scope.
    StopMidi();
    ghost.reset();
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
