// sdl_window.cpp - the real main window on SDL2: the window and the way the
// picture reaches it, SDL events translated into the window messages of
// messages.h, full screen as a desktop full-screen window (the desktop mode is
// never changed), cursor and message boxes.
//
// The picture goes to the screen one of two ways, chosen once when the window is
// made: SDL's accelerated renderer when a real GPU is behind it (the GPU scales),
// or, when that renderer would be software GL (llvmpipe and the like: several
// times dearer than the whole game) or cannot be made at all (an 8-bit desktop),
// the window surface, with the picture scaled once by our own PictureScaler.
// Either way the picture is laid out for the window's real size as the X server
// knows it, not the size SDL assumes after a full-screen request that did not
// take (no window manager).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/language.h"
#include "platform/sdl/present_path.h"
#include "platform/sdl/sdl_local.h"
#include "platform/messages.h"
#include "platform/presentation.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace plat::core {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;  // null on the window-surface path
bool rendererIsGl = false;
SDL_Texture* texture = nullptr;
SDL_Texture* sharpTarget = nullptr;  // renderer path, sharp: the picture enlarged k times
int sharpTargetW = 0, sharpTargetH = 0;
int textureW = 0, textureH = 0;
uint32_t textureFormat = 0;
int clientW = 640, clientH = 480;
Uint32 wakeEvent = static_cast<Uint32>(-1);
std::mutex wakeLock;  // wakeEvent is registered on the main thread, read by others

// Window-surface path: the last picture (kept for redraws on expose): a 32-bit
// 0RGB picture as it was handed over, nobody writes it any more; a 16-bit one
// converted to 32 bits. lastPixels is null while there is none.
std::shared_ptr<const Surface> lastShown;
std::vector<uint32_t> lastConverted;
const uint32_t* lastPixels = nullptr;
int lastW = 0, lastH = 0, lastPitch = 0;  // pitch in pixels
PictureScaler scaler;
std::vector<uint32_t> scaled;

// The window's drawable size as the display server has it, refreshed on window
// events; and where the picture went in it (for mouse positions).
int realW = 640, realH = 480;
bool realSizeStale = true;
// The same size for other threads (the game thread's display follows it).
std::atomic<int> outputW{640}, outputH{480};
std::atomic<int> refreshRate{60};
bool resizable = false;
Rect shownRect{0, 0, 640, 480};
int pictureW = 640, pictureH = 480;

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The game draws its own pointer-free screens; a screen saver must not start
    // while it runs (SDL disables it by default with video).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
#ifdef KORRIN_APP_ID
    // The window's class (X11 WM_CLASS, Wayland app id) is the desktop entry's name,
    // so that docks and task bars match the window to its launcher and icon. A
    // value the user set wins.
    setenv("SDL_VIDEO_X11_WMCLASS", KORRIN_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", KORRIN_APP_ID, 0);
#endif
    // The closing signals are the platform's own (close_signals.cpp), on every backend.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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

void RefreshRealSize() {
    if (!window) return;
    int w = 0, h = 0;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) {
            w = a.width;
            h = a.height;
        }
    }
#endif
    if (w <= 0 || h <= 0) {
        if (renderer) SDL_GetRendererOutputSize(renderer, &w, &h);
        else SDL_GetWindowSizeInPixels(window, &w, &h);
    }
    if (w > 0 && h > 0) {
        realW = w;
        realH = h;
        outputW.store(w);
        outputH.store(h);
    }
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        refreshRate.store(mode.refresh_rate);
    realSizeStale = false;
}

void NoteLayout(const Rect& r, int picW, int picH) {
    shownRect = r;
    pictureW = picW;
    pictureH = picH;
}

