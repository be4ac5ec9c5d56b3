// race_two_local.cpp - the two-player race at one keyboard: each car driven by
// its player's keys and pad. It records nothing unless a developer tool asks
// for a record of both players' steps.
#include "game/race/race_two_player.h"

#include "game/race/control_sources.h"
#include "game/race/race_two_stage.h"

void RunTwoPlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2,
                      const std::string& recordFile) {
    TwoCarStage stage(musicPath, courseNumber, carNumber1, carNumber2);
    FlyingCar& car1 = stage.Car1();
    FlyingCar& car2 = stage.Car2();
    if (!recordFile.empty()) stage.RecordBoth();
    const SplitScreenView split;  // a modern display draws each half at its own shape

    KeyboardSource keys1(1, car1.viewMode), keys2(2, car2.viewMode);
    TwoCarRace race{car1, car2, keys1, keys2, stage.Track()};
    SplitScreen screen(car1, car2);
    SettleAndCountDown(race, screen);
    const TwoCarEnd end = RaceProper(race, screen);
    if (!recordFile.empty()) stage.SaveRecord(recordFile);
    FinishTwoCarRace(stage, race, screen, end);
}
