// sdl_backend.cpp - the SDL backend's answers that are not the window's own: the
// real clock, the waits between pictures and the chooser's wait.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/core_local.h"
#include "platform/sdl/sdl_backend.h"

namespace plat::core {

SdlBackend& TheSdlBackend() {
    static SdlBackend* backend = new SdlBackend;  // never destroyed: threads may outlive statics
    return *backend;
}

uint32_t SdlBackend::NowMs() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Start at a non-zero value like a system tick counter would.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000u;
}

void SdlBackend::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SdlBackend::SleepOrPresented(uint32_t ms) { return WaitPresented(ms); }

bool SdlBackend::AwaitInBetween(uint32_t dueMs, const std::function<bool()>& stop) {
    if (stop()) return false;
    const int32_t left = static_cast<int32_t>(dueMs - NowMs());
    // A picture more than a refresh late is dropped: the next is due soon.
    if (left < -1000 / std::max(RefreshRate(), 1)) return false;
    if (left > 0) SleepMs(static_cast<uint32_t>(left));
    return !stop();
}

// The player chooses with the mouse and the keys: the window's own wait.
void SdlBackend::WaitForChooserInput() { WaitWindowMessage(); }

}  // namespace plat::core
