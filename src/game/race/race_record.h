// race_record.h - the race records of both layouts, read and written in one
// place. A one-car record: course and car number lines, then one two-character
// step line a step. A two-car record: course, car 1 and car 2 number lines, then
// one four-character line a step (car 1's controls, then car 2's, as
// car_controls.h writes them). The header tells the layouts apart; the lines
// come through the bounded reader of record_list.h.
#pragma once
#include <string>
#include <vector>

#include "game/race/record_list.h"

enum class RecordLayout { Neither, OneCar, TwoCar };

struct RaceRecord {
    RecordLayout layout = RecordLayout::Neither;
    int course = 0, car1 = 0, car2 = 0;
    // Each car's step lines in the one-car form.
    std::vector<std::string> steps1, steps2;
    // Why the file is neither layout, or the first step line of a two-car record
    // that is not one ("line 7: ..."); empty when the record is sound.
    std::string problem;
};

// Reads lines already loaded. A one-car record's numbers are read as atol reads
// them (as the replay race always has); a two-car record's must be 1 to 3 digits.
RaceRecord ReadRaceRecord(const RecordList& lines);
// The same from a file; a file that cannot be read is neither layout.
RaceRecord LoadRaceRecord(const std::string& file);

// Lines read as a one-car record whatever their header, as the one-car replay
// race, the replay verifier's one-car drive and the ghost take them: course and
// car from the first two lines as atol reads them (a missing line, or one that is
// not a number, gives 0), the steps after them. The layout is OneCar when those
// two lines are numbers, Neither (with why) otherwise.
RaceRecord ReadOneCarRecord(const RecordList& lines);
// The same from a file; one that cannot be read gives 0, 0 and no steps.
RaceRecord LoadOneCarRecord(const std::string& file);

// The two-car record of two recorded cars (each car's records: its number lines,
// then its step lines), to be saved under file.
RecordList TwoCarRecord(const std::string& file, int course, const RecordList& car1, const RecordList& car2);
