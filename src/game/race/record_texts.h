// record_texts.h - the time-attack records as the screens write them: a course's
// best race on the course screen, a car's best race and lap on the car screen,
// the best lap beside the race's lap-time panel, and the results after a race.
// Every text goes through the message table.
#pragma once
#include <string>
#include <vector>

#include "game/race/time_attack.h"

// "ベスト 197.55  ブルー" (the time and the car that drove it), or "記録なし".
std::string CourseBestText(int course);
// This car's best race and best lap on the course ("ベスト ...", "ベストラップ ...").
std::string CarBestRaceText(int course, int car);
std::string CarBestLapText(int course, int car);
// Beside the lap-time panel; empty when there is no best lap yet.
std::string RaceBestLapText(int course, int car);

// What the results panel shows of a driven race, taken when the race proper ended.
struct RaceResults {
    std::vector<float> lapTimes;  // laps 1 .. completed
    bool finished = false;
    bool wrecked = false;
    int wreckLap = 0;
    float total = 0;              // the laps added, when finished
    int bestLap = 0;              // 0 when no lap was completed
    RecordOffer offer;            // the new records it set
};
// The panel's lines, top to bottom.
std::vector<std::string> ResultsLines(const RaceResults& results);
// Draws the panel over the picture.
void DrawResultsPanel(const RaceResults& results);
