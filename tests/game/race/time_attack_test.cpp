// time_attack_test.cpp - time-attack records: the file's header, a driven race
// kept as proven records, a slower race leaving them alone, a record whose
// replay was changed ignored (logged once, never deleted), and a full disk
// keeping the old record.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <dirent.h>
#include <string>
#include <vector>

#include "game/race/record_list.h"
#include "game/race/replay_driver.h"
#include "game/race/record_texts.h"
#include "game/race/time_attack.h"
#include "support/file_size_limit.h"
#include "support/race_fixture.h"

namespace {

const std::string kBin = KORRIN_BIN_DIR;

// Races on the game's own courses, with the records in a folder of the test's.
class TimeAttack : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        ASSERT_EQ(chdir(kBin.c_str()), 0);
        folder = dir + "/records";
        demo.SetFileName(kBin + "/zdemo.txt");
        ASSERT_TRUE(demo.Load());
        ASSERT_GT(demo.lines.size(), 100u);
        // The same drive one second later: the car waits 20 more steps at the start.
        slower = demo;
        slower.lines.insert(slower.lines.begin() + 2, 20, "  ");
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder;
    RecordList demo, slower;
};

TEST(RecordFileText, HeaderAndReplayRoundTrip) {
    RecordFile r;
    r.claim = {RecordKind::Lap, 46.45f, 2, 2888, 0x0123456789abcdefull};
    r.replay.lines = {"3", "5", "  ", "u ", "ul"};
    RecordFile back;
    std::string why;
    ASSERT_TRUE(ParseRecordFile(RecordFileLines(r), back, why)) << why;
    EXPECT_EQ(back.claim.kind, RecordKind::Lap);
    EXPECT_EQ(back.claim.time, 46.45f);
    EXPECT_EQ(back.claim.lap, 2);
    EXPECT_EQ(back.claim.steps, 2888);
    EXPECT_EQ(back.claim.digest, 0x0123456789abcdefull);
    EXPECT_EQ(back.replay.lines, r.replay.lines);
}

TEST(RecordFileText, RefusesWhatIsNoRecord) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                                        // empty
        {"3", "5", "  "},                                          // a plain replay
        {"#korrin-record", "#kind best", "#time 1", "#steps 3", "#digest 0000000000000001", "3", "5"},
        {"#korrin-record", "#kind race", "#time 1", "#steps 3", "3", "5"},                  // no digest
        {"#korrin-record", "#kind race", "#time x", "#steps 3", "#digest 0000000000000001", "3", "5"},
        {"#korrin-record", "#kind lap", "#time 1", "#steps 3", "#digest 0000000000000001", "3", "5"},  // no lap
        {"#korrin-record", "#kind race", "#time 1", "#steps -3", "#digest 0000000000000001", "3", "5"},
        {"#korrin-record", "#kind race", "#time 1", "#steps 3", "#digest 0000000000000001", "3"},  // no car
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        RecordList lines;
        lines.lines = cases[i];
        RecordFile out;
        std::string why;
        EXPECT_FALSE(ParseRecordFile(lines, out, why)) << "case " << i;
        EXPECT_FALSE(why.empty()) << "case " << i;
    }
}

TEST_F(TimeAttack, ADrivenRaceBecomesProvenRecords) {
    RecordBook book(folder);
    const RecordOffer offer = book.Offer(demo);
    EXPECT_TRUE(offer.newRace);
    EXPECT_TRUE(offer.newLap);
    EXPECT_TRUE(offer.saved);
    EXPECT_EQ(offer.lap, 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"course3-car5-lap.txt", "course3-car5-race.txt"}));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Read back by a book that has never seen them: proven by driving them.
    ReplayDriver driver;
    const ReplayVerdict drive = driver.Drive(demo, kRecordLaps);
    ASSERT_TRUE(drive.finished);
    RecordBook fresh(folder);
    const auto race = fresh.Best(3, 5, RecordKind::Race);
    ASSERT_TRUE(race.has_value());
    EXPECT_EQ(race->claim.time, drive.lapTimes[0] + drive.lapTimes[1] + drive.lapTimes[2]);
    EXPECT_EQ(race->replay.lines, demo.lines);
    const auto lap = fresh.Best(3, 5, RecordKind::Lap);
    ASSERT_TRUE(lap.has_value());
    EXPECT_EQ(lap->claim.lap, 2);
    EXPECT_EQ(lap->claim.time, drive.lapTimes[1]);
    const auto onCourse = fresh.BestRaceOnCourse(3);
    ASSERT_TRUE(onCourse.has_value());
    EXPECT_EQ(onCourse->car, 5);
    EXPECT_FALSE(fresh.Best(3, 4, RecordKind::Race).has_value());
    EXPECT_FALSE(fresh.BestRaceOnCourse(1).has_value());
}

