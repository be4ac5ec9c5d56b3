// replay_verify.cpp - a replay driven headless through the race's own phases, and
// its figures written for people and for programs (see replay_verify.h).
#include "replay_verify.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "app/app_state.h"
#include "app/engine.h"
#include "app/start_up.h"
#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_record.h"
#include "game/race/step_trace.h"
#include "platform/backend.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace replay {

namespace {

// Turns a replay file, or a list of lines already read, into a verdict by driving it through
// ReplayDriver, and writes verdicts and record checks as text or JSON. Start must succeed before
// anything is driven: it moves the process into the data folder, sets up the engine and the
// scene's frames, and makes the one driver that later drives share. Verify on a file name screens
// the file, splits a time-attack record from a plain replay and hands the lines to the other
// Verify, which picks the one-car or two-car drive. The Format functions only read finished
// verdicts, and the one-car and two-car forms share the CarText and CarJson templates.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

}  // namespace

Verifier::Verifier() = default;

// The driver is reset by hand because members are destroyed only after this body ends, which would
// be after the scene has gone. A verifier that never finished Start has no driver to drop.
Verifier::~Verifier() {
    if (!started_) return;
    driver_.reset();
    scene3D->Destroy();
}

bool Verifier::Start(const std::string& dataDir, std::string& error) {
    // The working folder belongs to the whole process, so from here on every relative path,
    // including a file name given to Verify, is resolved inside dataDir.
    if (chdir(dataDir.c_str()) != 0) {
        error = "cannot enter the data folder \"" + dataDir + "\": " + std::strerror(errno);
        return false;
    }
    // The scene alone: no window, display or sound. The car's sound calls find no
    // sound table and do nothing; nothing is rendered.
    StartWindowlessEngine(WithScene::Yes);
    if (!scene3D->CreateFrames()) {
        error = "the 3D scene could not be created";
        return false;
    }
    driver_ = std::make_unique<ReplayDriver>();
    // Set last, after every step that can fail, so a true started_ means that driver_ is not null.
    // Both Verify overloads and the destructor rely on this.
    started_ = true;
    return true;
}

// The started check comes before any file work, since driver_ is null until Start succeeds. Each
// refusal returns a verdict that carries the file name, the lap limit and the reason.
Verdict Verifier::Verify(const std::string& file, int lapLimit, std::FILE* trace) {
    Verdict v;
    v.file = file;
    v.lapLimit = lapLimit;
    if (!started_) {
        v.error = "the verifier has not started";
        return v;
    }
    // The race takes a file it cannot open as an empty one; a verdict on it would
    // say nothing of the file, so it is refused.
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
        v.error = std::strerror(errno);
        return v;
    }
    // Tested apart from the fopen below, because on some systems a folder can be opened for
    // reading and would then pass as a file.
    if (!S_ISREG(st.st_mode)) {
        v.error = "not a regular file";
        return v;
    }
    // Opened and closed at once, only to learn whether reading is permitted; stat succeeds even on
    // a file this user may not read.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
    } else {
        v.error = std::strerror(errno);
        return v;
    }

    RecordList replay;
    replay.SetFileName(file);
    replay.Load();
    // The first line alone decides the kind of file, and the empty test must come first, as
    // lines[0] does not exist in an empty list.
    if (!replay.lines.empty() && replay.lines[0] == "#korrin-record") {
        // A time-attack record: its replay after the header, and its claim proven.
        RecordFile record;
        if (!ParseRecordFile(replay, record, v.error)) return v;
        // This picks the overload that takes lines, not this function again. It knows no file
        // name, so file is filled in afterwards, together with the record's own fields.
        Verdict r = Verify(record.replay, lapLimit, trace);
        r.file = file;
        r.isRecord = true;
        r.claim = record.claim;
        // The figures in r come from the drive above. This check works from the file by name and
        // adds only the proof and its reason, using the same driver.
        const RecordCheck check = CheckRecordFile(file, *driver_);
        r.proven = check.proven;
        r.whyNot = check.why;
        return r;
    }
    Verdict v2 = Verify(replay, lapLimit, trace);
    v2.file = file;
    return v2;
}