// Renderer path: the texture into the real drawable, scaled by the GPU.
void RenderTexture() {
    if (!renderer) return;
    if (realSizeStale) RefreshRealSize();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) {
        int outW = realW, outH = realH;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        const ScaleMode mode = CurrentScaleMode();
        const PictureLayout l = FitPicture(textureW, textureH, std::min(realW, outW), std::min(realH, outH), mode);
        NoteLayout(l.dst, textureW, textureH);
        SDL_Rect d{l.dst.left, l.dst.top, l.dst.right - l.dst.left, l.dst.bottom - l.dst.top};
        // GL counts from the bottom: when SDL takes the drawable for larger than it
        // is, the visible part is the bottom of what SDL draws.
        if (rendererIsGl && outH > realH) d.y += outH - realH;
        SDL_Texture* from = texture;
        if (mode == ScaleMode::Sharp && l.prescale > 1) {
            const int tw = textureW * l.prescale, th = textureH * l.prescale;
            if (!sharpTarget || sharpTargetW != tw || sharpTargetH != th) {
                if (sharpTarget) SDL_DestroyTexture(sharpTarget);
                sharpTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, tw, th);
                sharpTargetW = tw;
                sharpTargetH = th;
            }
            if (sharpTarget && SDL_SetRenderTarget(renderer, sharpTarget) == 0) {
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_SetRenderTarget(renderer, nullptr);
                SDL_SetTextureScaleMode(sharpTarget, SDL_ScaleModeLinear);
                from = sharpTarget;
            }
        }
        if (from == texture)
            SDL_SetTextureScaleMode(texture, mode == ScaleMode::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer, from, nullptr, &d);
    }
    SDL_RenderPresent(renderer);
}

// Window-surface path: the last picture scaled by our own code into the window
// surface (directly when it is 32-bit, else through a buffer SDL converts).
void DrawToWindowSurface() {
    if (renderer || !window) return;
    if (realSizeStale) RefreshRealSize();
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    if (!ws) return;
    const int outW = std::min(realW, ws->w), outH = std::min(realH, ws->h);
    if (outW <= 0 || outH <= 0) return;
    // A picture at its own size in memory shared with the server goes as it is.
    if (lastShown && outW == lastW && outH == lastH && PutSharedPicture(lastShown, 0, 0)) {
        NoteLayout(Rect{0, 0, lastW, lastH}, lastW, lastH);
        return;
    }
    const ScaleMode mode = CurrentScaleMode();
    if (!lastPixels) {
        SDL_FillRect(ws, nullptr, 0);
    } else if (ws->format->format == SDL_PIXELFORMAT_RGB888 || ws->format->format == SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
        scaler.Scale(lastPixels, lastPitch, lastW, lastH, static_cast<uint32_t*>(ws->pixels), ws->pitch / 4,
                     outW, outH, mode);
        if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    } else {
        scaled.resize(static_cast<size_t>(outW) * outH);
        scaler.Scale(lastPixels, lastPitch, lastW, lastH, scaled.data(), outW, outW, outH, mode);
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(scaled.data(), outW, outH, 32, outW * 4,
                                                               SDL_PIXELFORMAT_RGB888);
        if (from) {
            SDL_BlitSurface(from, nullptr, ws, nullptr);
            SDL_FreeSurface(from);
        }
    }
    if (lastPixels) NoteLayout(scaler.Layout().dst, lastW, lastH);
    const SDL_Rect all{0, 0, outW, outH};
    SDL_UpdateWindowSurfaceRects(window, &all, 1);
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_X11)
// Last way to the screen, for windows whose pixel format SDL has no name for (the
// 8-bit true-colour visual of an 8-bit X server): the scaled picture converted to
// the visual's own masks and put with Xlib.
struct XImagePath {
    ::Display* display = nullptr;
    ::Window target = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    int w = 0, h = 0;
    unsigned long masks[3] = {0, 0, 0};
    int shifts[3] = {0, 0, 0}, bits[3] = {0, 0, 0};
};
XImagePath ximage;
bool ximageActive = false;

void ChannelOf(unsigned long mask, int& shift, int& bits) {
    shift = bits = 0;
    if (mask == 0) return;
    while ((mask & 1) == 0) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
}

void DropXImage() {
    if (ximage.image) XDestroyImage(ximage.image);  // frees the pixel buffer too
    ximage.image = nullptr;
    ximage.w = ximage.h = 0;
}

bool StartXImagePath() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) || !a.visual) return false;
    if (a.visual->c_class != TrueColor) return false;  // a colour map to manage: not done here
    ximage.display = info.info.x11.display;
    ximage.target = info.info.x11.window;
    ximage.masks[0] = a.visual->red_mask;
    ximage.masks[1] = a.visual->green_mask;
    ximage.masks[2] = a.visual->blue_mask;
    for (int c = 0; c < 3; ++c) ChannelOf(ximage.masks[c], ximage.shifts[c], ximage.bits[c]);
    ximage.gc = XCreateGC(ximage.display, ximage.target, 0, nullptr);
    ximageActive = ximage.gc != nullptr;
    return ximageActive;
}

