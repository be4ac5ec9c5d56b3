// race_record.cpp - reading and writing both layouts of race records (see
// race_record.h).
#include "game/race/race_record.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "game/race/car_controls.h"

namespace {

// Some digits where atol would find a number (blanks and a sign before them).
bool IsNumberLine(const std::string& line) {
    // Only the start of the line counts: " -7x" passes, since one blank and one sign are skipped
    // and a digit follows, while "--7" and an empty line fail.
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

// Stricter than IsNumberLine: no blank, sign or trailing text, so the value lies in 0 to 999 and a
// line holding any pedal or steering letter cannot pass.
bool IsShortNumber(const std::string& line) {
    return !line.empty() && line.size() <= 3 && line.find_first_not_of("0123456789") == std::string::npos;
}

// A line without a number gives 0. The clamp matters where long is wider than int: there
// 3000000000 becomes INT_MAX instead of being narrowed to some other value.
int NumberOf(const std::string& line) {
    long value = std::strtol(line.c_str(), nullptr, 10);
    value = std::clamp<long>(value, INT_MIN, INT_MAX);
    return static_cast<int>(value);
}

bool IsTwoCarStep(const std::string& line) {
    if (line.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        // Even positions hold pedals, odd ones steering: "u*dr" passes, "lu**" fails at its first
        // character.
        const char* allowed = i % 2 == 0 ? "ud* " : "lr* ";
        if (std::char_traits<char>::find(allowed, 4, line[i]) == nullptr) return false;
    }
    return true;
}

// A line for a message: printable ASCII, at most 40 characters.
std::string Shown(const std::string& line) {
    std::string out;
    for (char c : line.substr(0, 40)) out += c >= 0x20 && c < 0x7F ? c : '?';
    return "\"" + out + (line.size() > 40 ? "...\"" : "\"");
}

// The lines of a file through the bounded reader, then read by `read`.
RaceRecord LoadWith(const std::string& file, RaceRecord (*read)(const RecordList&)) {
    RecordList list;
    list.SetFileName(file);
    if (!list.Load()) {
        RaceRecord r;
        r.problem = "the file cannot be read";
        return r;
    }
    return read(list);
}

}  // namespace

RaceRecord ReadRaceRecord(const RecordList& list) {
    RaceRecord r;
    const std::vector<std::string>& lines = list.lines;
    // This test must come first: a two-car header also starts with two number lines, so the
    // one-car reading would accept it and take the car 2 line for a step.
    if (lines.size() >= 3 && IsShortNumber(lines[0]) && IsShortNumber(lines[1]) && IsShortNumber(lines[2])) {
        r.layout = RecordLayout::TwoCar;
        r.course = NumberOf(lines[0]);
        r.car1 = NumberOf(lines[1]);
        r.car2 = NumberOf(lines[2]);
        for (size_t i = 3; i < lines.size(); ++i) {
            if (r.problem.empty() && !IsTwoCarStep(lines[i]))
                r.problem = "line " + std::to_string(i + 1) + ": " + Shown(lines[i]) +
                            " is no step of two cars (four characters: pedals and steering of car 1, then of car 2)";
            CarControls one, two;
            FromTwoCarLine(lines[i], one, two);
            r.steps1.push_back(ToRecordLine(one));
            r.steps2.push_back(ToRecordLine(two));
        }
        return r;
    }
    RaceRecord one = ReadOneCarRecord(list);
    // Only the reason is copied, so course, car and steps keep their defaults here, though
    // ReadOneCarRecord fills them in whatever the header.
    if (one.layout == RecordLayout::Neither) r.problem = one.problem;  // nothing of it is a record
    else r = std::move(one);
    return r;
}

RaceRecord LoadRaceRecord(const std::string& file) { return LoadWith(file, ReadRaceRecord); }

RaceRecord ReadOneCarRecord(const RecordList& list) {
    RaceRecord r;
    const std::vector<std::string>& lines = list.lines;
    r.course = lines.size() > 0 ? NumberOf(lines[0]) : 0;
    r.car1 = lines.size() > 1 ? NumberOf(lines[1]) : 0;
    if (lines.size() > 2) r.steps1.assign(lines.begin() + 2, lines.end());
    // The lines themselves are tested, not the numbers read above, because NumberOf gives 0 both
    // for "0" and for a line with no number.
    if (lines.size() >= 2 && IsNumberLine(lines[0]) && IsNumberLine(lines[1])) {
        r.layout = RecordLayout::OneCar;
    } else {
        r.problem = lines.empty() ? "an empty file is no race record"
                                  : "neither a one-car record (course and car number lines first) nor a two-car "
                                    "record (course, car 1 and car 2 number lines first)";
    }
    return r;
}

RaceRecord LoadOneCarRecord(const std::string& file) { return LoadWith(file, ReadOneCarRecord); }

RecordList TwoCarRecord(const std::string& file, int course, const RecordList& car1, const RecordList& car2) {
    RecordList out;
    out.SetFileName(file);
    out.Append(std::to_string(course));
    out.Append(std::to_string(car1.lines.size() > 1 ? std::atoi(car1.lines[1].c_str()) : 0));
    out.Append(std::to_string(car2.lines.size() > 1 ? std::atoi(car2.lines[1].c_str()) : 0));
    // The longer recording is cut to the shorter, as each output line needs both cars: lists of
    // 102 and 100 lines give 98 steps after their two header lines.
    const size_t steps = std::min(car1.lines.size(), car2.lines.size());
    for (size_t i = 2; i < steps; ++i)
        out.Append(ToTwoCarLine(FromRecordLine(car1.lines[i]), FromRecordLine(car2.lines[i])));
    return out;
}
