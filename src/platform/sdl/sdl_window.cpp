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
#include "platform/gfx2d/text_renderer.h"
#include "platform/language.h"
#include "platform/sdl/present_path.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/messages.h"
#include "platform/presentation.h"
#include "platform/settings.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace plat::core {

bool SdlBackend::EnsureVideo() {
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

namespace {
uint32_t SdlFormatOf(PixelFormat f) {
    switch (f) {
    case PixelFormat::Rgb565: return SDL_PIXELFORMAT_RGB565;
    case PixelFormat::Rgb555: return SDL_PIXELFORMAT_RGB555;
    default: return SDL_PIXELFORMAT_RGB888;  // 32-bit XRGB
    }
}
}  // namespace

void SdlBackend::RefreshRealSize() {
    if (!window_) return;
    int w = 0, h = 0;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) {
            w = a.width;
            h = a.height;
        }
    }
#endif
    if (w <= 0 || h <= 0) {
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
        else SDL_GetWindowSizeInPixels(window_, &w, &h);
    }
    if (w > 0 && h > 0) {
        realW_ = w;
        realH_ = h;
        outputW_.store(w);
        outputH_.store(h);
    }
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        refreshRate_.store(mode.refresh_rate);
    realSizeStale_ = false;
}

void SdlBackend::NoteLayout(const Rect& r, int picW, int picH) {
    shownRect_ = r;
    pictureW_ = picW;
    pictureH_ = picH;
}

// Renderer path: the texture into the real drawable, scaled by the GPU.
void SdlBackend::RenderTexture() {
    if (!renderer_) return;
    if (realSizeStale_) RefreshRealSize();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
        int outW = realW_, outH = realH_;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const ScaleMode mode = CurrentScaleMode();
        const PictureLayout l = FitPicture(textureW_, textureH_, std::min(realW_, outW), std::min(realH_, outH), mode);
        NoteLayout(l.dst, textureW_, textureH_);
        SDL_Rect d{l.dst.left, l.dst.top, l.dst.right - l.dst.left, l.dst.bottom - l.dst.top};
        // GL counts from the bottom: when SDL takes the drawable for larger than it
        // is, the visible part is the bottom of what SDL draws.
        if (rendererIsGl_ && outH > realH_) d.y += outH - realH_;
        SDL_Texture* from = texture_;
        if (mode == ScaleMode::Sharp && l.prescale > 1) {
            const int tw = textureW_ * l.prescale, th = textureH_ * l.prescale;
            if (!sharpTarget_ || sharpTargetW_ != tw || sharpTargetH_ != th) {
                if (sharpTarget_) SDL_DestroyTexture(sharpTarget_);
                sharpTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, tw, th);
                sharpTargetW_ = tw;
                sharpTargetH_ = th;
            }
            if (sharpTarget_ && SDL_SetRenderTarget(renderer_, sharpTarget_) == 0) {
                SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                SDL_SetTextureScaleMode(sharpTarget_, SDL_ScaleModeLinear);
                from = sharpTarget_;
            }
        }
        if (from == texture_)
            SDL_SetTextureScaleMode(texture_, mode == ScaleMode::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer_, from, nullptr, &d);
    }
    SDL_RenderPresent(renderer_);
}

