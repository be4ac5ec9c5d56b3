// sdl_shared_pictures.cpp - pictures in memory shared with the X server
// (MIT-SHM). On the window-surface path a picture shown at its own size used to
// be copied into SDL's window surface (itself shared memory) and put from there:
// 1.2 MB a frame, cross-core, on the main thread. When the display's pictures
// live in shared memory of their own, the main thread puts them as they are.
//
// Threads: NewSharedPicture runs on any thread (the game thread makes the
// display's pictures) and only makes the segment; everything that speaks to the
// X server (attaching a segment, putting, detaching) is the main thread's. A
// picture that goes away elsewhere leaves its detach to the main thread.
//
// A put is not waited for: the picture is held until the server says it has read
// it (the completion event, which SDL hands on as a window-system event), so the
// display cannot draw into it again before; a few puts without an answer, and
// the main thread waits for the server once and lets go of them all.
#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/surface.h"

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORRIN_HAVE_XSHM)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace plat::core {
namespace {

std::atomic<bool> available{false};  // NewSharedPicture may make pictures (any thread)

// Main thread: the window the pictures go to.
struct Target {
    ::Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    uint64_t generation = 0;  // grows with every window: attachments belong to one
    int completionType = -1;  // the event type of a finished put
} target;

// Main thread: the pictures put that the server has not yet said it has read, in
// the order of the puts (the server answers in that order).
struct InFlight {
    ShmSeg segment;
    std::shared_ptr<const Surface> picture;
};
std::deque<InFlight> inFlight;
constexpr size_t kMostInFlight = 3;

struct Detach {
    XShmSegmentInfo info;
    XImage* image;
    uint64_t generation;
};
std::mutex detachLock;
std::vector<Detach> detachLater;  // under detachLock
uint64_t liveGeneration = 0;      // under detachLock: the generation of the current window, 0 when none
uint64_t windowsMade = 0;         // main thread

class ShmStore final : public PixelStore {
public:
    static std::unique_ptr<ShmStore> Make(size_t bytes) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        void* at = shmat(id, nullptr, 0);
        // Marked for removal at once: the segment goes with the last of us and the
        // server to let go of it, whatever way the program ends. (Linux lets the
        // server attach a segment so marked.)
        shmctl(id, IPC_RMID, nullptr);
        if (at == reinterpret_cast<void*>(-1)) return nullptr;
        std::unique_ptr<ShmStore> s(new ShmStore);
        s->id_ = id;
        s->addr_ = static_cast<uint8_t*>(at);
        s->size_ = bytes;
        return s;
    }
    ~ShmStore() override {
        if (image) {
            std::lock_guard<std::mutex> g(detachLock);
            if (generation == liveGeneration) {
                detachLater.push_back(Detach{info, image, generation});
                image = nullptr;
            }
        }
        if (image) {  // its window is gone: nothing to tell the server
            image->data = nullptr;
            XDestroyImage(image);
        }
        shmdt(addr_);
    }
    uint8_t* Data() override { return addr_; }
    size_t Size() const override { return size_; }
    int Id() const { return id_; }
    char* Address() const { return reinterpret_cast<char*>(addr_); }

    // Main thread: the server's side of the segment, for one window (kept beside
    // the pixels, whoever else only reads them).
    mutable XShmSegmentInfo info{};
    mutable XImage* image = nullptr;
    mutable uint64_t generation = 0;

private:
    ShmStore() = default;
    int id_ = -1;
    uint8_t* addr_ = nullptr;
    size_t size_ = 0;
};

bool attachFailed = false;
int NoteAttachError(::Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// Main thread: the detaches pictures that went away left behind.
void RunDetaches() {
    std::vector<Detach> todo;
    {
        std::lock_guard<std::mutex> g(detachLock);
        todo.swap(detachLater);
    }
    for (Detach& d : todo) {
        if (target.display && d.generation == target.generation) XShmDetach(target.display, &d.info);
        d.image->data = nullptr;
        XDestroyImage(d.image);
    }
}

// Main thread: the segment attached by the server for the current window.
bool Attach(const ShmStore& s, const Surface& picture) {
    if (s.image && s.generation == target.generation) return true;
    if (s.image) {  // attached for a window that is gone
        s.image->data = nullptr;
        XDestroyImage(s.image);
        s.image = nullptr;
    }
    s.info = XShmSegmentInfo{};
    s.info.shmid = s.Id();
    s.info.shmaddr = s.Address();
    s.info.readOnly = True;
    XImage* image = XShmCreateImage(target.display, target.visual, static_cast<unsigned>(target.depth), ZPixmap,
                                    nullptr, &s.info, static_cast<unsigned>(picture.Width()),
                                    static_cast<unsigned>(picture.Height()));
    if (!image) return false;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != picture.Pitch()) {
        XDestroyImage(image);
        available.store(false);
        return false;
    }
    image->data = s.info.shmaddr;
    XSync(target.display, False);
    attachFailed = false;
    auto previous = XSetErrorHandler(NoteAttachError);
    const Bool sent = XShmAttach(target.display, &s.info);
    XSync(target.display, False);
    XSetErrorHandler(previous);
    if (!sent || attachFailed) {
        // The server cannot reach our memory (not local after all): copy as before.
        image->data = nullptr;
        XDestroyImage(image);
        available.store(false);
        return false;
    }
    s.image = image;
    s.generation = target.generation;
    return true;
}

}  // namespace

