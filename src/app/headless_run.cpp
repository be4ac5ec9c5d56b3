// headless_run.cpp - frame-pass hooks and the lock-step of the headless frame loop.
#include "app/headless_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/window.h"

namespace {

// Lets the frame loop wait for the game thread through one process-wide Gate. The game thread's
// notes change the wait counter or the running flag under the lock, then wake the waiter, which
// rechecks both. The same lock guards the hook list.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t waits = 0;
    bool running = false;
    std::vector<std::pair<PassPoint, PassHook>> hooks;
};
Gate& G() {
    static Gate* g = new Gate;  // never destroyed: the game thread may outlive statics
    return *g;
}

}  // namespace

void AddFramePassHook(PassPoint point, PassHook hook) {
    std::lock_guard<std::mutex> l(G().lock);
    G().hooks.emplace_back(point, std::move(hook));
}

void ClearFramePassHooks() {
    std::lock_guard<std::mutex> l(G().lock);
    G().hooks.clear();
}

void RunFramePassHooks(PassPoint point, uint64_t pass) {
    // Matching hooks are copied under the lock and run after its release, so a hook may add or
    // clear hooks without deadlock; the change shows from the next call.
    std::vector<PassHook> run;
    {
        std::lock_guard<std::mutex> l(G().lock);
        for (auto& h : G().hooks)
            if (h.first == point) run.push_back(h.second);
    }
    for (auto& h : run) h(pass);
}

void NoteGameThreadRunning(bool running) {
    {
        std::lock_guard<std::mutex> l(G().lock);
        G().running = running;
        // Counting restarts with each run, so entries is measured against this run alone.
        if (running) G().waits = 0;
    }
    G().changed.notify_all();
}

void NoteGameFrameWait() {
    if (!plat::IsHeadless()) return;
    {
        std::lock_guard<std::mutex> l(G().lock);
        ++G().waits;
    }
    G().changed.notify_all();
}

void AwaitGameFrameWaits(uint64_t entries) {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(60);
    std::unique_lock<std::mutex> l(G().lock);
    for (;;) {
        if (!G().running || G().waits >= entries) return;
        if (steady_clock::now() >= giveUp) {
            l.unlock();
            DebugLog("headless: the game thread has not finished its frame in 60 s\n");
            return;
        }
        // A RequestClose from the game thread waits for the main thread: let it in.
        l.unlock();
        if (plat::SentMessageWaiting()) return;
        l.lock();
        // A sent message does not signal changed, so the sleep is capped at 2 ms to poll for it.
        G().changed.wait_for(l, milliseconds(2));
    }
}