void StopXImagePath() {
    if (!ximageActive) return;
    DropXImage();
    XFreeGC(ximage.display, ximage.gc);
    ximage = XImagePath{};
    ximageActive = false;
}

void DrawWithXImage() {
    if (realSizeStale) RefreshRealSize();
    const int w = realW, h = realH;
    if (!ximage.image || ximage.w != w || ximage.h != h) {
        DropXImage();
        XWindowAttributes a;
        if (!XGetWindowAttributes(ximage.display, ximage.target, &a)) return;
        ximage.image = XCreateImage(ximage.display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                                    static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!ximage.image) return;
        ximage.image->data = static_cast<char*>(std::calloc(static_cast<size_t>(ximage.image->bytes_per_line), h));
        if (!ximage.image->data) {
            DropXImage();
            return;
        }
        ximage.w = w;
        ximage.h = h;
    }
    scaled.resize(static_cast<size_t>(w) * h);
    if (!lastPixels) std::fill(scaled.begin(), scaled.end(), 0u);
    else scaler.Scale(lastPixels, lastPitch, lastW, lastH, scaled.data(), w, w, h, CurrentScaleMode());
    if (lastPixels) NoteLayout(scaler.Layout().dst, lastW, lastH);
    XImage* im = ximage.image;
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = scaled.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = from[x];
            const uint32_t ch[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            unsigned long v = 0;
            for (int c = 0; c < 3; ++c) v |= static_cast<unsigned long>(ch[c] >> (8 - std::min(ximage.bits[c], 8)))
                                              << ximage.shifts[c];
            if (im->bits_per_pixel == 8) reinterpret_cast<uint8_t*>(im->data + y * im->bytes_per_line)[x] = uint8_t(v);
            else XPutPixel(im, x, y, v);
        }
    }
    XPutImage(ximage.display, ximage.target, ximage.gc, im, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFlush(ximage.display);
}

// Before the window exists: on an X server whose default visual has a colour map
// (8-bit pseudo-colour), ask SDL for the deepest true-colour visual instead.
void PreferTrueColourVisual() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    Visual* def = DefaultVisual(d, DefaultScreen(d));
    if (def && def->c_class != TrueColor) {
        XVisualInfo want{};
        want.screen = DefaultScreen(d);
        want.c_class = TrueColor;
        int n = 0;
        XVisualInfo* found = XGetVisualInfo(d, VisualScreenMask | VisualClassMask, &want, &n);
        const XVisualInfo* best = nullptr;
        for (int i = 0; i < n; ++i)
            if (!best || found[i].depth > best->depth) best = &found[i];
        if (best) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(best->visualid));
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
        }
        if (found) XFree(found);
    }
    XCloseDisplay(d);
}

// The default depth of the X server, for desktops whose format SDL cannot name.
int XDefaultDepth() {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    const int depth = DefaultDepth(d, DefaultScreen(d));
    XCloseDisplay(d);
    return depth;
}
#else
int XDefaultDepth() { return 0; }
constexpr bool ximageActive = false;
bool StartXImagePath() { return false; }
void StopXImagePath() {}
void DrawWithXImage() {}
void PreferTrueColourVisual() {}
#endif

void Redraw() {
    if (renderer) RenderTexture();
    else if (ximageActive) DrawWithXImage();
    else DrawToWindowSurface();
}

// Window position to picture position, through where the picture was last put.
void WindowToPicture(int wx, int wy, int& px, int& py) {
    const int w = std::max(shownRect.right - shownRect.left, 1), h = std::max(shownRect.bottom - shownRect.top, 1);
    px = std::clamp(static_cast<int>(int64_t(wx - shownRect.left) * pictureW / w), 0, pictureW - 1);
    py = std::clamp(static_cast<int>(int64_t(wy - shownRect.top) * pictureH / h), 0, pictureH - 1);
}

