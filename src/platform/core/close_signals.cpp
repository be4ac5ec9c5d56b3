// close_signals.cpp - the signals that ask the game to close (SIGTERM, SIGINT,
// SIGHUP when the terminal goes, SIGQUIT) become the window's close message, on
// both backends, so that they end it as the player's close does: a recording
// race saved, the shutdown run, exit status 0.
#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/core/core_local.h"

namespace plat::core {
namespace {

// Lock-free, so the handler may set it.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnCloseSignal(int signal) { pendingSignal.store(signal); }

}  // namespace

void InstallCloseSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
            struct sigaction old = {};
            sigaction(signal, nullptr, &old);
            // Started under nohup or with Ctrl-C ignored: that choice of the caller stands.
            if (old.sa_handler == SIG_IGN && signal != SIGTERM) continue;
            struct sigaction act = {};
            act.sa_handler = OnCloseSignal;
            sigemptyset(&act.sa_mask);
            act.sa_flags = SA_RESTART;
            sigaction(signal, &act, nullptr);
        }
    });
}

bool CloseSignalPending() { return pendingSignal.load() != 0; }
int TakeCloseSignal() { return pendingSignal.exchange(0); }

}  // namespace plat::core