TEST_F(TimeAttack, OnlyAFasterRaceReplacesTheRecord) {
    RecordBook book(folder);
    ASSERT_TRUE(book.Offer(slower).newRace);
    const std::string slowText = ReadFile(folder + "/course3-car5-race.txt");
    // The faster drive replaces it; offered again, it is no new record.
    EXPECT_TRUE(book.Offer(demo).newRace);
    const std::string fastText = ReadFile(folder + "/course3-car5-race.txt");
    EXPECT_NE(fastText, slowText);
    const RecordOffer again = RecordBook(folder).Offer(slower);
    EXPECT_FALSE(again.newRace);
    EXPECT_FALSE(again.newLap);
    EXPECT_EQ(ReadFile(folder + "/course3-car5-race.txt"), fastText);
}

TEST_F(TimeAttack, AChangedStepLineIsIgnoredLoggedOnceAndKept) {
    ASSERT_TRUE(RecordBook(folder).Offer(demo).newRace);
    const std::string path = folder + "/course3-car5-race.txt";
    RecordList lines;
    lines.SetFileName(path);
    ASSERT_TRUE(lines.Load());
    // One step of the race proper: throttle becomes nothing.
    size_t changed = 0;
    for (size_t i = 6 + 2 + 48 + 100; i < lines.lines.size(); ++i)
        if (lines.lines[i][0] == 'u') {
            lines.lines[i][0] = ' ';
            changed = i;
            break;
        }
    ASSERT_NE(changed, 0u);
    ASSERT_TRUE(lines.Save());
    const std::string tampered = ReadFile(path);

    RecordBook book(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(book.Best(3, 5, RecordKind::Race).has_value());
    EXPECT_FALSE(book.BestRaceOnCourse(3).has_value());
    const std::string log = testing::internal::GetCapturedStderr();
    size_t mentions = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++mentions;
    EXPECT_EQ(mentions, 1u) << log;
    EXPECT_EQ(ReadFile(path), tampered);
    // The lap record beside it is untouched and still proves.
    EXPECT_TRUE(book.Best(3, 5, RecordKind::Lap).has_value());

    // A new record does not delete it either: it is kept aside.
    EXPECT_TRUE(book.Offer(slower).newRace);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"course3-car5-lap.txt", "course3-car5-race.txt",
                                                   "course3-car5-race.unproven-1.txt"}));
    EXPECT_EQ(ReadFile(folder + "/course3-car5-race.unproven-1.txt"), tampered);
    EXPECT_TRUE(RecordBook(folder).Best(3, 5, RecordKind::Race).has_value());
}

TEST_F(TimeAttack, ARecordUnderAnotherCoursesNameDoesNotCount) {
    ASSERT_TRUE(RecordBook(folder).Offer(demo).newRace);
    ASSERT_EQ(rename((folder + "/course3-car5-race.txt").c_str(), (folder + "/course1-car5-race.txt").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RecordBook(folder).Best(1, 5, RecordKind::Race).has_value());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("course1-car5-race.txt"), std::string::npos);
}

TEST_F(TimeAttack, AFullDiskKeepsTheOldRecord) {
    ASSERT_TRUE(RecordBook(folder).Offer(slower).newRace);
    const std::string old = ReadFile(folder + "/course3-car5-race.txt");
    const std::vector<std::string> before = Entries();
    // A child process with a file size limit below a record offers the faster drive.
    EXPECT_EQ(RunWithFileSizeLimit(4096, [&] {
                  const RecordOffer offer = RecordBook(folder).Offer(demo);
                  return offer.newRace && !offer.saved ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ReadFile(folder + "/course3-car5-race.txt"), old);
    EXPECT_EQ(Entries(), before);
}

}  // namespace

namespace {

TEST(RaceResultsPanel, SaysLapsTotalBestLapRecordsAndHowTheRaceEnded) {
    struct Case {
        RaceResults results;
        std::vector<std::string> lines;
    };
    RaceResults finished;
    finished.lapTimes = {50.5f, 46.45f, 46.5f};
    finished.finished = true;
    finished.total = 143.45f;
    finished.bestLap = 2;
    finished.offer.newRace = true;
    RaceResults lapRecordOnly = finished;
    lapRecordOnly.offer = RecordOffer();
    lapRecordOnly.offer.newLap = true;
    RaceResults wrecked;
    wrecked.lapTimes = {61.2f};
    wrecked.wrecked = true;
    wrecked.wreckLap = 2;
    wrecked.bestLap = 1;
    RaceResults retired;
    retired.wreckLap = 1;
    const std::vector<Case> cases = {
        {finished, {"ラップ1  50.5", "ラップ2  46.45", "ラップ3  46.5", "合計  143.45  新記録!", "ベストラップ  46.45 (ラップ2)"}},
        {lapRecordOnly,
         {"ラップ1  50.5", "ラップ2  46.45", "ラップ3  46.5", "合計  143.45", "ベストラップ  46.45 (ラップ2)  新記録!"}},
        {wrecked, {"ラップ1  61.2", "ベストラップ  61.2 (ラップ1)", "クラッシュ (ラップ2)"}},
        {retired, {"リタイア"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ResultsLines(cases[i].results), cases[i].lines) << "case " << i;
}

}  // namespace
