// race_two_replay.cpp - a recorded two-player race played back on the split
// screen: each car driven by its own step lines of the record, until both have
// run out or the race ends.
#include "game/race/race_two_player.h"

#include "game/race/control_sources.h"
#include "game/race/race_record.h"
#include "game/race/race_two_stage.h"

bool RunTwoPlayerReplay(const std::string& musicPath, const std::string& replayFile) {
    const RaceRecord record = LoadRaceRecord(replayFile);
    if (record.layout != RecordLayout::TwoCar) return false;
    int course = record.course, car1Number = record.car1, car2Number = record.car2;
    TwoCarStage stage(musicPath, course, car1Number, car2Number);
    FlyingCar& car1 = stage.Car1();
    FlyingCar& car2 = stage.Car2();
    stage.PlayBackBoth();
    const SplitScreenView split;  // a modern display draws each half at its own shape

    RecordSource record1(record.steps1), record2(record.steps2);
    TwoCarRace race{car1, car2, record1, record2, stage.Track(), true};
    SplitScreen screen(car1, car2);
    SettleAndCountDown(race, screen);
    const TwoCarEnd end = RaceProper(race, screen);
    FinishTwoCarRace(stage, race, screen, end);
    return true;
}
