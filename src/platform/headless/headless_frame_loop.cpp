// headless_frame_loop.cpp - the headless backend's part of the frame loop: the
// lock-step with the game thread, the hooks of tests and tools, and the pump of
// the memory audio output once a pass (see frame_loop.h).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/frame_loop.h"
#include "platform/headless/headless_local.h"
#include "platform/window.h"

namespace plat {
namespace {

struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t waits = 0;
    bool running = false;
    std::vector<std::pair<PassPoint, headless::PassHook>> hooks;
};
Gate& G() {
    static Gate* g = new Gate;  // never destroyed: the game thread may outlive statics
    return *g;
}

void RunHooks(PassPoint point, uint64_t pass) {
    std::vector<headless::PassHook> run;
    {
        std::lock_guard<std::mutex> l(G().lock);
        for (auto& h : G().hooks)
            if (h.first == point) run.push_back(h.second);
    }
    for (auto& h : run) h(pass);
}

}  // namespace

namespace core {

void HeadlessBackend::FrameLoopStarts(uint64_t gameWaitsExpected) {
    headless::AwaitGameFrameWaits(gameWaitsExpected);
}

void HeadlessBackend::FramePassBegins(uint64_t pass) {
    RunHooks(PassPoint::BeforeInput, pass);
    // Sound advances with the passes of the virtual clock (a pump more than once
    // a pass costs nothing: it mixes only time that passed).
    audio::headless::Advance();
}

void HeadlessBackend::FramePassReleased(uint64_t pass, uint64_t gameWaitsExpected) {
    headless::AwaitGameFrameWaits(gameWaitsExpected);
    RunHooks(PassPoint::AfterFrame, pass);
}

void HeadlessBackend::NoteGameThreadRunning(bool running) {
    {
        std::lock_guard<std::mutex> l(G().lock);
        G().running = running;
        if (running) G().waits = 0;
    }
    G().changed.notify_all();
}

namespace {
std::atomic<int> refreshRate{0};
}  // namespace

// One picture a frame unless a tool asks for more, so that runs keep their pictures.
int HeadlessBackend::RefreshRate() {
    const int hz = refreshRate.load();
    return hz > 0 ? hz : 20;
}

void HeadlessBackend::NoteGameFrameWait() {
    {
        std::lock_guard<std::mutex> l(G().lock);
        ++G().waits;
    }
    G().changed.notify_all();
}

}  // namespace core

namespace headless {

void AddFramePassHook(PassPoint point, PassHook hook) {
    std::lock_guard<std::mutex> l(G().lock);
    G().hooks.emplace_back(point, std::move(hook));
}

void SetDisplayRefreshRate(int hz) { core::refreshRate.store(hz > 0 ? hz : 0); }

void ClearFramePassHooks() {
    std::lock_guard<std::mutex> l(G().lock);
    G().hooks.clear();
}

void AwaitGameFrameWaits(uint64_t entries) {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(60);
    std::unique_lock<std::mutex> l(G().lock);
    for (;;) {
        if (!G().running || G().waits >= entries) return;
        if (steady_clock::now() >= giveUp) {
            l.unlock();
            DebugOut("headless: the game thread has not finished its frame in 60 s\n");
            return;
        }
        // A RequestClose from the game thread waits for the main thread: let it in.
        l.unlock();
        if (SentMessageWaiting()) return;
        l.lock();
        G().changed.wait_for(l, milliseconds(2));
    }
}

}  // namespace headless
}  // namespace plat