// Whether this process may open a GPU: a DRM render node or NVIDIA's device.
bool AnyGpuDevice() {
    DIR* dir = opendir("/dev/dri");
    bool found = false;
    if (dir) {
        while (dirent* e = readdir(dir)) {
            if (std::strncmp(e->d_name, "renderD", 7) != 0) continue;
            const std::string path = std::string("/dev/dri/") + e->d_name;
            if (access(path.c_str(), R_OK | W_OK) == 0) found = true;
        }
        closedir(dir);
    }
    return found || access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

// Why no GPU can be behind a GL context here, told from what the display server
// offers, without loading any GL library; empty when one may be (then only a
// context can tell). Loading GL only to learn that it is software costs the
// process its driver (about 50 MB) and a dozen idle threads for the whole run.
std::string NoGpuForGl() {
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return "LIBGL_ALWAYS_SOFTWARE";
    if (!AnyGpuDevice()) return "no GPU device (/dev/dri/renderD*, /dev/nvidia*) can be opened";
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm)) return "";
#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_X11)
    if (wm.subsystem == SDL_SYSWM_X11) {
        // Direct rendering on X goes through DRI3 or DRI2, or NVIDIA's own GLX;
        // a server with none of them (Xvfb, a remote display) renders GL in software.
        int op = 0, event = 0, error = 0;
        for (const char* ext : {"DRI3", "DRI2", "NV-GLX"})
            if (XQueryExtension(wm.info.x11.display, ext, &op, &event, &error)) return "";
        return "the X server offers no direct rendering";
    }
#endif
    return "";
}

// Asks SDL for the accelerated renderer and keeps it only when a real GPU is
// behind it; the choice is logged once. Where no GPU can be behind it, GL is not
// even loaded.
void ChooseWayToScreen() {
    const char* forced = std::getenv("KORRIN_PRESENT");
    const bool forceSurface = forced && std::strcmp(forced, "surface") == 0;
    const bool forceRenderer = forced && std::strcmp(forced, "renderer") == 0;
    std::string why;
    const std::string noGpu = forceSurface || forceRenderer ? std::string() : NoGpuForGl();
    renderer = forceSurface || !noGpu.empty() ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!noGpu.empty()) {
        why = "no GPU for GL: " + noGpu;
    } else if (renderer) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        const char* gl = nullptr;
        rendererIsGl = info.name && std::strncmp(info.name, "opengl", 6) == 0;
        if (rendererIsGl && SDL_GL_GetCurrentContext()) {
            using GetString = const unsigned char* (*)(unsigned);
            if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                gl = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
        }
        why = std::string(info.name ? info.name : "?") + (gl ? std::string(", ") + gl : std::string());
        if (!forceRenderer && ChoosePresentPath(info.name, gl) == PresentPath::WindowSurface) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            rendererIsGl = false;
            why = "software GL (" + why + ")";
        }
    } else if (!forceSurface) {
        why = "no accelerated renderer: " + ValidUtf8(SDL_GetError());
    } else {
        why = "KORRIN_PRESENT=surface";
    }
    // Left to itself SDL would put the window surface on a GL texture, the very
    // software GL this path avoids: the display server's own image transfer it is.
    // Wayland has no such transfer (a window there has no framebuffer of its own),
    // so its window surface is that texture, on whatever renderer SDL finds.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver && std::strcmp(driver, "wayland") == 0;
    if (!renderer && !wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string line = renderer ? "画面表示: SDL のレンダラー (" + ValidUtf8(why.c_str()) + ") で拡大します\n"
                                : "画面表示: ウィンドウサーフェスに自前で拡大します (" + ValidUtf8(why.c_str()) + ")\n";
    DebugOut(line.c_str());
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
    // Any change of the window may change its real size (a full-screen request
    // that did not take comes as a resize SDL made up).
    realSizeStale = true;
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: RefreshRealSize(); break;  // the game's view follows at once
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
        Redraw();  // the last picture, again
        PostFromEvents(msg::Paint, 0, 0);
        break;
    default: break;
    }
}

}  // namespace

bool SdlCreateWindow(const char* title, int width, int height) {
    if (!EnsureVideo()) {
        std::fprintf(stderr, "SDL: %s\n", ValidUtf8(SDL_GetError()).c_str());
        return false;
    }
    SdlStartJoysticks();  // no joystick is fine
    {
        std::lock_guard<std::mutex> g(wakeLock);
        if (wakeEvent == static_cast<Uint32>(-1)) wakeEvent = SDL_RegisterEvents(1);
    }
    clientW = width;
    clientH = height;
    PreferTrueColourVisual();
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN | (resizable ? SDL_WINDOW_RESIZABLE : 0));
    if (!window) {
        std::fprintf(stderr, "SDL: %s\n", ValidUtf8(SDL_GetError()).c_str());
        return false;
    }
    ChooseWayToScreen();
    if (!renderer && !SDL_GetWindowSurface(window)) {
        const std::string why = ValidUtf8(SDL_GetError());
        if (!StartXImagePath()) {
            std::fprintf(stderr, "SDL: %s\n", why.c_str());
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        }
        DebugOut(("画面表示: ウィンドウサーフェスが使えないため (" + why + ") Xlib で直接表示します\n").c_str());
    }
    if (!renderer && !ximageActive) SharedPicturesStart(window);
    realSizeStale = true;
    NoteLayout(Rect{0, 0, width, height}, width, height);
    Redraw();
    return true;
}

