// replay_verify.cpp - a replay driven headless through the race's own phases, and
// its figures written for people and for programs (see replay_verify.h).
#include "replay_verify.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app_state.h"
#include "app/engine.h"
#include "game/data_files.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/step_trace.h"
#include "platform/backend.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace replay {

namespace {

// The meshes of a run live in slots of their own, one per course and one per
// car, above the slots a race uses; each is loaded once.
constexpr int kFirstTrackSlot = 100;
// Course n loads into slot 100 + n and car n into slot 120 + n, so the two ranges stay apart only
// while course numbers are below 20.
constexpr int kFirstCarSlot = 120;

// Sees every step of the car being verified.
struct StepWatch {
    // Null when no trace was asked for. The file belongs to the caller and is not closed here.
    std::FILE* trace = nullptr;
    bool traceFailed = false;
    bool countingLaps = true;      // until the race proper ends
    std::vector<int> lapSteps;     // indexed by lap, like the car's lapTimes
};

// The step observer that Verify installs; context is the StepWatch on Verify's stack. It writes
// the trace line for the step and charges the step to a lap, from which Verify later derives
// lapSteps and lap1Driven.
void WatchStep(const FlyingCar& car, void* context) {
    auto* watch = static_cast<StepWatch*>(context);
    if (watch->trace != nullptr &&
        std::fprintf(watch->trace, "%s\n", FormatStepTrace(car).c_str()) < 0) {
        // The flag is only remembered, so the drive goes on to its end and Verify reports the
        // failure there. Output is buffered, so a full disk may show only when the caller closes
        // the file.
        watch->traceFailed = true;
    }
    // A negative lap would become a huge index in the cast below, so such a step is traced but
    // counted for no lap.
    if (watch->countingLaps && car.currentLap >= 0) {
        // The step's time went to the lap the car is in after it (TickLapTime).
        const auto lap = static_cast<size_t>(car.currentLap);
        // Grows on demand, with zeros for laps not seen: a first step in lap 1 makes two entries,
        // and entry 0 stays 0.
        if (watch->lapSteps.size() <= lap) watch->lapSteps.resize(lap + 1, 0);
        ++watch->lapSteps[lap];
    }
}

// Five significant digits without trailing zeros: 30.0 gives "30" and 61.2345 gives "61.234" or
// "61.235", depending on the binary value.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

}  // namespace

Verifier::Verifier() = default;

// Does nothing unless Start succeeded. Track objects are released before their slots are reloaded
// as empty, and the scene that holds them goes last.
Verifier::~Verifier() {
    if (!started_) return;
    for (auto& [course, track] : tracks_) {
        track->Release();
        LoadMesh(kFirstTrackSlot + course, "", 1.0f, kRenderEmptySlot, 1);
    }
    tracks_.clear();
    for (int car : carMeshes_) LoadMesh(kFirstCarSlot + car, "", 1.0f, kRenderEmptySlot, 1);
    scene3D->Destroy();
}

// Must succeed before Verify will drive anything. It changes the working folder of the whole
// process, so a caller has to make its own relative paths absolute beforehand.
bool Verifier::Start(const std::string& dataDir, std::string& error) {
    plat::UseHeadlessBackend();
    if (chdir(dataDir.c_str()) != 0) {
        error = "cannot enter the data folder \"" + dataDir + "\": " + std::strerror(errno);
        return false;
    }
    // The scene alone: no window, display or sound. The car's sound calls find no
    // sound table and do nothing; nothing is rendered.
    if (!scene3D) BuildEngine();
    appState.Reset();
    sceneEnabled = 1;
    if (!scene3D->CreateFrames()) {
        error = "the 3D scene could not be created";
        return false;
    }
    // Set last, so after a failed start Verify refuses every file and the destructor leaves the
    // scene alone.
    started_ = true;
    return true;
}