// Reads the header first, since the layout decides which drive applies. lapLimit reaches only the
// one-car drive; the two-car drive is given just the parsed record and the trace.
Verdict Verifier::Verify(const RecordList& replay, int lapLimit, std::FILE* trace) {
    if (!started_) {
        Verdict v;
        v.lapLimit = lapLimit;
        v.error = "the verifier has not started";
        return v;
    }
    Verdict v;
    // The header tells the layouts apart; a file of neither is refused, with why.
    const RaceRecord record = ReadRaceRecord(replay);
    // Two separate grounds for refusal: an unknown layout, or a known one whose header was read
    // with a problem. In both cases nothing is driven.
    if (record.layout == RecordLayout::Neither || !record.problem.empty()) {
        v.lapLimit = lapLimit;
        v.error = record.problem;
        return v;
    }
    if (record.layout == RecordLayout::TwoCar) {
        // The cast assigns only the ReplayVerdict part of v. isRecord, claim, proven and whyNot
        // keep their defaults, and the caller that knows the file sets them.
        static_cast<ReplayVerdict&>(v) = driver_->DriveTwoCar(record, trace);
        return v;
    }
    static_cast<ReplayVerdict&>(v) = driver_->Drive(replay, lapLimit, trace);
    return v;
}

std::string FindDataFolder(const std::vector<std::string>& candidates) {
    const std::string track = CourseCatalogue().trackModelFile;
    for (const std::string& dir : candidates) {
        // An empty candidate is skipped because "" + "/" + track would look from the root of the
        // file system. The track must be readable, not merely present.
        if (!dir.empty() && access((dir + "/" + track).c_str(), R_OK) == 0) return dir;
    }
    return std::string();
}

const char* EndName(RaceEnd end) {
    // There is no default label, so a compiler can warn when a RaceEnd value is added and not
    // named here. Quit leaves the switch and shares the final return, which also covers a value
    // outside the enum.
    switch (end) {
    case RaceEnd::Finished: return "finished";
    case RaceEnd::Wrecked: return "wrecked";
    case RaceEnd::RecordsEnded: return "records ended";
    case RaceEnd::Player: return "ended by a key";
    case RaceEnd::Quit: break;
    }
    return "quit";
}

namespace {

// A car's laps, best lap and durability, one line each after indent; the
// figures of a one-car verdict or of one car of two (the same names).
template <class Figures>
std::string CarText(const Figures& f, const std::string& indent) {
    std::string out;
    // lapTimes counts from 0 and laps from 1. The distance driven belongs to lap 1, so it goes on
    // the first line only.
    for (size_t i = 0; i < f.lapTimes.size(); ++i) {
        out += indent + "lap " + std::to_string(i + 1) + "  " + LapTimeText(f.lapTimes[i]);
        if (i == 0) out += "  (driven " + Number(f.lap1Driven) + ")";
        out += "\n";
    }
    // An unfinished race also shows the lap it stopped in. When no lap was completed, the lap 1
    // distance has not been printed yet and is added here, so it appears once either way.
    if (!f.finished) {
        out += indent + "lap " + std::to_string(f.currentLap) + "  " + LapTimeText(f.currentLapTime) +
               "  (not completed";
        if (f.lapTimes.empty()) out += ", driven " + Number(f.lap1Driven);
        out += ")\n";
    }
    // bestLap is a lap number and 0 means none, so a value of 2 reads lapTimes[1]. The test keeps
    // 0 - 1 from becoming a huge index.
    if (f.bestLap > 0) {
        out += indent + "best lap " + LapTimeText(f.lapTimes[size_t(f.bestLap - 1)]) + " (lap " +
               std::to_string(f.bestLap) + ")\n";
    }
    out += indent + "durability " + std::to_string(f.durability) + (f.wrecked ? ", wrecked\n" : "\n");
    return out;
}

// The same for programs: the fields of one JSON object after its first.
template <class Figures>
std::string CarJson(const Figures& f) {
    std::string out;
    // Every field begins with a comma, so the caller must already have written a first field. The
    // value goes in as it is: field("course", "3") adds ,"course":3 and text has to pass through
    // JsonString first.
    auto field = [&](const char* name, const std::string& value) { out += std::string(",\"") + name + "\":" + value; };
    auto list = [](const auto& values, auto format) {
        std::string text = "[";
        // The comma goes before every item but the first: steps 410 and 398 give [410,398], and an
        // empty list gives [].
        for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + format(values[i]);
        return text + "]";
    };
    field("finished", f.finished ? "true" : "false");
    field("wrecked", f.wrecked ? "true" : "false");
    field("lapsCompleted", std::to_string(f.lapsCompleted));
    field("lapTimes", list(f.lapTimes, [](float t) { return LapTimeText(t); }));
    field("lapSteps", list(f.lapSteps, [](int s) { return std::to_string(s); }));
    field("bestLap", f.bestLap > 0 ? std::to_string(f.bestLap) : "null");
    // Times are written without quotes, so the text from LapTimeText has to be a valid JSON
    // number. With no best lap both fields are null, and lapTimes is not indexed.
    field("bestLapTime", f.bestLap > 0 ? LapTimeText(f.lapTimes[size_t(f.bestLap - 1)]) : "null");
    field("lap1Driven", Number(f.lap1Driven));
    field("currentLap", std::to_string(f.currentLap));
    field("currentLapTime", LapTimeText(f.currentLapTime));
    field("lapCounter", std::to_string(f.lapCounter));
    field("durability", std::to_string(f.durability));
    return out;
}

std::string WinnerText(int winner) { return winner == 0 ? "no winner" : "car " + std::to_string(winner) + " wins"; }

std::string TwoCarText(const Verdict& v) {
    std::string out = v.file + ": two-car record, course " + std::to_string(v.course) + ", " +
                      std::to_string(v.lapLimit) + " laps\n";
    out += "  " + std::string(EndName(v.end)) + " after " + std::to_string(v.raceSteps) + " race steps (" +
           std::to_string(v.steps) + " steps of both cars in all), " + WinnerText(v.winner) + "\n";
    for (size_t i = 0; i < v.cars.size(); ++i) {
        const CarFigures& c = v.cars[i];
        // The first number is the place in the list, counted from 1; the second is the car's own
        // number from the record.
        out += "  car " + std::to_string(i + 1) + ": car " + std::to_string(c.car) + " (" + c.carName + "), " +
               std::to_string(c.lapsCompleted) + " laps completed" + (c.finished ? ", finished" : "") + "\n";
        out += CarText(c, "    ");
    }
    return out;
}

std::string TwoCarJson(const Verdict& v) {
    std::string out = "{\"file\":" + JsonString(v.file) + ",\"layout\":\"two-car\"";
    out += ",\"course\":" + std::to_string(v.course) + ",\"laps\":" + std::to_string(v.lapLimit) +
           ",\"steps\":" + std::to_string(v.steps) + ",\"raceSteps\":" + std::to_string(v.raceSteps) +
           ",\"end\":" + JsonString(EndName(v.end)) + ",\"winner\":" + (v.winner ? std::to_string(v.winner) : "null") +
           ",\"cars\":[";
    // Each car's object opens with car and carName, which gives the leading comma of CarJson a
    // field to follow. A winner of 0 has been written as null above.
    for (size_t i = 0; i < v.cars.size(); ++i) {
        const CarFigures& c = v.cars[i];
        out += std::string(i ? "," : "") + "{\"car\":" + std::to_string(c.car) + ",\"carName\":" + JsonString(c.carName) +
               CarJson(c) + "}";
    }
    return out + "]}\n";
}

}  // namespace

