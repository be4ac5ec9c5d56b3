// backend.cpp - backend choice, the millisecond clock (real or virtual) and the
// debug output.
#include "platform/backend.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

std::atomic<int> headlessChoice{-1};  // -1 undecided, 0 real, 1 headless
std::atomic<uint32_t> virtualNow{0};

bool HeadlessFromEnvironment() {
    const char* v = std::getenv("KORRIN_HEADLESS");
    return v != nullptr && std::strcmp(v, "0") != 0 && v[0] != '\0';
}

}  // namespace

void UseHeadlessBackend() { headlessChoice.store(1); }

bool IsHeadless() {
    int c = headlessChoice.load();
    if (c < 0) {
        c = HeadlessFromEnvironment() ? 1 : 0;
        headlessChoice.store(c);
    }
    return c == 1;
}

uint32_t NowMs() {
    if (IsHeadless()) return virtualNow.load();
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Start at a non-zero value like a system tick counter would.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000u;
}

void SleepMs(uint32_t ms) {
    if (IsHeadless()) {
        virtualNow.fetch_add(ms);
        // Nothing else advances: let the other thread run as a real sleep would.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace headless {
void SetVirtualClock(uint32_t ms) { virtualNow.store(ms); }
}  // namespace headless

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