// Returns the course's track, loading it on first use. tracks_ keeps ownership, so the pointer
// holds until the destructor; null means failure, with the reason in error.
Object3D* Verifier::Track(int course, const std::string& trackFile, std::string& error) {
    auto found = tracks_.find(course);
    if (found != tracks_.end()) return found->second.get();
    const int slot = kFirstTrackSlot + course;
    auto track = std::make_unique<Object3D>();
    // The mesh has to be in its slot before an object can be created on it; the short circuit
    // skips Create when the load fails.
    if (!LoadCourseMesh(slot, trackFile) || !track->Create(slot, 0.0f, 0.0f, 0.0f, nullptr)) {
        error = "the track of course " + std::to_string(course) + " (" + trackFile +
                ") does not load from the data folder";
        return nullptr;
    }
    // Only a track that loaded is stored, so a failed course is tried again for the next file that
    // needs it.
    return tracks_.emplace(course, std::move(track)).first->second.get();
}

// Checks the file, prepares course and car, drives the phases in race order and reads the figures
// between the race proper and the run-out. readable turns true only at the very end, so each early
// return yields a verdict that counts as unreadable, with its reason in error.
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
    // On Linux a folder can be opened for reading and a pipe can block the open, so both are
    // turned away before fopen.
    if (!S_ISREG(st.st_mode)) {
        v.error = "not a regular file";
        return v;
    }
    // stat succeeds even on a file without read permission; only opening it shows that it can be
    // read.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
    } else {
        v.error = std::strerror(errno);
        return v;
    }

    // Set up as the replay race does.
    int courseNumber = 0, carNumber = 0;
    // Both numbers come back through the references and decide which meshes, slots and parameters
    // are used below.
    ReadReplayHeader(file, courseNumber, carNumber);
    CarCatalogue cars;
    CourseCatalogue courses;
    cars.SelectCar(carNumber);
    courses.SelectCourse(courseNumber);
    v.course = courseNumber;
    v.car = carNumber;
    v.carName = cars.displayName;
    Object3D* track = Track(courseNumber, courses.trackModelFile, v.error);
    if (track == nullptr) return v;

    const int carSlot = kFirstCarSlot + carNumber;
    // Car meshes outlive the car object: a second file with the same car finds its slot filled and
    // skips the load. A failed load is not recorded, so it is tried again.
    if (carMeshes_.count(carNumber) == 0) {
        if (!FlyingCar::LoadCarMesh(carSlot, cars.modelFile)) {
            v.error = "the model of car " + std::to_string(carNumber) + " (" + cars.modelFile +
                      ") does not load from the data folder";
            return v;
        }
        carMeshes_.insert(carNumber);
    }
    FlyingCar car(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, cars.modelFile, carSlot,
                  FlyingCar::MeshInSlot::Loaded);
    cars.CopyParametersTo(car);
    // Set after the parameters are copied, so the caller's lap count stands whatever the copy
    // wrote.
    car.lapLimit = lapLimit;
    AttachReplay(car, kReplayPlayBack, file, courseNumber, carNumber);

    StepWatch watch;
    watch.trace = trace;
    // Installed before the settling steps, so the trace and the lap counts include them. The
    // observer holds a pointer to the local watch and must be removed before this function
    // returns.
    FlyingCar::SetStepObserver(WatchStep, &watch);
    RaceShow nothingShown;
    SettleAndCountDown(car, *track, nothingShown);
    // Settling and countdown have already advanced the counter; with 100 here and 1300 after the
    // race proper, raceSteps is 1200.
    const int stepsBefore = car.stepCount;
    v.end = RaceProper(car, *track, nothingShown);
    v.raceSteps = car.stepCount - stepsBefore;

    // The figures of the race.
    v.finished = car.HasFinished();
    v.wrecked = car.IsWrecked();
    v.currentLap = car.currentLap;
    v.lapCounter = car.lapCounter;
    v.durability = car.durability;
    // currentLap stays on the last lap when the race is finished, hence the extra one: in lap 3
    // unfinished gives 2, finished in lap 3 gives 3.
    v.lapsCompleted = car.currentLap - 1 + (v.finished ? 1 : 0);
    // A lap without an entry reads as 0 instead of reaching outside the vector.
    auto lapTime = [&](int lap) {
        return lap >= 0 && static_cast<size_t>(lap) < car.lapTimes.size() ? car.lapTimes[size_t(lap)] : 0.0f;
    };
    auto lapSteps = [&](int lap) {
        return lap >= 0 && static_cast<size_t>(lap) < watch.lapSteps.size() ? watch.lapSteps[size_t(lap)] : 0;
    };
    // Laps count from 1 but the verdict's vectors from 0, so lap 1 lands at index 0.
    for (int lap = 1; lap <= v.lapsCompleted; ++lap) {
        v.lapTimes.push_back(lapTime(lap));
        v.lapSteps.push_back(lapSteps(lap));
        // bestLap == 0 is tested first, which keeps the index from becoming -1. The strict
        // comparison lets the earlier lap win a tie: 40.0, 38.5, 38.5 gives lap 2.
        if (v.bestLap == 0 || v.lapTimes.back() < v.lapTimes[size_t(v.bestLap - 1)]) v.bestLap = lap;
    }
    v.currentLapTime = lapTime(car.currentLap);
    // Works for an unfinished lap 1 too, since it uses the watch's count and not the completed
    // laps. At 0.05 seconds a step, 600 steps left after the subtraction make 30 seconds; a
    // negative remainder counts as 0.
    const int drivenSteps = lapSteps(1) - (kSettlingSteps + kCountdownSteps);
    v.lap1Driven = static_cast<float>((drivenSteps > 0 ? drivenSteps : 0) * 0.05);

    // Run-out steps are still traced and still raise v.steps, but go to no lap.
    watch.countingLaps = false;
    RunOut(car, *track, nothingShown);
    // watch and car die with this call; a later step through the old observer would write to dead
    // memory.
    FlyingCar::SetStepObserver(nullptr, nullptr);
    v.steps = car.stepCount;
    car.body.Hide();  // its mesh stays for the next file with this car
    // The figures are already filled in, but readable stays false, so both formatters print only
    // the error.
    if (watch.traceFailed) {
        v.error = "writing the trace failed";
        return v;
    }
    v.readable = true;
    return v;
}