// Window-surface path: the last picture scaled by our own code into the window
// surface (directly when it is 32-bit, else through a buffer SDL converts).
void SdlBackend::DrawToWindowSurface() {
    if (renderer_ || !window_) return;
    if (realSizeStale_) RefreshRealSize();
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws) return;
    const int outW = std::min(realW_, ws->w), outH = std::min(realH_, ws->h);
    if (outW <= 0 || outH <= 0) return;
    // A picture at its own size in memory shared with the server goes as it is.
    if (lastShown_ && outW == lastW_ && outH == lastH_ && PutSharedPicture(lastShown_, 0, 0)) {
        NoteLayout(Rect{0, 0, lastW_, lastH_}, lastW_, lastH_);
        return;
    }
    const ScaleMode mode = CurrentScaleMode();
    if (!lastPixels_) {
        SDL_FillRect(ws, nullptr, 0);
    } else if (ws->format->format == SDL_PIXELFORMAT_RGB888 || ws->format->format == SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
        scaler_.Scale(lastPixels_, lastPitch_, lastW_, lastH_, static_cast<uint32_t*>(ws->pixels), ws->pitch / 4,
                     outW, outH, mode);
        if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    } else {
        scaled_.resize(static_cast<size_t>(outW) * outH);
        scaler_.Scale(lastPixels_, lastPitch_, lastW_, lastH_, scaled_.data(), outW, outW, outH, mode);
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), outW, outH, 32, outW * 4,
                                                               SDL_PIXELFORMAT_RGB888);
        if (from) {
            SDL_BlitSurface(from, nullptr, ws, nullptr);
            SDL_FreeSurface(from);
        }
    }
    if (lastPixels_) NoteLayout(scaler_.Layout().dst, lastW_, lastH_);
    const SDL_Rect all{0, 0, outW, outH};
    SDL_UpdateWindowSurfaceRects(window_, &all, 1);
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

namespace {

void ChannelOf(unsigned long mask, int& shift, int& bits) {
    shift = bits = 0;
    if (mask == 0) return;
    while ((mask & 1) == 0) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
}

void DropXImage(XImagePath& x) {
    if (x.image) XDestroyImage(x.image);  // frees the pixel buffer too
    x.image = nullptr;
    x.w = x.h = 0;
}

}  // namespace

bool SdlBackend::StartXImagePath() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) || !a.visual) return false;
    if (a.visual->c_class != TrueColor) return false;  // a colour map to manage: not done here
    ximage_ = std::make_unique<XImagePath>();
    ximage_->display = info.info.x11.display;
    ximage_->target = info.info.x11.window;
    ximage_->masks[0] = a.visual->red_mask;
    ximage_->masks[1] = a.visual->green_mask;
    ximage_->masks[2] = a.visual->blue_mask;
    for (int c = 0; c < 3; ++c) ChannelOf(ximage_->masks[c], ximage_->shifts[c], ximage_->bits[c]);
    ximage_->gc = XCreateGC(ximage_->display, ximage_->target, 0, nullptr);
    if (!ximage_->gc) ximage_.reset();
    return ximage_ != nullptr;
}

void SdlBackend::StopXImagePath() {
    if (!ximage_) return;
    DropXImage(*ximage_);
    XFreeGC(ximage_->display, ximage_->gc);
    ximage_.reset();
}

void SdlBackend::DrawWithXImage() {
    if (realSizeStale_) RefreshRealSize();
    const int w = realW_, h = realH_;
    if (!ximage_->image || ximage_->w != w || ximage_->h != h) {
        DropXImage(*ximage_);
        XWindowAttributes a;
        if (!XGetWindowAttributes(ximage_->display, ximage_->target, &a)) return;
        ximage_->image = XCreateImage(ximage_->display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                                    static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!ximage_->image) return;
        ximage_->image->data = static_cast<char*>(std::calloc(static_cast<size_t>(ximage_->image->bytes_per_line), h));
        if (!ximage_->image->data) {
            DropXImage(*ximage_);
            return;
        }
        ximage_->w = w;
        ximage_->h = h;
    }
    scaled_.resize(static_cast<size_t>(w) * h);
    if (!lastPixels_) std::fill(scaled_.begin(), scaled_.end(), 0u);
    else scaler_.Scale(lastPixels_, lastPitch_, lastW_, lastH_, scaled_.data(), w, w, h, CurrentScaleMode());
    if (lastPixels_) NoteLayout(scaler_.Layout().dst, lastW_, lastH_);
    XImage* im = ximage_->image;
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = scaled_.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = from[x];
            const uint32_t ch[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            unsigned long v = 0;
            for (int c = 0; c < 3; ++c) v |= static_cast<unsigned long>(ch[c] >> (8 - std::min(ximage_->bits[c], 8)))
                                              << ximage_->shifts[c];
            if (im->bits_per_pixel == 8) reinterpret_cast<uint8_t*>(im->data + y * im->bytes_per_line)[x] = uint8_t(v);
            else XPutPixel(im, x, y, v);
        }
    }
    XPutImage(ximage_->display, ximage_->target, ximage_->gc, im, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFlush(ximage_->display);
}

