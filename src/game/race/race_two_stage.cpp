// race_two_stage.cpp - the two-car race's stage and split screen (see
// race_two_stage.h): each frame is rendered twice at full back-buffer size, once
// per car, and squeezed into its half of the screen.
#include "game/race/race_two_stage.h"

#include "app/input.h"
#include "audio/music.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow_trace.h"
#include "game/frame_handshake.h"
#include "game/mesh_slots.h"
#include "game/race/race_phases.h"
#include "game/race/race_record.h"
#include "platform/language.h"
#include "scene/scene3d.h"

namespace {

// Both stay untranslated here; SetResult looks them up under the same "result" context when the
// captions are set.
constexpr const char* kWin = plat::TrNoop("result", "Ｗｉｎ");
constexpr const char* kLose = plat::TrNoop("result", "Ｌｏｏｓ");

}  // namespace

TwoCarStage::TwoCarStage(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2) {
    cars1_.SelectCar(carNumber1);
    cars2_.SelectCar(carNumber2);
    courses_.SelectCourse(courseNumber);
    // Copied only after the Select calls have corrected the numbers, so the number lines
    // RecordBoth writes name the course and cars really driven, not the ones asked for.
    courseNumber_ = courseNumber;
    carNumber1_ = carNumber1;
    carNumber2_ = carNumber2;

    holder1_.emplace(1, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, cars1_.modelFile, kPlayer1CarSlot);
    cars1_.CopyParametersTo(*holder1_);
    holder2_.emplace(2, kEngineSound, 4, kSkidSound, 5, kCrashSound, 6, cars2_.modelFile, kPlayer2CarSlot);
    cars2_.CopyParametersTo(*holder2_);

    course_.emplace();
    course_->LoadMeshes(courses_);
    PlayMidi(musicPath.c_str(), 1);
    course_->Show();
    PlaceTwoCars(*holder1_, *holder2_);
}

// Call once, before the first step: StepReplay appends to the same lists, so the number lines must
// already be there. For course 2 with cars 0 and 3, the lists begin "2", "0" and "2", "3".
void TwoCarStage::RecordBoth() {
    FlyingCar& car1 = *holder1_;
    FlyingCar& car2 = *holder2_;
    car1.records.Append(std::to_string(courseNumber_));
    car1.records.Append(std::to_string(carNumber1_));
    car2.records.Append(std::to_string(courseNumber_));
    car2.records.Append(std::to_string(carNumber2_));
    car1.replayMode = car2.replayMode = kReplayRecord;
}

// The mode only keeps StepReplay from appending; the controls themselves come from the sources
// handed to the race.
void TwoCarStage::PlayBackBoth() { holder1_->replayMode = holder2_->replayMode = kReplayPlayBack; }

bool TwoCarStage::SaveRecord(const std::string& file) const {
    return TwoCarRecord(file, courseNumber_, holder1_->records, holder2_->records).Save();
}

// Leaves both holders empty, so Car1, Car2 and SaveRecord must not be used afterwards and
// references taken earlier dangle. A record has to be saved before this call.
void TwoCarStage::TearDown() {
    // The catalogues go with the stage.
    StopMidi();
    holder1_->RemoveFromScene();
    holder2_->RemoveFromScene();
    course_->Unload();
    course_->Release();
    holder2_.reset();  // their sounds stop
    holder1_.reset();
}

int& TwoCarFrameRateMemo() {
    static int memo = 1;
    return memo;
}

bool SplitScreen::QuitRequested() { return quitRequested.load(); }

void SplitScreen::CountdownHalf(FlyingCar& car, int player, int n) {
    // One label serves both halves, so its caption is set again on each call.
    countdown_.caption = CountdownCaption(n);
    car.ShowStartView();
    countdown_.DrawCaptionCentred();
    PresentHalf(player);
}

void SplitScreen::CountdownFrameDone() { WaitNextFrame(); }

// Each picture is rendered before its car's step.
void SplitScreen::BeforeRaceStep(FlyingCar& car, int player) {
    car.ShowView();
    if (player != 1) return;
    DrawTriangleCount(0, 12);
    DrawFrameRate(0, 0);
    DrawTextF(0, 30, "%d", TwoCarFrameRateMemo());
}

// The half shows the car as it stood before this step, since BeforeRaceStep rendered it.
void SplitScreen::AfterRaceStep(FlyingCar&, int player) { PresentHalf(player); }

bool SplitScreen::EndRaceFrame() {
    // Stored after both halves, so the number BeforeRaceStep draws is one frame old; the very
    // first is the memo's initial 1.
    TwoCarFrameRateMemo() = WaitNextFrame();
    return true;
}

bool SplitScreen::PlayerEndsRace() { return KeyState('A') == 2; }

void SplitScreen::ResultHalf(FlyingCar& car, int player) {
    car.ShowStartView();
    (player == 1 ? result1_ : result2_).DrawCaptionCentred();
    PresentHalf(player);
}

void SplitScreen::ResultFrameDone() { WaitNextFrame(); }

void SplitScreen::SetResult(int winner) {
    // Without a winner both captions keep the empty text they were built with.
    if (winner == 0) return;
    result1_.caption = plat::Tr("result", winner == 1 ? kWin : kLose);
    result2_.caption = plat::Tr("result", winner == 1 ? kLose : kWin);
}

void SplitScreen::PresentHalf(int player) {
    if (player == 1) PresentLeftHalf();
    else PresentRightHalf();
}

void FinishTwoCarRace(TwoCarStage& stage, TwoCarRace& race, SplitScreen& screen, const TwoCarEnd& end) {
    NoteFlow("race-two-player-result", std::to_string(end.winner));
    if (!end.endedEarly) {
        screen.SetResult(end.winner);
        // Needs the captions set and the cars still alive, hence its place between SetResult and
        // TearDown.
        RunOut(race, screen);
    }
    stage.TearDown();
}