std::string FormatText(const Verdict& v) {
    // Readable is tested before anything else because an unreadable verdict has only its file name
    // and error to show; the course, car and end would be defaults.
    if (!v.readable) return v.file + ": cannot verify: " + v.error + "\n";
    if (v.twoCar) return TwoCarText(v);
    std::string out = v.file + ": course " + std::to_string(v.course) + ", car " + std::to_string(v.car) +
                      " (" + v.carName + "), " + std::to_string(v.lapLimit) + " laps\n";
    out += "  " + std::string(EndName(v.end)) + " after " + std::to_string(v.raceSteps) + " race steps (" +
           std::to_string(v.steps) + " steps in all), " + std::to_string(v.lapsCompleted) + " laps completed\n";
    out += CarText(v, "  ");
    if (v.isRecord) {
        out += "  record: " + std::string(RecordKindName(v.claim.kind)) + " " + LapTimeText(v.claim.time);
        if (v.claim.kind == RecordKind::Lap) out += " (lap " + std::to_string(v.claim.lap) + ")";
        out += v.proven ? ", proven\n" : ", not proven: " + v.whyNot + "\n";
    }
    return out;
}

// Walks the bytes once, and each branch moves i on by what it consumed: one byte, or a whole UTF-8
// sequence when that sequence is valid.
std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    // Read as unsigned, since where plain char is signed the bytes from 0x80 up would be negative
    // and fall into the control character branch.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // A whole, shortest-form UTF-8 sequence passes; anything else is one U+FFFD.
            size_t len = 0;
            uint32_t code = 0;
            // The lead byte gives the length and the top bits of the code. 0xC0 and 0xC1 could
            // only start overlong forms and 0xF5 upwards lies beyond U+10FFFF, so they keep len 0,
            // as does a stray continuation byte.
            if (c >= 0xC2 && c <= 0xDF) len = 2, code = c & 0x1F;
            else if (c >= 0xE0 && c <= 0xEF) len = 3, code = c & 0x0F;
            else if (c >= 0xF0 && c <= 0xF4) len = 4, code = c & 0x07;
            bool ok = len > 0 && i + len <= n;
            for (size_t k = 1; ok && k < len; ++k) {
                // Each continuation byte must look like 10xxxxxx and adds six bits. E2 82 AC runs
                // 0x2, 0x82, 0x20AC.
                if ((s[i + k] & 0xC0) != 0x80) ok = false;
                else code = (code << 6) | (s[i + k] & 0x3F);
            }
            // Refuses longer forms than needed (E0 80 80 gives 0), surrogates (ED A0 80 gives
            // 0xD800) and codes past the end (F4 90 80 80 gives 0x110000). Two-byte forms need no
            // test, as the lowest lead, 0xC2, already gives 0x80.
            if (ok && ((len == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                       (len == 4 && (code < 0x10000 || code > 0x10FFFF)))) {
                ok = false;
            }
            if (ok) {
                out.append(bytes, i, len);
                i += len;
            } else {
                out += "\\ufffd";
                ++i;
            }
        }
    }
    return out + "\"";
}

