// korrin-replay - reads races from their replay files by driving them.
//   korrin-replay verify [--laps N] [--json] [--trace FILE] [--data DIR] [--log FILE] FILE...
//   korrin-replay records [--json] [--data DIR] [--log FILE] [DIR]
//   korrin-replay --version | --help
// verify plays each file back headless exactly as the replay race plays it, and
// prints its course, car, steps, laps, lap times, best lap, end and durability
// (with --json, one JSON object per file and line); a time-attack record file is
// driven from the replay after its header, and whether it proves is said too.
// Exit status: 0 every file read and finished (and every record proven), 1 some
// did not finish (or did not prove), 2 some could not be read (or the command
// line is wrong). records lists the records folder (default
// $XDG_DATA_HOME/korrin/records): course, car, kind, time and whether each
// proves; exit status 0 all proven, 1 some not, 2 the folder cannot be read.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "replay_verify.h"

#ifndef KORRIN_VERSION
#define KORRIN_VERSION "development"
#endif

namespace {

constexpr int kExitNotFinished = 1;
constexpr int kExitUnreadable = 2;

// The tool's own messages; the library's debug output goes to fd 2, which is
// /dev/null (or --log FILE) while the races run.
std::FILE* messages = stderr;

int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(messages, "korrin-replay: %s\n", problem.c_str());
    std::fprintf(problem.empty() ? stdout : messages,
                 "usage: korrin-replay verify [options] FILE...\n"
                 "       korrin-replay records [--json] [--data DIR] [--log FILE] [FOLDER]\n"
                 "       korrin-replay --version | --help\n"
                 "  verify drives each replay (or time-attack record) file as the replay race plays it\n"
                 "  and prints its race; records lists the time-attack records of FOLDER (default\n"
                 "  $XDG_DATA_HOME/korrin/records) and whether each is proven by its replay\n"
                 "options:\n"
                 "  --laps N      laps of the race (default 3, as the attract demo and 1p_Rec; RePlay uses 99)\n"
                 "  --json        one JSON object per file and line\n"
                 "  --trace FILE  one line per car step, as playtest --replay FILE --trace writes (one replay only)\n"
                 "  --data DIR    the game's data folder (default: found beside the program)\n"
                 "  --log FILE    the game's debug output (default: discarded)\n"
                 "exit status: 0 all read and finished (records: all proven), 1 some did not finish\n"
                 "  (records: some not proven), 2 some could not be read\n");
    return problem.empty() ? 0 : kExitUnreadable;
}

// A count of laps as playtest takes it: one to nine digits, at least 1.
bool ParseLaps(const std::string& text, int& laps) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    laps = std::atoi(text.c_str());
    return laps >= 1;
}

std::string Absolute(const std::string& start, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return start + "/" + path;
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command (verify)");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") return Usage("");
    if (command == "--version") {
        std::printf("korrin-replay %s\n", KORRIN_VERSION);
        return 0;
    }
    if (command != "verify" && command != "records") return Usage("unknown command \"" + command + "\"");
    const bool listRecords = command == "records";

    int laps = 3;
    bool json = false;
    std::string traceFile, dataDir, logFile;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return Usage("");
        if (arg == "--json") {
            json = true;
            continue;
        }
        if ((arg != "--laps" && arg != "--trace" && arg != "--data" && arg != "--log") ||
            (listRecords && (arg == "--laps" || arg == "--trace")))
            return Usage("unknown option \"" + arg + "\"");
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--laps" && !ParseLaps(value, laps)) return Usage("--laps: expected a number of laps from 1");
        if (arg == "--trace") traceFile = value;
        if (arg == "--data") dataDir = value;
        if (arg == "--log") logFile = value;
    }
    if (listRecords && files.size() > 1) return Usage("records takes one folder");
    if (!listRecords && files.empty()) return Usage("no replay file given");
    if (!traceFile.empty() && files.size() != 1) return Usage("--trace takes one replay file");

    char cwd[PATH_MAX];
    const std::string start = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    if (dataDir.empty()) {
        const std::string program = ProgramFolder();
        // Installed (games/ beside share/games/korrin/), in a build (tools/ beside bin/), or here.
        dataDir = replay::FindDataFolder({program + "/../share/games/korrin", program + "/../bin", program, start});
        if (dataDir.empty()) return Usage("no game data found beside the program: give --data DIR");
    } else {
        dataDir = Absolute(start, dataDir);
    }

    // The library reports into fd 2; the tool keeps the real standard error.
    const int keptErr = dup(2);
    if (keptErr >= 0) {
        if (std::FILE* f = fdopen(keptErr, "w")) messages = f;
    }
    const std::string logTarget = logFile.empty() ? "/dev/null" : Absolute(start, logFile);
    const int logFd = open(logTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) return Usage("--log: cannot write \"" + logFile + "\"");
    dup2(logFd, 2);
    close(logFd);

    std::FILE* trace = nullptr;
    if (!traceFile.empty()) {
        trace = std::fopen(Absolute(start, traceFile).c_str(), "w");
        if (trace == nullptr) {
            std::fprintf(messages, "korrin-replay: --trace: cannot write %s: %s\n", traceFile.c_str(),
                         std::strerror(errno));
            return kExitUnreadable;
        }
    }

    replay::Verifier verifier;
    std::string error;
    if (!verifier.Start(dataDir, error)) {
        std::fprintf(messages, "korrin-replay: %s\n", error.c_str());
        return kExitUnreadable;
    }
    if (listRecords) {
        const bool given = !files.empty();
        const std::string folder = given ? Absolute(start, files[0]) : RecordsFolder();
        std::vector<replay::RecordEntry> entries;
        if (!replay::ListRecords(folder, verifier.Driver(), entries, error)) {
            // No records yet is no error; a folder asked for that is not there is.
            if (!given && (errno == ENOENT || errno == ENOTDIR)) return 0;
            std::fprintf(messages, "korrin-replay: %s: %s\n", folder.c_str(), error.c_str());
            return kExitUnreadable;
        }
        bool allProven = true;
        for (const replay::RecordEntry& e : entries) {
            allProven = allProven && e.check.proven;
            std::fputs((json ? replay::FormatRecordJson(e) : replay::FormatRecordText(e)).c_str(), stdout);
        }
        std::fflush(stdout);
        return allProven ? 0 : kExitNotFinished;
    }
    bool unreadable = false, unfinished = false;
    for (const std::string& file : files) {
        replay::Verdict v = verifier.Verify(Absolute(start, file), laps, trace);
        v.file = file;
        if (!v.readable) {
            unreadable = true;
            std::fprintf(messages, "korrin-replay: %s: cannot verify: %s\n", file.c_str(), v.error.c_str());
            std::fflush(messages);
            if (json) std::fputs(replay::FormatJson(v).c_str(), stdout);
        } else {
            if (!v.finished || (v.isRecord && !v.proven)) unfinished = true;
            std::fputs((json ? replay::FormatJson(v) : replay::FormatText(v)).c_str(), stdout);
        }
        std::fflush(stdout);
    }
    if (trace != nullptr && std::fclose(trace) != 0) {
        std::fprintf(messages, "korrin-replay: --trace: writing %s failed\n", traceFile.c_str());
        unreadable = true;
    }
    return unreadable ? kExitUnreadable : (unfinished ? kExitNotFinished : 0);
}
