// flow_options.cpp - playtest's --flow-trace FILE: one line for every screen
// result and race start of the game flow, "FRAME EVENT VALUE", FRAME being the
// game frame in which it happened (frame 1 runs before pass 1, frame p + 1 during
// pass p). Relative file names are taken from the folder playtest was started in.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/frame_loop.h"
#include "game/flow_trace.h"
#include "playtest_options.h"

namespace {

std::string traceFile;
std::FILE* traceOut = nullptr;
bool traceFailed = false;
std::mutex traceLock;
std::atomic<uint64_t> currentPass{0};

int StartTrace() {
    if (traceFile.empty()) return 0;
    traceOut = std::fopen(traceFile.c_str(), "w");
    if (traceOut == nullptr) {
        std::fprintf(stderr, "playtest: --flow-trace: cannot write %s\n", traceFile.c_str());
        return 1;
    }
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput, [](uint64_t pass) { currentPass = pass; });
    SetFlowObserver([](const std::string& event, const std::string& value) {
        std::lock_guard<std::mutex> lock(traceLock);
        if (traceOut == nullptr) return;
        const unsigned long long frame = currentPass.load() + 1;
        if (std::fprintf(traceOut, "%llu %s %s\n", frame, event.c_str(), value.c_str()) < 0) traceFailed = true;
        std::fflush(traceOut);
    });
    return 0;
}

int FinishTrace() {
    if (traceFile.empty()) return 0;
    SetFlowObserver(nullptr);
    std::lock_guard<std::mutex> lock(traceLock);
    if (traceOut == nullptr) return 0;
    const bool closed = std::fclose(traceOut) == 0;
    traceOut = nullptr;
    if (!closed || traceFailed) {
        std::fprintf(stderr, "playtest: --flow-trace: writing %s failed\n", traceFile.c_str());
        return 1;
    }
    return 0;
}

PlaytestOptionRegistrar flowTraceOption({"--flow-trace", true,
    "FILE  write a line per screen result and race start: FRAME EVENT VALUE",
    [](const std::string& v, std::string& error) {
        if (v.empty()) {
            error = "expected a file name";
            return false;
        }
        if (traceFile.empty()) {
            AddPlaytestStartHook(StartTrace);
            AddPlaytestFinishHook(FinishTrace);
        }
        traceFile = FromStartFolder(v);
        return true;
    }});

}  // namespace
