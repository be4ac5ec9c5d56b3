// display_loss.cpp - the end of the connection to the display server. Xlib calls
// its I/O error handler when the X server goes away, and its default one exits
// the process on the spot, from under whatever the program was doing (a joinable
// game thread then aborts the exit). Ours hands over to the game library's
// handler, which ends the program as a close does. Xlib is reached through the
// copy SDL has already loaded, so the game gains no library of its own.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/window.h"

namespace plat {
namespace {

std::atomic<DisplayLostHandler> lostHandler{nullptr};
std::atomic<bool> lost{false};
std::atomic<bool> headlessLost{false};
std::atomic<bool> handling{false};

// Xlib's I/O error handler: int (*)(Display*). It must not return (Xlib would
// exit), so it never does.
int OnXIoError(void*) { core::DisplayConnectionLost(); }

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) { lostHandler.store(handler); }

namespace headless {
void LoseDisplayConnection() { headlessLost.store(true); }
}  // namespace headless

namespace core {

bool DisplayIsLost() { return lost.load(); }

void DisplayConnectionLost() {
    lost.store(true);
    const DisplayLostHandler handler = lostHandler.load();
    // Once only, and on the main thread, which owns the shutdown; anywhere else
    // (or a second loss found by the shutdown itself) there is nothing left to
    // do but to end.
    if (handler == nullptr || handling.exchange(true) || !IsMainThread()) {
        std::fputs("ディスプレイとの接続が失われたため終了します\n", stderr);
        std::fflush(nullptr);
        _exit(1);
    }
    handler();
    _exit(1);  // a handler must not return
}

void CheckHeadlessDisplay() {
    if (headlessLost.exchange(false)) DisplayConnectionLost();
}

void InstallDisplayLossHook() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnXIoError);
    dlclose(x11);  // SDL keeps its own reference
}

}  // namespace core
}  // namespace plat
