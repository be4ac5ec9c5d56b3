// autopilot_main.cpp - the autopilot tool. Drives cars round the courses
// headless and prints their lap times; with --record, writes the drive of one
// course and car as a replay file (the build makes "zdemo.txt" so).
//   autopilot --data DIR [--course N] [--car N|all] [--laps N] [--record FILE]
//             [--trace contacts|steps]   (developer trace on standard error)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "app/start_up.h"
#include "scene/scene3d.h"
#include "autopilot.h"

namespace {

const char kUsage[] =
    "usage: autopilot --data DIR [--course N] [--car N|all] [--laps N] [--record FILE] [--trace contacts|steps]\n"
    "  drives cars round the courses headless and prints their lap times (course 0: every\n"
    "  course; car 0: cars 1, 5 and 9; all: every car); --record writes the drive of one course and car\n"
    "  as a replay file; --trace writes a developer trace to standard error\n"
    "exit status: 0 every car finished, 1 some did not (or no data), 2 a bad command line\n";

int BadUsage(const char* problem, const char* arg) {
    std::fprintf(stderr, "autopilot: %s \"%s\"\n%s", problem, arg, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = ".", record;
    int course = 0, car = 0, laps = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* option = argv[i];
        if (std::strcmp(option, "--data") && std::strcmp(option, "--course") && std::strcmp(option, "--car") &&
            std::strcmp(option, "--laps") && std::strcmp(option, "--record") && std::strcmp(option, "--trace"))
            return BadUsage("unknown option", option);
        if (i + 1 >= argc) return BadUsage("a value is missing after", option);
        const char* value = argv[++i];
        if (!std::strcmp(option, "--data")) data = value;
        else if (!std::strcmp(option, "--course")) course = std::atoi(value);
        else if (!std::strcmp(option, "--car")) car = std::strcmp(value, "all") ? std::atoi(value) : -1;
        else if (!std::strcmp(option, "--laps")) laps = std::atoi(value);
        else if (!std::strcmp(option, "--record")) record = value;
        else autopilot::SetTrace(stderr, !std::strcmp(value, "steps"));
    }
    char dataAbs[4096];
    if (!realpath(data.c_str(), dataAbs)) {
        std::fprintf(stderr, "autopilot: no data folder %s\n", data.c_str());
        return 1;
    }
    if (!record.empty() && record[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) record = std::string(cwd) + "/" + record;
    }
    char tmpl[] = "/tmp/korrin_autopilot_XXXXXX";
    if (!mkdtemp(tmpl) || !autopilot::PrepareFolder(tmpl, dataAbs) || chdir(tmpl) != 0) {
        std::fprintf(stderr, "autopilot: cannot prepare a working folder\n");
        return 1;
    }
    // The scene alone, as korrin-replay has it: no window, display or sound (the
    // cars' sound calls find no sound table and do nothing), nothing rendered.
    StartWindowlessEngine(WithScene::Yes);
    if (!scene3D->CreateFrames()) {
        std::fprintf(stderr, "autopilot: the 3D scene could not be created\n");
        return 1;
    }
    int failures = 0;
    for (int c = 1; c <= 5; ++c) {
        if (course && c != course) continue;
        for (int k = 1; k <= 11; ++k) {
            if (car > 0 ? k != car : (car == 0 && k != 1 && k != 5 && k != 9)) continue;
            autopilot::DriveResult r = autopilot::Drive(c, k, laps);
            std::printf("course %d car %2d: %s durability %3d contacts %d caution %.2f laps", c, k,
                        r.finished ? "finished" : (r.wrecked ? "WRECKED " : "stopped "), r.durability,
                        r.wallContacts, r.caution);
            for (float t : r.lapTimes) std::printf(" %.2f", t);
            // How much the corners asked of the car: braking, and time near top speed.
            const double steps = r.raceSteps > 0 ? r.raceSteps : 1;
            std::printf(" brake %d/%d (%.1f %%) top %.1f %%\n", r.brakeSteps, r.raceSteps,
                        100.0 * r.brakeSteps / steps, 100.0 * r.fastSteps / steps);
            std::fflush(stdout);
            if (!r.finished) ++failures;
            if (!record.empty() && !autopilot::WriteReplay(record, r.replay)) {
                std::fprintf(stderr, "autopilot: cannot write %s\n", record.c_str());
                ++failures;
            }
        }
    }
    scene3D->Destroy();
    std::string rm = std::string("rm -rf '") + tmpl + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "autopilot: %s left behind\n", tmpl);
    return failures ? 1 : 0;
}