std::string FormatJson(const Verdict& v) {
    std::string out = "{\"file\":" + JsonString(v.file);
    if (!v.readable) return out + ",\"error\":" + JsonString(v.error) + "}\n";
    // TwoCarJson builds its own object from the start, so what out holds so far is dropped.
    if (v.twoCar) return TwoCarJson(v);
    auto field = [&](const char* name, const std::string& value) { out += std::string(",\"") + name + "\":" + value; };
    field("course", std::to_string(v.course));
    field("car", std::to_string(v.car));
    field("carName", JsonString(v.carName));
    field("laps", std::to_string(v.lapLimit));
    field("steps", std::to_string(v.steps));
    field("raceSteps", std::to_string(v.raceSteps));
    field("end", JsonString(EndName(v.end)));
    out += CarJson(v);
    if (v.isRecord) {
        field("record", JsonString(RecordKindName(v.claim.kind)));
        field("recordTime", LapTimeText(v.claim.time));
        if (v.claim.kind == RecordKind::Lap) field("recordLap", std::to_string(v.claim.lap));
        field("proven", v.proven ? "true" : "false");
        if (!v.proven) field("whyNotProven", JsonString(v.whyNot));
    }
    return out + "}\n";
}

// Entries are appended to out, which is not cleared first. The folder is read and closed before
// the first record is checked.
bool ListRecords(const std::string& folder, ReplayDriver& driver, std::vector<RecordEntry>& out, std::string& why) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st;
        // The size test keeps size() - 4 from wrapping round and leaves out a file named just
        // ".txt". The stat is made relative to the open folder and follows links, so a link to a
        // regular file counts.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
            fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no set order, so sorting makes the listing the same from run to run.
    std::sort(names.begin(), names.end());
    // The entry keeps the bare name while the check gets the path with the folder. A file that
    // fails its check still gets an entry, with the reason in check.
    for (const std::string& name : names) out.push_back({name, CheckRecordFile(folder + "/" + name, driver)});
    return true;
}

std::string FormatRecordText(const RecordEntry& e) {
    const RecordCheck& c = e.check;
    if (!c.read) return e.file + ": no record: " + c.why + "\n";
    std::string out = e.file + ": ";
    // A record can be read while its replay cannot be driven; then the course and car are left out
    // and the claim is still shown.
    if (c.drive.readable) {
        out += "course " + std::to_string(c.drive.course) + ", car " + std::to_string(c.drive.car) + " (" +
               c.drive.carName + "), ";
    }
    out += std::string(RecordKindName(c.file.claim.kind)) + " " + LapTimeText(c.file.claim.time);
    if (c.file.claim.kind == RecordKind::Lap) out += " (lap " + std::to_string(c.file.claim.lap) + ")";
    return out + (c.proven ? ", proven\n" : ", not proven: " + c.why + "\n");
}

std::string FormatRecordJson(const RecordEntry& e) {
    const RecordCheck& c = e.check;
    std::string out = "{\"file\":" + JsonString(e.file);
    if (!c.read) return out + ",\"record\":false,\"error\":" + JsonString(c.why) + "}\n";
    auto field = [&](const char* name, const std::string& value) { out += std::string(",\"") + name + "\":" + value; };
    field("record", "true");
    // Unknown values are written as null rather than left out, so every record that was read has
    // the same keys up to proven; only whyNotProven comes and goes.
    field("course", c.drive.readable ? std::to_string(c.drive.course) : "null");
    field("car", c.drive.readable ? std::to_string(c.drive.car) : "null");
    field("carName", c.drive.readable ? JsonString(c.drive.carName) : "null");
    field("kind", JsonString(RecordKindName(c.file.claim.kind)));
    field("time", LapTimeText(c.file.claim.time));
    field("lap", c.file.claim.kind == RecordKind::Lap ? std::to_string(c.file.claim.lap) : "null");
    field("proven", c.proven ? "true" : "false");
    if (!c.proven) field("whyNotProven", JsonString(c.why));
    return out + "}\n";
}

}  // namespace replay