namespace {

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

}  // namespace
#else
struct XImagePath {};
bool SdlBackend::StartXImagePath() { return false; }
void SdlBackend::StopXImagePath() {}
void SdlBackend::DrawWithXImage() {}
namespace {
int XDefaultDepth() { return 0; }
void PreferTrueColourVisual() {}
}  // namespace
#endif

SdlBackend::SdlBackend() = default;
SdlBackend::~SdlBackend() = default;

void SdlBackend::Redraw() {
    if (renderer_) RenderTexture();
    else if (ximage_) DrawWithXImage();
    else DrawToWindowSurface();
}

// Window position to picture position, through where the picture was last put.
void SdlBackend::WindowToPicture(int wx, int wy, int& px, int& py) const {
    const int w = std::max(shownRect_.right - shownRect_.left, 1), h = std::max(shownRect_.bottom - shownRect_.top, 1);
    px = std::clamp(static_cast<int>(int64_t(wx - shownRect_.left) * pictureW_ / w), 0, pictureW_ - 1);
    py = std::clamp(static_cast<int>(int64_t(wy - shownRect_.top) * pictureH_ / h), 0, pictureH_ - 1);
}

namespace {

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

}  // namespace

// Why no GPU can be behind a GL context here, told from what the display server
// offers, without loading any GL library; empty when one may be (then only a
// context can tell). Loading GL only to learn that it is software costs the
// process its driver (about 50 MB) and a dozen idle threads for the whole run.
std::string SdlBackend::NoGpuForGl() {
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return "LIBGL_ALWAYS_SOFTWARE";
    if (!AnyGpuDevice()) return "no GPU device (/dev/dri/renderD*, /dev/nvidia*) can be opened";
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window_, &wm)) return "";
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
void SdlBackend::ChooseWayToScreen() {
    const char* forced = std::getenv("KORRIN_PRESENT");
    const bool forceSurface = forced && std::strcmp(forced, "surface") == 0;
    const bool forceRenderer = forced && std::strcmp(forced, "renderer") == 0;
    std::string why;
    const std::string noGpu = forceSurface || forceRenderer ? std::string() : NoGpuForGl();
    renderer_ = forceSurface || !noGpu.empty() ? nullptr : SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!noGpu.empty()) {
        why = "no GPU for GL: " + noGpu;
    } else if (renderer_) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        const char* gl = nullptr;
        rendererIsGl_ = info.name && std::strncmp(info.name, "opengl", 6) == 0;
        if (rendererIsGl_ && SDL_GL_GetCurrentContext()) {
            using GetString = const unsigned char* (*)(unsigned);
            if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                gl = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
        }
        why = std::string(info.name ? info.name : "?") + (gl ? std::string(", ") + gl : std::string());
        if (!forceRenderer && ChoosePresentPath(info.name, gl) == PresentPath::WindowSurface) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            rendererIsGl_ = false;
            why = "software GL (" + why + ")";
        }
    } else if (!forceSurface) {
        why = "no accelerated renderer: " + ValidUtf8(SDL_GetError());
    } else {
        why = "KORRIN_PRESENT=surface";
    }
    // The modern display shows pictures at the refresh: on a GPU, each waits for
    // the vertical blank so that none tears. The game thread's timer still paces
    // them (a present that waits only holds the main thread until the blank, and a
    // newer picture replaces one not yet shown), so a driver that refuses costs
    // nothing but the tearing.
    if (renderer_ && CurrentSettings().video == VideoMode::Modern) {
        const bool vsync = SDL_RenderSetVSync(renderer_, 1) == 0;
        why += vsync ? ", vsync" : ", no vsync: " + ValidUtf8(SDL_GetError());
    }
    // Left to itself SDL would put the window surface on a GL texture, the very
    // software GL this path avoids: the display server's own image transfer it is.
    // Wayland has no such transfer (a window there has no framebuffer of its own),
    // so its window surface is that texture, on whatever renderer SDL finds.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver && std::strcmp(driver, "wayland") == 0;
    if (!renderer_ && !wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string line = renderer_ ? "画面表示: SDL のレンダラー (" + ValidUtf8(why.c_str()) + ") で拡大します\n"
                                : "画面表示: ウィンドウサーフェスに自前で拡大します (" + ValidUtf8(why.c_str()) + ")\n";
    DebugOut(line.c_str());
}

