// time_attack.cpp - record files, their proof by driving, and the book the game
// keeps of them (see time_attack.h).
#include "game/race/time_attack.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace {

constexpr const char* kMagic = "#korrin-record";
// A record is a 3-lap race: even a very slow one is far below this. Past it the
// file is not read at all.
constexpr long long kMaxRecordBytes = 4ll << 20;
constexpr int kCourses = 5, kCars = 11;

// Nine significant digits are enough for strtof to give back the very same float, which
// ProveRecord relies on when it compares times bit by bit.
std::string FloatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Folds every byte into the hash by XOR and multiplication, wrapping at 64 bits. The newline
// folded in after each line keeps line breaks significant: "ab", "c" does not feed the same bytes
// as "a", "bc".
uint64_t HashLines(const RecordList& lines) {
    uint64_t h = 1469598103934665603ull;
    for (const std::string& line : lines.lines) {
        for (unsigned char c : line) h = (h ^ c) * 1099511628211ull;
        h = (h ^ '\n') * 1099511628211ull;
    }
    return h;
}

// A whole decimal number that fits an int, nothing else on the line.
bool ParseInt(const std::string& text, int& out) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so atoi cannot overflow. A
    // sign, a space or a tenth digit makes the value unreadable.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return true;
}

}  // namespace

std::string RecordsFolder() {
    const std::string data = plat::UserFolderPath(plat::UserFolder::Data);
    // An empty data folder stays empty instead of becoming "/records" at the root; RecordBook
    // takes an empty folder to mean that nothing is read or written.
    return data.empty() ? data : data + "/records";
}

const char* RecordKindName(RecordKind kind) { return kind == RecordKind::Race ? "race" : "lap"; }

std::string RecordFileName(int course, int car, RecordKind kind) {
    return "course" + std::to_string(course) + "-car" + std::to_string(car) + "-" + RecordKindName(kind) + ".txt";
}

// Writes what ParseRecordFile reads back. The digest is padded to 16 hex digits because the parser
// refuses any other length, and the lap line is written for lap records only, where the parser
// requires it.
RecordList RecordFileLines(const RecordFile& record) {
    RecordList out;
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, record.claim.digest);
    out.Append(kMagic);
    out.Append(std::string("#kind ") + RecordKindName(record.claim.kind));
    out.Append("#time " + FloatText(record.claim.time));
    if (record.claim.kind == RecordKind::Lap) out.Append("#lap " + std::to_string(record.claim.lap));
    out.Append("#steps " + std::to_string(record.claim.steps));
    out.Append(std::string("#digest ") + digest);
    for (const std::string& line : record.replay.lines) out.Append(line);
    return out;
}

// Takes "#key value" lines until the first line that is empty or does not start with "#";
// everything from there on is the replay. Each required key sets a flag once its value reads well,
// and a repeated key overwrites the earlier value and flag. On failure out may be partly filled,
// so use it only when the result is true.
bool ParseRecordFile(const RecordList& lines, RecordFile& out, std::string& why) {
    out = RecordFile();
    if (lines.lines.empty() || lines.lines[0] != kMagic) {
        why = "not a record file (no \"#korrin-record\" line)";
        return false;
    }
    bool kind = false, time = false, steps = false, digest = false, lap = false;
    size_t i = 1;
    for (; i < lines.lines.size() && !lines.lines[i].empty() && lines.lines[i][0] == '#'; ++i) {
        const std::string& line = lines.lines[i];
        const size_t space = line.find(' ');
        // For "#time 61.5" the space is at 5, so the key is the 4 characters from 1, "time", and
        // the value is "61.5". Without a space the whole rest is the key and the value is empty.
        const std::string key = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "kind") {
            if (value == "race") out.claim.kind = RecordKind::Race;
            else if (value == "lap") out.claim.kind = RecordKind::Lap;
            else {
                why = "line " + std::to_string(i + 1) + ": unknown kind \"" + value + "\"";
                return false;
            }
            kind = true;
        } else if (key == "time") {
            char* end = nullptr;
            out.claim.time = std::strtof(value.c_str(), &end);
            time = !value.empty() && end != nullptr && *end == '\0';
        } else if (key == "lap") {
            lap = ParseInt(value, out.claim.lap);
        } else if (key == "steps") {
            steps = ParseInt(value, out.claim.steps);
        } else if (key == "digest") {
            char* end = nullptr;
            out.claim.digest = std::strtoull(value.c_str(), &end, 16);
            digest = value.size() == 16 && end != nullptr && *end == '\0';
        }
        // Other keys belong to later versions of the game: skipped.
    }
    if (!kind || !time || !steps || !digest || (out.claim.kind == RecordKind::Lap && !lap)) {
        why = "the header lacks a readable kind, time, steps, digest or lap";
        return false;
    }
    // A replay opens with two number lines, so fewer than two remaining lines cannot be one. The
    // loop never moves i past the end, so the subtraction does not wrap.
    if (lines.lines.size() - i < 2) {
        why = "no replay after the header";
        return false;
    }
    out.replay.lines.assign(lines.lines.begin() + static_cast<std::ptrdiff_t>(i), lines.lines.end());
    return true;
}