std::string FindDataFolder(const std::vector<std::string>& candidates) {
    const std::string track = CourseCatalogue().trackModelFile;
    for (const std::string& dir : candidates) {
        // An empty candidate is skipped because "" + "/" + track would search from the root of the
        // file system.
        if (!dir.empty() && access((dir + "/" + track).c_str(), R_OK) == 0) return dir;
    }
    return std::string();
}

// Quit leaves the switch for the final return, which also covers a value outside the enumeration.
// Without a default case, compilers can warn when a new end is added but not named here.
const char* EndName(RaceEnd end) {
    switch (end) {
    case RaceEnd::Finished: return "finished";
    case RaceEnd::Wrecked: return "wrecked";
    case RaceEnd::RecordsEnded: return "records ended";
    case RaceEnd::Player: return "ended by a key";
    case RaceEnd::Quit: break;
    }
    return "quit";
}

std::string FormatText(const Verdict& v) {
    if (!v.readable) return v.file + ": cannot verify: " + v.error + "\n";
    std::string out = v.file + ": course " + std::to_string(v.course) + ", car " + std::to_string(v.car) +
                      " (" + v.carName + "), " + std::to_string(v.lapLimit) + " laps\n";
    out += "  " + std::string(EndName(v.end)) + " after " + std::to_string(v.raceSteps) + " race steps (" +
           std::to_string(v.steps) + " steps in all), " + std::to_string(v.lapsCompleted) + " laps completed\n";
    for (size_t i = 0; i < v.lapTimes.size(); ++i) {
        out += "  lap " + std::to_string(i + 1) + "  " + LapTimeText(v.lapTimes[i]);
        // Only lap 1 carries the settling and countdown time, so only it shows a driven time
        // beside the timer's.
        if (i == 0) out += "  (driven " + Number(v.lap1Driven) + ")";
        out += "\n";
    }
    if (!v.finished) {
        out += "  lap " + std::to_string(v.currentLap) + "  " + LapTimeText(v.currentLapTime) + "  (not completed";
        // With no completed lap the running one is lap 1, and its driven time has not been printed
        // above.
        if (v.lapTimes.empty()) out += ", driven " + Number(v.lap1Driven);
        out += ")\n";
    }
    if (v.bestLap > 0) {
        out += "  best lap " + LapTimeText(v.lapTimes[size_t(v.bestLap - 1)]) + " (lap " + std::to_string(v.bestLap) +
               ")\n";
    }
    out += "  durability " + std::to_string(v.durability) + (v.wrecked ? ", wrecked\n" : "\n");
    return out;
}

