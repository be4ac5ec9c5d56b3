// race_two_stage.h - what every drive of the two-car race shares (the one
// keyboard's race_two_local.cpp, the network's race_two_net.cpp, the record's
// race_two_replay.cpp): the stage, and the split screen that shows the phases.
// A drive chooses each car's source of controls and runs the phases of
// race_two_phases.h over the stage with this screen.
#pragma once
#include <optional>
#include <string>

#include "display/present.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_two_phases.h"
#include "game/text_label.h"
#include "platform/language.h"

// Each player's catalogue, both cars (player 1's on the left channel in sound
// slots 1-3 and mesh slot 0, player 2's on the right in slots 4-6 and mesh slot
// 4), the course shown with its music, and the cars on the start. Course and car
// numbers are brought into range and written back.
class TwoCarStage {
public:
    TwoCarStage(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2);
    TwoCarStage(const TwoCarStage&) = delete;
    TwoCarStage& operator=(const TwoCarStage&) = delete;

    FlyingCar& Car1() { return *holder1_; }
    FlyingCar& Car2() { return *holder2_; }
    Object3D& Track() { return course_->track; }

    // Both cars keep their steps for a record (course and car first), or play
    // back the steps of one.
    void RecordBoth();
    void PlayBackBoth();
    // Both cars' records in one file (race_record.h).
    bool SaveRecord(const std::string& file) const;

    // At the race's end: the music stops, the cars leave the scene, the course
    // goes, then the cars with their sounds (player 2's first).
    void TearDown();

private:
    CourseCatalogue courses_;
    CarCatalogue cars1_;
    CarCatalogue cars2_;
    int courseNumber_ = 0, carNumber1_ = 0, carNumber2_ = 0;
    std::optional<FlyingCar> holder1_;
    std::optional<FlyingCar> holder2_;
    std::optional<RaceCourse> course_;  // made after the cars, as it always was
};

// The race's own memo of what WaitNextFrame returned in the previous race frame,
// kept between races of every drive (the game thread's, as every race).
int& TwoCarFrameRateMemo();

// The split screen of the race: each car's picture in its half, the countdown
// and result captions on both, the overlays on the left half only; a frame
// waited for after both halves.
class SplitScreen : public TwoCarShow {
public:
    SplitScreen(FlyingCar& car1, FlyingCar& car2) : car1_(car1), car2_(car2) {}

    bool QuitRequested() override;
    void CountdownHalf(FlyingCar& car, int player, int n) override;
    void CountdownFrameDone() override;
    void BeforeRaceStep(FlyingCar& car, int player) override;
    void AfterRaceStep(FlyingCar& car, int player) override;
    bool EndRaceFrame() override;
    bool PlayerEndsRace() override;
    void ResultHalf(FlyingCar& car, int player) override;
    void ResultFrameDone() override;

    // The result captions: "Ｗｉｎ" and "Ｌｏｏｓ" for winner 1 or 2, none for 0.
    void SetResult(int winner);

protected:
    static void PresentHalf(int player);
    FlyingCar& car1_;
    FlyingCar& car2_;

private:
    TextLabel countdown_{plat::Tr("countdown", "３")};
    TextLabel result1_{""};
    TextLabel result2_{""};
};

// The race's end as every drive has it: the outcome noted for watching tools
// (the event "race-two-player-result": the winner, 0 for none), then, unless
// the race was cut short, the result in place of the run-out (no captions
// after "A"), and the stage taken down.
void FinishTwoCarRace(TwoCarStage& stage, TwoCarRace& race, SplitScreen& screen, const TwoCarEnd& end);