bool ReadRecordFile(const std::string& path, RecordFile& out, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // Checked before loading, since opening a pipe could block the game and a device has no useful
    // size for the limit below.
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (st.st_size > kMaxRecordBytes) {
        why = "larger than any record (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    RecordList lines;
    lines.SetFileName(path);
    if (!lines.Load()) {
        why = "cannot be read";
        return false;
    }
    return ParseRecordFile(lines, out, why);
}

// Steps and digest describe the whole drive even for a lap claim, so a lap record is proven by its
// entire replay. A race needs a finish, whereas a lap only needs to be completed: an abandoned
// race can still give a lap record. On false, claim may already have been reset.
bool ClaimOf(const ReplayVerdict& drive, RecordKind kind, int lap, RecordClaim& claim) {
    if (!drive.readable || drive.lapLimit != kRecordLaps) return false;
    claim = RecordClaim();
    claim.kind = kind;
    claim.steps = drive.steps;
    claim.digest = drive.digest;
    if (kind == RecordKind::Race) {
        if (!drive.finished) return false;
        claim.time = drive.raceTime;
        return true;
    }
    if (lap < 1 || lap > drive.lapsCompleted) return false;
    claim.lap = lap;
    claim.time = drive.lapTimes[static_cast<size_t>(lap - 1)];
    return true;
}

// Builds the claim afresh from the drive, with the same ClaimOf that Offer uses to make records,
// and accepts only an exact match. drive is filled even on failure, so the caller can see what the
// replay gave.
bool ProveRecord(const RecordFile& record, ReplayDriver& driver, ReplayVerdict& drive, std::string& why) {
    drive = driver.Drive(record.replay, kRecordLaps);
    if (!drive.readable) {
        why = drive.error;
        return false;
    }
    RecordClaim found;
    if (!ClaimOf(drive, record.claim.kind, record.claim.lap, found)) {
        why = record.claim.kind == RecordKind::Race
                  ? "its replay does not finish the race"
                  : "its replay does not complete lap " + std::to_string(record.claim.lap);
        return false;
    }
    const RecordClaim& c = record.claim;
    // Compares bits, not values within a tolerance: the replay must reproduce the time exactly as
    // the header's text restores it.
    if (std::memcmp(&found.time, &c.time, sizeof c.time) != 0) {
        why = "its replay gives " + FloatText(found.time) + " s, not the " + FloatText(c.time) + " it claims";
        return false;
    }
    if (found.steps != c.steps || found.digest != c.digest) {
        why = "its replay drives another way than the one it claims";
        return false;
    }
    return true;
}

bool ParseRecordFileName(const std::string& name, int& course, int& car, RecordKind& kind) {
    char kindText[8] = {};
    int length = 0;
    // sscanf returns 3 even when ".txt" does not match, but then %n is never reached and length
    // stays 0, which fails the size test. "course1-car1-race.txt" gives 21, its full length;
    // trailing text makes the two differ.
    if (std::sscanf(name.c_str(), "course%d-car%d-%5[a-z].txt%n", &course, &car, kindText, &length) != 3 ||
        static_cast<size_t>(length) != name.size())
        return false;
    if (std::strcmp(kindText, "race") == 0) kind = RecordKind::Race;
    else if (std::strcmp(kindText, "lap") == 0) kind = RecordKind::Lap;
    else return false;
    // Only the names RecordFileName writes.
    return RecordFileName(course, car, kind) == name;
}

RecordCheck CheckRecordFile(const std::string& path, ReplayDriver& driver) {
    RecordCheck c;
    if (!ReadRecordFile(path, c.file, c.why)) return c;
    c.read = true;
    if (!ProveRecord(c.file, driver, c.drive, c.why)) return c;
    const size_t slash = path.rfind('/');
    int course = 0, car = 0;
    RecordKind kind = RecordKind::Race;
    // A file under any other name skips these checks and counts on its replay alone. Under a
    // record's name, a good replay filed for the wrong course, car or kind is refused.
    if (ParseRecordFileName(slash == std::string::npos ? path : path.substr(slash + 1), course, car, kind)) {
        if (kind != c.file.claim.kind) {
            c.why = std::string("a ") + RecordKindName(c.file.claim.kind) + " record under the name of a " +
                    RecordKindName(kind) + " record";
            return c;
        }
        if (c.drive.course != course || c.drive.car != car) {
            c.why = "its replay is of course " + std::to_string(c.drive.course) + " and car " +
                    std::to_string(c.drive.car);
            return c;
        }
    }
    c.proven = true;
    return c;
}

RecordBook::RecordBook(std::string folder) : folder_(std::move(folder)) {}
RecordBook::~RecordBook() = default;

namespace {

// A driver for the length of one call of the book: its meshes go with it, so a
// screen keeps none between its pictures.
struct DriverScope {
    std::unique_ptr<ReplayDriver>& driver;
    ~DriverScope() { driver.reset(); }
};

}  // namespace

// Made on first need, so a call answered wholly from memory builds no driver. Public calls that
// may reach this hold a DriverScope, which drops it on every return path.
ReplayDriver& RecordBook::Driver() {
    if (!driver_) driver_ = std::make_unique<ReplayDriver>();
    return *driver_;
}

std::optional<Record> RecordBook::Check(const std::string& name, int course, int car) {
    if (folder_.empty()) return std::nullopt;
    const std::string path = folder_ + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // Forgetting the entry means that a file appearing later under this name is proven afresh.
        known_.erase(name);
        return std::nullopt;
    }
    RecordList lines;
    if (S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes) {
        lines.SetFileName(path);
        lines.Load();
    }
    const uint64_t hash = HashLines(lines);
    auto found = known_.find(name);
    // The size is compared as well because a file that was not loaded, being too large or not
    // regular, hashes as no lines at all. Failed proofs are remembered too, so a bad file is not
    // driven again at each call.
    if (found != known_.end() && found->second.bytesHash == hash && found->second.size == st.st_size)
        return found->second.proven ? std::optional<Record>(found->second.record) : std::nullopt;

    Known k;
    k.bytesHash = hash;
    k.size = st.st_size;
    const RecordCheck check = CheckRecordFile(path, Driver());
    const std::string& why = check.why;
    if (check.proven) {
        k.proven = true;
        k.record = Record{check.file.claim, course, car, check.file.replay};
    }
    // Once per content: the file stays where it is, for the player to look at.
    if (!k.proven) DebugLog("記録[%s]は再現できないため使いません: %s\n", plat::LogText(path).c_str(), plat::LogText(why).c_str());
    known_[name] = k;
    return k.proven ? std::optional<Record>(k.record) : std::nullopt;
}

