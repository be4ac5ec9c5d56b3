// sdl_window.cpp - the real main window on SDL2: the window and its renderer, SDL
// events translated into the window messages of messages.h, the picture shown
// scaled with its aspect kept (letterboxed), full screen as a desktop full-screen
// window (the desktop mode is never changed), cursor and message boxes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/core_local.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace plat::core {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int textureW = 0, textureH = 0;
uint32_t textureFormat = 0;
int clientW = 640, clientH = 480;
Uint32 wakeEvent = static_cast<Uint32>(-1);
std::mutex wakeLock;  // wakeEvent is registered on the main thread, read by others

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The game draws its own pointer-free screens; a screen saver must not start
    // while it runs (SDL disables it by default with video).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // With no display at all SDL falls back to a driver that shows nothing; a game
    // nobody can see must not run on for ever. Only an explicit SDL_VIDEODRIVER
    // choice of such a driver is kept.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 ||
                                      std::strcmp(driver, "dummy") == 0);
    if (invisible && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_SetError("no display to show the game on (is DISPLAY or WAYLAND_DISPLAY set?)");
        return false;
    }
    return true;
}

uint32_t SdlFormatOf(PixelFormat f) {
    switch (f) {
    case PixelFormat::Rgb565: return SDL_PIXELFORMAT_RGB565;
    case PixelFormat::Rgb555: return SDL_PIXELFORMAT_RGB555;
    default: return SDL_PIXELFORMAT_RGB888;  // 32-bit XRGB
    }
}

void RenderTexture() {
    if (!renderer) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

intptr_t KeyLParam(const SDL_KeyboardEvent& k, bool up) {
    intptr_t l = 1 | (static_cast<intptr_t>(k.keysym.scancode & 0xFF) << 16);
    if (k.repeat || up) l |= intptr_t(1) << 30;
    if (up) l |= intptr_t(1) << 31;
    if (k.keysym.mod & KMOD_ALT) l |= intptr_t(1) << 29;
    return l;
}

void TranslateKey(const SDL_KeyboardEvent& k) {
    bool up = k.type == SDL_KEYUP;
    int vkey = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode);
    if (vkey == 0) return;
    SetKeyDownFromSystem(vkey, !up);
    // With Alt held (or for Alt and F10 themselves) the system sends the "sys" variants.
    bool sys = (k.keysym.mod & KMOD_ALT) || vkey == vk::Menu || vkey == 0x79;
    uint32_t m = up ? (sys ? msg::SysKeyUp : msg::KeyUp) : (sys ? msg::SysKeyDown : msg::KeyDown);
    PostFromEvents(m, static_cast<uintptr_t>(vkey), KeyLParam(k, up));
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostFromEvents(msg::Close, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PostFromEvents(msg::Activate, msg::WaActive, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys held when the focus goes are up as far as the game is concerned.
        ReleaseAllKeysFromSystem();
        PostFromEvents(msg::Activate, msg::WaInactive, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED: PostFromEvents(msg::Size, msg::SizeMinimized, 0); break;
    case SDL_WINDOWEVENT_RESTORED: PostFromEvents(msg::Size, msg::SizeRestored, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED: PostFromEvents(msg::Size, 2, 0); break;
    case SDL_WINDOWEVENT_MOVED: PostFromEvents(msg::Move, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED:
        RenderTexture();  // the last picture, again
        PostFromEvents(msg::Paint, 0, 0);
        break;
    default: break;
    }
}

}  // namespace

bool SdlCreateWindow(const char* title, int width, int height) {
    if (!EnsureVideo()) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);  // no joystick is fine
    {
        std::lock_guard<std::mutex> g(wakeLock);
        if (wakeEvent == static_cast<Uint32>(-1)) wakeEvent = SDL_RegisterEvents(1);
    }
    clientW = width;
    clientH = height;
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    // Scale the 640 x 480 picture to the window with its aspect kept.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(renderer, width, height);
    RenderTexture();
    return true;
}

void SdlDestroyWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    textureW = textureH = 0;
}

void SdlSetTitle(const char* text) {
    if (window) SDL_SetWindowTitle(window, text);
}

void SdlPumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == wakeEvent) continue;
        switch (e.type) {
        case SDL_QUIT: PostFromEvents(msg::Close, 0, 0); break;  // also SIGINT / SIGTERM
        case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(e.key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // As the system does: the second press of a double click comes as its own message.
            const intptr_t l = (static_cast<intptr_t>(e.button.y & 0xFFFF) << 16) | (e.button.x & 0xFFFF);
            const uint32_t m = e.type == SDL_MOUSEBUTTONUP ? msg::LButtonUp
                               : e.button.clicks >= 2  ? msg::LButtonDblClk
                                                       : msg::LButtonDown;
            PostFromEvents(m, 0, l);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const int delta = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * 120;
            PostFromEvents(msg::MouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0);
            break;
        }
        case SDL_MOUSEMOTION: {
            // The renderer's logical size turns window positions into picture ones.
            intptr_t l = (static_cast<intptr_t>(e.motion.y & 0xFFFF) << 16) | (e.motion.x & 0xFFFF);
            PostFromEvents(msg::MouseMove, 0, l);
            break;
        }
        default: break;
        }
    }
}

void SdlWaitEvent(int timeoutMs) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
        return;
    }
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void SdlWake() {
    Uint32 type;
    {
        std::lock_guard<std::mutex> g(wakeLock);
        type = wakeEvent;
    }
    if (type == static_cast<Uint32>(-1) || !SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

void SdlShowPicture(const Surface& picture) {
    if (!renderer) return;
    uint32_t fmt = SdlFormatOf(picture.Format());
    if (!texture || textureW != picture.Width() || textureH != picture.Height() ||
        textureFormat != fmt) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, fmt, SDL_TEXTUREACCESS_STREAMING, picture.Width(),
                                    picture.Height());
        textureW = picture.Width();
        textureH = picture.Height();
        textureFormat = fmt;
        if (!texture) return;
    }
    SDL_UpdateTexture(texture, nullptr, picture.Pixels(), picture.Pitch());
    RenderTexture();
}

void SdlSetFullScreen(bool on) {
    if (!window) return;
    if (on) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, clientW, clientH);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    RenderTexture();
}

bool SdlIsFullScreen() {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlGetMouse(int& x, int& y) {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    if (!renderer) {
        x = wx;
        y = wy;
        return;
    }
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(renderer, wx, wy, &lx, &ly);
    x = static_cast<int>(lx);
    y = static_cast<int>(ly);
}

void SdlSetMouse(int x, int y) {
    if (!window) return;
    int wx = x, wy = y;
    if (renderer) SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    SDL_WarpMouseInWindow(window, wx, wy);
}

void SdlConfineMouse(bool on) {
    if (window) SDL_SetWindowGrab(window, on ? SDL_TRUE : SDL_FALSE);
}

int SdlDesktopBitsPerPixel() {
    if (!EnsureVideo()) return 32;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    if (bytes == 4) return 32;  // SDL counts XRGB8888 as 24 bits in 4 bytes
    return SDL_BITSPERPIXEL(mode.format);
}

bool SdlMessageBox(const char* title, const char* text, bool yesNo) {
    // No parent window: the box must work from the game thread too, and must not
    // be hidden behind a full-screen window.
    if (!yesNo) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr) != 0)
            std::fprintf(stderr, "%s: %s\n", title, text);
        return true;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "いいえ"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "はい"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = title;
    data.message = text;
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s (no answer possible: no)\n", title, text);
        return false;
    }
    return pressed == 1;
}

}  // namespace plat::core
