// display_loss.cpp - the end of the connection to the display server, shared by
// both backends: the SDL backend finds it through Xlib's I/O error handler
// (sdl/sdl_display_loss.cpp), the headless one when a test asks for it. Either
// way the game library's handler ends the program as a close does.
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/core/core_local.h"
#include "platform/window.h"

namespace plat {
namespace {

std::atomic<DisplayLostHandler> lostHandler{nullptr};
std::atomic<bool> lost{false};
std::atomic<bool> handling{false};

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) { lostHandler.store(handler); }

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

}  // namespace core
}  // namespace plat