void SharedPicturesStart(SDL_Window* window) {
    SharedPicturesStop();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* d = info.info.x11.display;
    // Only a server on this machine shares our memory.
    const char* name = DisplayString(d);
    if (!name || !(name[0] == ':' || std::strncmp(name, "unix:", 5) == 0)) return;
    if (!XShmQueryExtension(d)) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, info.info.x11.window, &a) || !a.visual) return;
    // The pictures are 0RGB in 32 bits: the visual must be that. (SDL may make the
    // window on a direct-colour visual with an identity colour map; its own window
    // surface puts the same pixels there.)
    const Visual& v = *a.visual;
    if ((v.c_class != TrueColor && v.c_class != DirectColor) || v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 ||
        v.blue_mask != 0xFF || (a.depth != 24 && a.depth != 32))
        return;
    GC gc = XCreateGC(d, info.info.x11.window, 0, nullptr);
    if (!gc) return;
    target.display = d;
    target.window = info.info.x11.window;
    target.visual = a.visual;
    target.depth = a.depth;
    target.gc = gc;
    target.completionType = XShmGetEventBase(d) + ShmCompletion;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    {
        std::lock_guard<std::mutex> g(detachLock);
        liveGeneration = ++windowsMade;
        target.generation = liveGeneration;
    }
    available.store(true);
    DebugOut("画面表示: 等倍の絵は X サーバーと共有するメモリからそのまま表示します (MIT-SHM)\n");
}

void SharedPicturesStop() {
    available.store(false);
    if (!target.display) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    XSync(target.display, False);
    inFlight.clear();
    RunDetaches();
    {
        std::lock_guard<std::mutex> g(detachLock);
        liveGeneration = 0;  // pictures attached to this window now go without a word to the server
    }
    XFreeGC(target.display, target.gc);
    // Pictures still attached stay so until the connection ends: the server then
    // lets go of them itself.
    target = Target{};
}

std::unique_ptr<Surface> NewSharedPicture(int width, int height, PixelFormat format) {
    if (!available.load() || format != PixelFormat::Xrgb8888 || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<ShmStore> store = ShmStore::Make(static_cast<size_t>(width) * height * 4);
    if (!store) return nullptr;
    return std::make_unique<Surface>(width, height, format, std::move(store));
}

bool PutSharedPicture(const std::shared_ptr<const Surface>& shown, int x, int y) {
    if (!target.display || !shown) return false;
    RunDetaches();
    const Surface& picture = *shown;
    const auto* store = dynamic_cast<const ShmStore*>(picture.Store());
    if (!store || !Attach(*store, picture)) return false;
    XShmPutImage(target.display, target.window, target.gc, store->image, 0, 0, x, y,
                 static_cast<unsigned>(picture.Width()), static_cast<unsigned>(picture.Height()), True);
    XFlush(target.display);
    inFlight.push_back(InFlight{store->info.shmseg, shown});
    if (inFlight.size() > kMostInFlight) {
        // No answers (events not pumped): every put so far is done once the server
        // has answered this.
        XSync(target.display, False);
        inFlight.clear();
    }
    return true;
}

void NoteSharedPictureEvent(const SDL_SysWMmsg* m) {
    if (!m || m->subsystem != SDL_SYSWM_X11 || m->msg.x11.event.type != target.completionType) return;
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(m->msg.x11.event);
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
        if (it->segment != done.shmseg) continue;
        inFlight.erase(inFlight.begin(), it + 1);  // this put and every one before it
        return;
    }
}

}  // namespace plat::core

#else

namespace plat::core {
void SharedPicturesStart(SDL_Window*) {}
void SharedPicturesStop() {}
std::unique_ptr<Surface> NewSharedPicture(int, int, PixelFormat) { return nullptr; }
bool PutSharedPicture(const std::shared_ptr<const Surface>&, int, int) { return false; }
void NoteSharedPictureEvent(const SDL_SysWMmsg*) {}
}  // namespace plat::core

#endif