// Walks the bytes once, each branch advancing i past what it has written. File names on Linux can
// hold arbitrary bytes, so the input need not be valid UTF-8.
std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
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
            // only start overlong forms, and 0xF5 upwards would pass U+10FFFF; these and stray
            // continuation bytes keep len 0.
            if (c >= 0xC2 && c <= 0xDF) len = 2, code = c & 0x1F;
            else if (c >= 0xE0 && c <= 0xEF) len = 3, code = c & 0x0F;
            else if (c >= 0xF0 && c <= 0xF4) len = 4, code = c & 0x07;
            // The length check comes before the loop, so a sequence cut off by the end of the
            // string is never read past it.
            bool ok = len > 0 && i + len <= n;
            for (size_t k = 1; ok && k < len; ++k) {
                // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
                if ((s[i + k] & 0xC0) != 0x80) ok = false;
                else code = (code << 6) | (s[i + k] & 0x3F);
            }
            // Refuses what the lead byte alone cannot: overlong forms such as E0 80 80, surrogates
            // such as ED A0 80 (0xD800), and codes above 0x10FFFF.
            if (ok && ((len == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                       (len == 4 && (code < 0x10000 || code > 0x10FFFF)))) {
                ok = false;
            }
            if (ok) {
                out.append(bytes, i, len);
                i += len;
            } else {
                // Only one byte is consumed, so the rest is examined afresh: E2 82 followed by "a"
                // gives two replacements and then the "a".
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
    // The value goes in as it stands, so text has to pass through JsonString first, while numbers,
    // lists, true, false and null are written bare.
    auto field = [&](const char* name, const std::string& value) { out += std::string(",\"") + name + "\":" + value; };
    auto list = [](const auto& values, auto format) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + format(values[i]);
        return text + "]";
    };
    field("course", std::to_string(v.course));
    field("car", std::to_string(v.car));
    field("carName", JsonString(v.carName));
    field("laps", std::to_string(v.lapLimit));
    field("steps", std::to_string(v.steps));
    field("raceSteps", std::to_string(v.raceSteps));
    field("end", JsonString(EndName(v.end)));
    field("finished", v.finished ? "true" : "false");
    field("wrecked", v.wrecked ? "true" : "false");
    field("lapsCompleted", std::to_string(v.lapsCompleted));
    field("lapTimes", list(v.lapTimes, [](float t) { return LapTimeText(t); }));
    field("lapSteps", list(v.lapSteps, [](int s) { return std::to_string(s); }));
    // The verdict's 0 for no best lap becomes null; the same test keeps the next line from
    // indexing lapTimes at -1.
    field("bestLap", v.bestLap > 0 ? std::to_string(v.bestLap) : "null");
    field("bestLapTime", v.bestLap > 0 ? LapTimeText(v.lapTimes[size_t(v.bestLap - 1)]) : "null");
    field("lap1Driven", Number(v.lap1Driven));
    field("currentLap", std::to_string(v.currentLap));
    field("currentLapTime", LapTimeText(v.currentLapTime));
    field("lapCounter", std::to_string(v.lapCounter));
    field("durability", std::to_string(v.durability));
    return out + "}\n";
}

}  // namespace replay
