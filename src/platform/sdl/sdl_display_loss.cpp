// sdl_display_loss.cpp - Xlib calls its I/O error handler when the X server goes
// away, and its default one exits the process on the spot, from under whatever
// the program was doing (a joinable game thread then aborts the exit). Ours hands
// over to the shared loss handling (core/display_loss.cpp). Xlib is reached
// through the copy SDL has already loaded, so the game gains no library of its own.
#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/core/core_local.h"
#include "platform/sdl/sdl_backend.h"

namespace plat::core {
namespace {

// Xlib's I/O error handler: int (*)(Display*). It must not return (Xlib would
// exit), so it never does.
int OnXIoError(void*) { DisplayConnectionLost(); }

}  // namespace

void SdlBackend::InstallDisplayLossHook() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnXIoError);
    dlclose(x11);  // SDL keeps its own reference
}

}  // namespace plat::core
