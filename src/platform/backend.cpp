// backend.cpp - the choice of the backend (platform/sdl or platform/headless),
// made once, and the clock calls that forward to it.
#include "platform/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/seam.h"
#include "platform/headless/headless_local.h"
#include "platform/sdl/sdl_backend.h"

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

}  // namespace plat
