// backend.cpp - the choice of the backend (platform/sdl or platform/headless),
// made once, the clock calls that forward to it, and the debug output.
#include "platform/backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/seam.h"
#include "platform/headless/headless_local.h"
#include "platform/sdl/sdl_local.h"

namespace plat {
namespace {

std::atomic<core::Backend*> active{nullptr};

bool HeadlessFromEnvironment() {
    const char* v = std::getenv("KORRIN_HEADLESS");
    return v != nullptr && std::strcmp(v, "0") != 0 && v[0] != '\0';
}

}  // namespace

// The only place that asks which backend runs: everything else goes through
// core::Active().
core::Backend& core::Active() {
    core::Backend* b = active.load(std::memory_order_acquire);
    if (b != nullptr) return *b;
    core::Backend* chosen = HeadlessFromEnvironment() ? &TheHeadlessBackend() : &TheSdlBackend();
    active.compare_exchange_strong(b, chosen);
    return *active.load(std::memory_order_acquire);
}

void UseHeadlessBackend() { active.store(&core::TheHeadlessBackend(), std::memory_order_release); }

uint32_t NowMs() { return core::Active().NowMs(); }
void SleepMs(uint32_t ms) { core::Active().SleepMs(ms); }

void YieldThread() { std::this_thread::yield(); }

namespace {
std::atomic<std::FILE*> logFile{nullptr};
}  // namespace

void DebugOut(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (std::FILE* f = logFile.load()) {
        std::fputs(text, f);
        std::fflush(f);
    }
}

bool StartLogFile(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        return false;
    }
    // One log a run, kept open to its end: a later call keeps the first.
    std::FILE* none = nullptr;
    if (!logFile.compare_exchange_strong(none, f)) std::fclose(f);
    return true;
}

}  // namespace plat