std::optional<Record> RecordBook::Best(int course, int car, RecordKind kind) {
    DriverScope scope{driver_};
    return Check(RecordFileName(course, car, kind), course, car);
}

std::optional<Record> RecordBook::BestRaceOnCourse(int course) {
    // One scope spans the whole loop, so the cars' replays share a driver and its loaded track.
    DriverScope scope{driver_};
    std::optional<Record> best;
    for (int car = 1; car <= kCars; ++car) {
        std::optional<Record> r = Check(RecordFileName(course, car, RecordKind::Race), course, car);
        // The strict comparison leaves a tie with the lower car number.
        if (r && (!best || r->claim.time < best->claim.time)) best = r;
    }
    return best;
}

bool RecordBook::Write(const std::string& name, const RecordFile& record) {
    if (folder_.empty() || !plat::MakePrivateFolder(folder_)) {
        DebugLog("記録フォルダ[%s]を作成できません。記録を保存しません\n", folder_.c_str());
        return false;
    }
    const std::string path = folder_ + "/" + name;
    // A file there that is no proven record is kept, beside, under a name of its own.
    auto known = known_.find(name);
    struct stat st;
    // Relies on Offer having called Check for this name just before, so known_ tells whether the
    // file there is proven. A proven one is simply overwritten.
    if (stat(path.c_str(), &st) == 0 && (known == known_.end() || !known->second.proven)) {
        std::string aside;
        for (int n = 1; n < 1000; ++n) {
            // Drops the 4 characters of ".txt": "course1-car1-lap.txt" moves to
            // "course1-car1-lap.unproven-1.txt", or to the next free number.
            aside = path.substr(0, path.size() - 4) + ".unproven-" + std::to_string(n) + ".txt";
            if (stat(aside.c_str(), &st) != 0) break;
        }
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            DebugLog("記録[%s]を置き換えられません: %s\n", plat::LogText(path).c_str(), std::strerror(errno));
            return false;
        }
        DebugLog("証明できない記録[%s]を[%s]に移しました\n", plat::LogText(path).c_str(), plat::LogText(aside).c_str());
    }
    RecordList lines = RecordFileLines(record);
    lines.SetFileName(path);
    if (!lines.Save()) return false;  // logged; the old record stays
    Known k;
    k.bytesHash = HashLines(lines);
    // If stat fails, size stays -1, which matches no file, and the next Check proves the record
    // from disk.
    if (stat(path.c_str(), &st) == 0) k.size = st.st_size;
    k.proven = true;
    // The course and car of the name are those of the replay (Offer).
    k.record.claim = record.claim;
    k.record.replay = record.replay;
    k.record.course = 0;
    k.record.car = 0;
    known_[name] = k;
    return true;
}

