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
