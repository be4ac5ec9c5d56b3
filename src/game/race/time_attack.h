// time_attack.h - the records of the one-player race: for each course and car
// the best race (the laps' times added) and the best lap, each kept as the
// replay that drove it, one file per record in the records folder. A record
// counts only when driving its replay through the race's own steps gives the
// figures it claims; one that does not is ignored, logged once and left on disk.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/race/record_list.h"
#include "game/race/replay_driver.h"

enum class RecordKind { Race, Lap };

// Only these races make records: the laps of 1P Game and 1p_Rec.
constexpr int kRecordLaps = 3;

// What a record says of its drive, written in its file's header.
struct RecordClaim {
    RecordKind kind = RecordKind::Race;
    float time = 0;        // the race's laps added, or the lap's time
    int lap = 0;           // the lap of a lap record
    int steps = 0;         // every step of the replay, settling to run-out
    uint64_t digest = 0;   // of every step (ReplayVerdict::digest)
};

// A record file read: its claim and its replay (two number lines, then steps).
struct RecordFile {
    RecordClaim claim;
    RecordList replay;
};

// What a record is once checked.
struct Record {
    RecordClaim claim;
    int course = 0, car = 0;
    RecordList replay;
};

// $XDG_DATA_HOME/korrin/records; empty when no home folder is known.
std::string RecordsFolder();
// "course1-car1-race.txt", "course1-car1-lap.txt".
std::string RecordFileName(int course, int car, RecordKind kind);
const char* RecordKindName(RecordKind kind);

// The file's lines: a header of "#" lines, then the replay's lines.
RecordList RecordFileLines(const RecordFile& record);
// Reads a record file's lines (bounded); false, with why, when they are no record.
bool ParseRecordFile(const RecordList& lines, RecordFile& out, std::string& why);
// Reads a record file from disk, bounded in size; false, with why, when it cannot.
bool ReadRecordFile(const std::string& path, RecordFile& out, std::string& why);

// What a claim would be for a drive: the race (when it finished) or lap `lap`.
// False when the drive gives no such record.
bool ClaimOf(const ReplayVerdict& drive, RecordKind kind, int lap, RecordClaim& claim);
// Drives the record's replay and compares its figures with its claim. False,
// with why, when they differ.
bool ProveRecord(const RecordFile& record, ReplayDriver& driver, ReplayVerdict& drive, std::string& why);

// A record file read and proven.
struct RecordCheck {
    bool read = false;     // the file is a record file
    bool proven = false;
    std::string why;       // why not
    RecordFile file;
    ReplayVerdict drive;   // what its replay gave, once read
};
// The course, car and kind a record's file name gives; false for other names.
bool ParseRecordFileName(const std::string& name, int& course, int& car, RecordKind& kind);
// Reads the file and proves it. Under a record's name (RecordFileName) its
// replay must also be of that course and car, and it of that kind.
RecordCheck CheckRecordFile(const std::string& path, ReplayDriver& driver);

// What a finished or ended race gave the records.
struct RecordOffer {
    bool newRace = false, newLap = false;
    int lap = 0;          // the race's best lap, 0 when it completed none
    bool saved = true;    // false when a new record could not be written (logged)
};

// The records folder as the game sees it: each file read and proven once (a
// file is proven again only when its bytes change), the rest answered from memory.
class RecordBook {
public:
    explicit RecordBook(std::string folder);
    ~RecordBook();
    RecordBook(const RecordBook&) = delete;
    RecordBook& operator=(const RecordBook&) = delete;

    // The proven record of the course and car; none when there is none or it
    // does not prove.
    std::optional<Record> Best(int course, int car, RecordKind kind);
    // The fastest proven race on the course with any car.
    std::optional<Record> BestRaceOnCourse(int course);

    // A drive just finished by the player (the car's records, two number lines
    // then every step): kept when it beats the proven records of its course and car.
    RecordOffer Offer(const RecordList& replay);

    const std::string& Folder() const { return folder_; }

private:
    struct Known {
        uint64_t bytesHash = 0;
        long long size = -1;
        bool proven = false;
        Record record;
    };
    std::optional<Record> Check(const std::string& name, int course, int car);
    ReplayDriver& Driver();
    bool Write(const std::string& name, const RecordFile& record);

    std::string folder_;
    std::map<std::string, Known> known_;
    std::unique_ptr<ReplayDriver> driver_;  // while one call needs it
};

// The game's book, on RecordsFolder().
RecordBook& GameRecords();