// Drives the finished race once and takes both candidates from that verdict, the race and its best
// lap. Each is compared only with a proven old record; an unproven or absent one counts as none,
// so the new drive wins. An unreadable replay returns the default offer, with nothing new.
RecordOffer RecordBook::Offer(const RecordList& replay) {
    RecordOffer offer;
    DriverScope scope{driver_};
    const ReplayVerdict drive = Driver().Drive(replay, kRecordLaps);
    if (!drive.readable) {
        DebugLog("走行を記録と比べられません: %s\n", drive.error.c_str());
        return offer;
    }
    offer.lap = drive.bestLap;
    RecordFile candidate;
    candidate.replay.lines = replay.lines;
    auto consider = [&](RecordKind kind, int lap, bool& isNew) {
        if (!ClaimOf(drive, kind, lap, candidate.claim)) return;
        const std::string name = RecordFileName(drive.course, drive.car, kind);
        const std::optional<Record> old = Check(name, drive.course, drive.car);
        // An equal time keeps the older record.
        if (old && !(candidate.claim.time < old->claim.time)) return;
        // Set before writing, so the player still hears of a new record that could not be saved;
        // saved then turns false.
        isNew = true;
        if (Write(name, candidate)) {
            // Write stores 0 for both, as it knows only the name. Without these lines Best would
            // answer from memory with course 0 and car 0.
            known_[name].record.course = drive.course;
            known_[name].record.car = drive.car;
        } else {
            offer.saved = false;
        }
    };
    consider(RecordKind::Race, 0, offer.newRace);
    if (drive.bestLap > 0) consider(RecordKind::Lap, drive.bestLap, offer.newLap);
    return offer;
}

RecordBook& GameRecords() {
    // Made again when the folder moves (a test or tool that sets XDG_DATA_HOME).
    static std::unique_ptr<RecordBook> book;
    const std::string folder = RecordsFolder();
    // Replacing the book destroys the old one with all it remembered, so a reference from an
    // earlier call must not be kept across a change of folder.
    if (!book || book->Folder() != folder) book = std::make_unique<RecordBook>(folder);
    return *book;
}
