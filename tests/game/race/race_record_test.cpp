// race_record_test.cpp - both layouts of race records told apart from their
// header, their steps read into each car's one-car form, and a file of neither
// layout or a broken two-car step line refused with where.
#include <gtest/gtest.h>

#include "game/race/race_record.h"

namespace {

RecordList Lines(std::vector<std::string> lines) {
    RecordList list;
    list.lines = std::move(lines);
    return list;
}

TEST(RaceRecord, TheHeaderTellsTheLayouts) {
    const struct {
        std::vector<std::string> lines;
        RecordLayout layout;
        const char* problem;  // a part of the reason, "" for none
    } cases[] = {
        {{"3", "5", "u ", "ul"}, RecordLayout::OneCar, ""},
        {{"3", "5"}, RecordLayout::OneCar, ""},                  // no step yet
        {{" 12abc", "-1", "*"}, RecordLayout::OneCar, ""},       // numbers as atol reads them
        {{"1", "7", "9", "u ul", "    "}, RecordLayout::TwoCar, ""},
        {{"1", "7", "9"}, RecordLayout::TwoCar, ""},
        {{"1", "7", "9", "u ul", "u"}, RecordLayout::TwoCar, "line 5: \"u\" is no step of two cars"},
        {{"1", "7", "9", "uxul"}, RecordLayout::TwoCar, "line 4: \"uxul\""},
        {{}, RecordLayout::Neither, "an empty file"},
        {{"3"}, RecordLayout::Neither, "neither a one-car record"},
        {{"course", "5", "u "}, RecordLayout::Neither, "neither a one-car record"},
        {{"\x01\xff garbage"}, RecordLayout::Neither, "neither"},
    };
    for (const auto& c : cases) {
        const RaceRecord r = ReadRaceRecord(Lines(c.lines));
        const std::string first = c.lines.empty() ? "" : c.lines[0];
        EXPECT_EQ(r.layout, c.layout) << first << " (" << c.lines.size() << " lines)";
        if (*c.problem == '\0') EXPECT_EQ(r.problem, "") << first;
        else EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    }
}

TEST(RaceRecord, StepsComeOutInEachCarsOwnForm) {
    const RaceRecord one = ReadRaceRecord(Lines({"12", "4", "u ", "", "xq"}));
    EXPECT_EQ(one.course, 12);
    EXPECT_EQ(one.car1, 4);
    EXPECT_EQ(one.steps1, (std::vector<std::string>{"u ", "", "xq"}));  // as written: the race reads them
    EXPECT_TRUE(one.steps2.empty());

    const RaceRecord two = ReadRaceRecord(Lines({"2", "11", "3", "u *l", "d  r", "    "}));
    EXPECT_EQ(two.course, 2);
    EXPECT_EQ(two.car1, 11);
    EXPECT_EQ(two.car2, 3);
    EXPECT_EQ(two.steps1, (std::vector<std::string>{"u ", "d ", "  "}));
    EXPECT_EQ(two.steps2, (std::vector<std::string>{"*l", " r", "  "}));
}

// The one-car replay race takes any file as a one-car record, as it always has:
// what is not a number counts 0, and the steps are the lines after the first two.
TEST(RaceRecord, AnyFileReadsAsOneCarTheWayTheReplayRaceTakesIt) {
    const struct {
        std::vector<std::string> lines;
        int course, car;
        std::vector<std::string> steps;
        RecordLayout layout;
    } cases[] = {
        {{"3", "5", "u ", "ul"}, 3, 5, {"u ", "ul"}, RecordLayout::OneCar},
        {{" 12abc", "-1", "*"}, 12, -1, {"*"}, RecordLayout::OneCar},
        {{"99999999999", "2"}, 2147483647, 2, {}, RecordLayout::OneCar},  // kept within int
        {{"1", "7", "9", "u ul"}, 1, 7, {"9", "u ul"}, RecordLayout::OneCar},  // a two-car record, one car's way
        {{"course", "5", "u "}, 0, 5, {"u "}, RecordLayout::Neither},
        {{"3"}, 3, 0, {}, RecordLayout::Neither},
        {{}, 0, 0, {}, RecordLayout::Neither},
    };
    for (const auto& c : cases) {
        const RaceRecord r = ReadOneCarRecord(Lines(c.lines));
        const std::string first = c.lines.empty() ? "" : c.lines[0];
        EXPECT_EQ(r.course, c.course) << first;
        EXPECT_EQ(r.car1, c.car) << first;
        EXPECT_EQ(r.steps1, c.steps) << first;
        EXPECT_EQ(r.layout, c.layout) << first;
        EXPECT_EQ(r.problem.empty(), c.layout == RecordLayout::OneCar) << first;
    }
    // Neither layout as a record: nothing of the file is taken.
    const RaceRecord refused = ReadRaceRecord(Lines({"course", "5", "u "}));
    EXPECT_EQ(refused.layout, RecordLayout::Neither);
    EXPECT_EQ(refused.car1, 0);
    EXPECT_TRUE(refused.steps1.empty());
}

TEST(RaceRecord, TwoRecordedCarsMakeOneTwoCarRecordThatReadsBack) {
    const RecordList car1 = Lines({"2", "11", "u ", "ul", "  "});
    const RecordList car2 = Lines({"2", "3", "*r", " l"});  // one step short: the shorter decides
    const RecordList out = TwoCarRecord("x.txt", 2, car1, car2);
    EXPECT_EQ(out.fileName, "x.txt");
    EXPECT_EQ(out.lines, (std::vector<std::string>{"2", "11", "3", "u *r", "ul l"}));
    const RaceRecord back = ReadRaceRecord(out);
    EXPECT_EQ(back.layout, RecordLayout::TwoCar);
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.steps1, (std::vector<std::string>{"u ", "ul"}));
}

}  // namespace