namespace {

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

}  // namespace

void SdlBackend::TranslateWindowEvent(const SDL_WindowEvent& e) {
    // Any change of the window may change its real size (a full-screen request
    // that did not take comes as a resize SDL made up).
    realSizeStale_ = true;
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

bool SdlBackend::CreateWindow(const char* title, int width, int height) {
    if (!EnsureVideo()) {
        std::fprintf(stderr, "SDL: %s\n", ValidUtf8(SDL_GetError()).c_str());
        return false;
    }
    StartJoysticks();  // no joystick is fine
    {
        std::lock_guard<std::mutex> g(wakeLock_);
        if (wakeEvent_ == static_cast<Uint32>(-1)) wakeEvent_ = SDL_RegisterEvents(1);
    }
    clientW_ = width;
    clientH_ = height;
    PreferTrueColourVisual();
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN | (resizable_ ? SDL_WINDOW_RESIZABLE : 0));
    if (!window_) {
        std::fprintf(stderr, "SDL: %s\n", ValidUtf8(SDL_GetError()).c_str());
        return false;
    }
    ChooseWayToScreen();
    if (!renderer_ && !SDL_GetWindowSurface(window_)) {
        const std::string why = ValidUtf8(SDL_GetError());
        if (!StartXImagePath()) {
            std::fprintf(stderr, "SDL: %s\n", why.c_str());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        DebugOut(("画面表示: ウィンドウサーフェスが使えないため (" + why + ") Xlib で直接表示します\n").c_str());
    }
    if (!renderer_ && !ximage_) SharedPicturesStart(window_);
    realSizeStale_ = true;
    NoteLayout(Rect{0, 0, width, height}, width, height);
    Redraw();
    InstallDisplayLossHook();
    return true;
}

void SdlBackend::DestroyWindow() {
    StopXImagePath();
    lastShown_.reset();  // its detach goes out with the rest
    SharedPicturesStop();
    if (sharpTarget_) SDL_DestroyTexture(sharpTarget_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    sharpTarget_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    rendererIsGl_ = false;
    window_ = nullptr;
    textureW_ = textureH_ = 0;
    sharpTargetW_ = sharpTargetH_ = 0;
    lastShown_.reset();
    lastConverted_.clear();
    lastPixels_ = nullptr;
    lastW_ = lastH_ = lastPitch_ = 0;
}

void SdlBackend::SetTitle(const char* text) {
    if (window_) SDL_SetWindowTitle(window_, text);
}

void SdlBackend::PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // One look at the display server, then whatever it brought: SDL_PollEvent
    // would look again before every event (the answer to each put is one).
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == wakeEvent_) continue;
        switch (e.type) {
        case SDL_QUIT: PostFromEvents(msg::Close, 0, 0); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
        case SDL_SYSWMEVENT: NoteSharedPictureEvent(e.syswm.msg); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(e.key); break;
        case SDL_TEXTINPUT:
            // What the keys typed, after the input method: one message a character.
            for (const char* t = e.text.text; *t;) {
                uint32_t cp = 0;
                t += DecodeUtf8(t, &cp);
                PostFromEvents(msg::Char, cp, 0);
            }
            break;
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

void SdlBackend::WaitForMessage() {
    for (;;) {
        PumpEvents();
        if (MessageWaiting()) return;
        WaitEvent(100);
    }
}

void SdlBackend::WaitEvent(int timeoutMs) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
        return;
    }
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void SdlBackend::Wake() {
    Uint32 type;
    {
        std::lock_guard<std::mutex> g(wakeLock_);
        type = wakeEvent_;
    }
    if (type == static_cast<Uint32>(-1) || !SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

void SdlBackend::ShowPicture(std::shared_ptr<const Surface> shown) {
    if (!window_ || !shown) return;
    const Surface& picture = *shown;
    const uint32_t fmt = SdlFormatOf(picture.Format());
    if (!renderer_) {
        lastW_ = picture.Width();
        lastH_ = picture.Height();
        if (fmt == SDL_PIXELFORMAT_RGB888) {
            lastPixels_ = reinterpret_cast<const uint32_t*>(picture.Pixels());
            lastPitch_ = picture.Pitch() / 4;
            lastShown_ = std::move(shown);  // after the old one is no longer used
            lastConverted_.clear();
        } else {
            lastConverted_.resize(static_cast<size_t>(lastW_) * lastH_);
            SDL_ConvertPixels(lastW_, lastH_, fmt, picture.Pixels(), picture.Pitch(), SDL_PIXELFORMAT_RGB888,
                              lastConverted_.data(), lastW_ * 4);
            lastPixels_ = lastConverted_.data();
            lastPitch_ = lastW_;
            lastShown_.reset();
        }
        Redraw();
        return;
    }
    if (!texture_ || textureW_ != picture.Width() || textureH_ != picture.Height() || textureFormat_ != fmt) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, fmt, SDL_TEXTUREACCESS_STREAMING, picture.Width(), picture.Height());
        textureW_ = picture.Width();
        textureH_ = picture.Height();
        textureFormat_ = fmt;
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, picture.Pixels(), picture.Pitch());
    RenderTexture();
}

void SdlBackend::ShowPictureCopy(const Surface& picture) { ShowPicture(std::make_shared<const Surface>(picture)); }

std::unique_ptr<Surface> SdlBackend::NewPicture(int width, int height, PixelFormat format) {
    return NewSharedPicture(width, height, format);
}

void SdlBackend::SetFullScreen(bool on) {
    if (!window_) return;
    if (on) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, clientW_, clientH_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    realSizeStale_ = true;
    Redraw();
}

void SdlBackend::OutputSize(int& width, int& height) {
    width = outputW_.load();
    height = outputH_.load();
}

int SdlBackend::RefreshRate() { return refreshRate_.load(); }

// Once the display is gone nothing may reach it any more.
void SdlBackend::SetResizable(bool on) {
    if (DisplayIsLost()) return;
    resizable_ = on;
    if (window_) SDL_SetWindowResizable(window_, on ? SDL_TRUE : SDL_FALSE);
}

bool SdlBackend::IsFullScreen() {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlBackend::ShowCursor(bool show) {
    if (!DisplayIsLost() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::GetMouse(int& x, int& y) {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    WindowToPicture(wx, wy, x, y);
}

void SdlBackend::SetMouse(int x, int y) {
    if (!window_) return;
    const int w = shownRect_.right - shownRect_.left, h = shownRect_.bottom - shownRect_.top;
    const int wx = shownRect_.left + static_cast<int>(int64_t(x) * w / std::max(pictureW_, 1));
    const int wy = shownRect_.top + static_cast<int>(int64_t(y) * h / std::max(pictureH_, 1));
    SDL_WarpMouseInWindow(window_, wx, wy);
}

void SdlBackend::ConfineMouse(bool on) {
    if (!DisplayIsLost() && window_) SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
}

int SdlBackend::DesktopBitsPerPixel() {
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

bool SdlBackend::MessageBox(const char* title, const char* text, BoxKind kind) {
    // No parent window: the box must work from the game thread too, and must not
    // be hidden behind a full-screen window.
    if (DisplayIsLost()) return false;
    if (kind != BoxKind::YesNo) {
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