void SdlDestroyWindow() {
    StopXImagePath();
    lastShown.reset();  // its detach goes out with the rest
    SharedPicturesStop();
    if (sharpTarget) SDL_DestroyTexture(sharpTarget);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    sharpTarget = nullptr;
    texture = nullptr;
    renderer = nullptr;
    rendererIsGl = false;
    window = nullptr;
    textureW = textureH = 0;
    sharpTargetW = sharpTargetH = 0;
    lastShown.reset();
    lastConverted.clear();
    lastPixels = nullptr;
    lastW = lastH = lastPitch = 0;
}

void SdlSetTitle(const char* text) {
    if (window) SDL_SetWindowTitle(window, text);
}

void SdlPumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // One look at the display server, then whatever it brought: SDL_PollEvent
    // would look again before every event (the answer to each put is one).
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == wakeEvent) continue;
        switch (e.type) {
        case SDL_QUIT: PostFromEvents(msg::Close, 0, 0); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
        case SDL_SYSWMEVENT: NoteSharedPictureEvent(e.syswm.msg); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(e.key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // As the system does: the second press of a double click comes as its own message.
            int px = 0, py = 0;
            WindowToPicture(e.button.x, e.button.y, px, py);
            const intptr_t l = (static_cast<intptr_t>(py & 0xFFFF) << 16) | (px & 0xFFFF);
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
            int px = 0, py = 0;
            WindowToPicture(e.motion.x, e.motion.y, px, py);
            intptr_t l = (static_cast<intptr_t>(py & 0xFFFF) << 16) | (px & 0xFFFF);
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

void SdlShowPicture(std::shared_ptr<const Surface> shown) {
    if (!window || !shown) return;
    const Surface& picture = *shown;
    const uint32_t fmt = SdlFormatOf(picture.Format());
    if (!renderer) {
        lastW = picture.Width();
        lastH = picture.Height();
        if (fmt == SDL_PIXELFORMAT_RGB888) {
            lastPixels = reinterpret_cast<const uint32_t*>(picture.Pixels());
            lastPitch = picture.Pitch() / 4;
            lastShown = std::move(shown);  // after the old one is no longer used
            lastConverted.clear();
        } else {
            lastConverted.resize(static_cast<size_t>(lastW) * lastH);
            SDL_ConvertPixels(lastW, lastH, fmt, picture.Pixels(), picture.Pitch(), SDL_PIXELFORMAT_RGB888,
                              lastConverted.data(), lastW * 4);
            lastPixels = lastConverted.data();
            lastPitch = lastW;
            lastShown.reset();
        }
        Redraw();
        return;
    }
    if (!texture || textureW != picture.Width() || textureH != picture.Height() || textureFormat != fmt) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, fmt, SDL_TEXTUREACCESS_STREAMING, picture.Width(), picture.Height());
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
    realSizeStale = true;
    Redraw();
}

void SdlOutputSize(int& width, int& height) {
    width = outputW.load();
    height = outputH.load();
}

int SdlRefreshRate() { return refreshRate.load(); }

void SdlSetResizable(bool on) {
    resizable = on;
    if (window) SDL_SetWindowResizable(window, on ? SDL_TRUE : SDL_FALSE);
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
    WindowToPicture(wx, wy, x, y);
}

void SdlSetMouse(int x, int y) {
    if (!window) return;
    const int w = shownRect.right - shownRect.left, h = shownRect.bottom - shownRect.top;
    const int wx = shownRect.left + static_cast<int>(int64_t(x) * w / std::max(pictureW, 1));
    const int wy = shownRect.top + static_cast<int>(int64_t(y) * h / std::max(pictureH, 1));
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
    const int bits = SDL_BITSPERPIXEL(mode.format);
    if (bits != 0) return bits;
    // SDL has no name for the format of an 8-bit pseudo-colour desktop.
    const int x = XDefaultDepth();
    return x > 0 ? x : 8;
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
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, Tr("message box", "いいえ")},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, Tr("message box", "はい")},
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
