// display.h - the one display object: the 640 x 480 mode, the front surface that
// the main thread shows on the window, the back buffer every 2D and 3D call
// draws into, the clip rectangle and the pixel-format analysis.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "base/config.h"
#include "platform/surface.h"
#include "platform/types.h"

class Display {
public:
    Display();
    int Setup();                    // start-up step 3; 1 on success
    // The front surface for drawing into it. Once a picture has been handed to the
    // window the front surface is that picture, shared; the first writer after
    // that gets a private copy first. The caller holds FrontLock.
    plat::Surface* FrontSurface();
    // The front surface for looking at it only (its size, whether it is lost),
    // without that copy. The caller holds FrontLock.
    const plat::Surface* FrontSurfaceToRead() const { return frontSurface.get(); }
    // The front surface about to be wholly overwritten by src (a whole-picture
    // presentation): a shared front is replaced by a recycled buffer without
    // copying what it held, when src covers every pixel; otherwise FrontSurface().
    plat::Surface* FrontSurfaceToOverwrite(const plat::Surface& src);
    // The whole-picture presentation of the back buffer without a copy (the
    // caller holds FrontLock): the back buffer's pixels become the front
    // surface's, or, when the back buffer still owes the front picture's own
    // pixels, nothing need move at all. False, nothing presented, when a copy must
    // be made instead (sizes, formats, a colour key, a lost surface).
    bool PresentBackWhole();
    // The back buffer, for drawing into it or reading it. A whole-picture
    // presentation hands its pixels to the front surface instead of copying them
    // there; the back buffer gets them back (a copy of the picture, which is never
    // written again) at its next use. Game thread (and start-up, the toggle).
    plat::Surface* BackSurface();
    // The back buffer about to be wholly overwritten before any of it is read (a
    // 3D frame clears its whole view first): what it held need not come back.
    plat::Surface* BackSurfaceToOverwrite();
    // The back buffer for its size, format, loss and colour key only: its pixels
    // may be owed. Any thread.
    plat::Surface* BackSurfaceForState() { return backSurface.get(); }
    int IsFullScreen() const;
    int IsReady() const { return ready; }
    int IsModeFixed() const { return modeFixed; }
    int CanStretch() const { return canStretch; }
    // A new surface in the back buffer's format, owned by the caller (delete it);
    // null for a size of 0 or less or when memory runs out.
    plat::Surface* CreateOffscreenSurface(int width, int height, int systemMemory);
    uint32_t ColourToPixel(plat::Surface* surface, COLORREF colour);
    void SetClipRegion(int left, int top, int right, int bottom);
    int CreatePalette(const uint8_t* quads);
    void ReleasePalette();
    void ReleaseSurfaces();
    void ToggleScreenMode();

    // The front surface is the picture being composed: written by the game thread
    // (presenting) and read by the main thread; this lock serialises the two and
    // also guards the shown picture.
    std::mutex& FrontLock() { return frontLock; }
    // Grows by one with every presentation into the front surface.
    uint64_t PresentCount() const { return presentCount.load(); }
    void NotePresented();
    // The picture the window shows: the front surface as it was when a frame's
    // composition was complete, so that the window never shows one half of a split
    // screen new and the other old. Never written once handed over, so the main
    // thread may keep it and show it without the lock. Read under FrontLock.
    const plat::Surface* ShownSurface() const { return shownSurface.get(); }
    std::shared_ptr<const plat::Surface> ShownPicture() const { return shownSurface; }
    // Grows by one with every picture handed to the window.
    uint64_t ShownCount() const { return shownCount.load(); }
    // Hands the front surface to the window if anything was presented into it
    // since the last time, and wakes the main thread to show it. Once per frame.
    void ShowComposedFrame();

    // Set-up step 4 (cooperative level, mode, surfaces), also run by the toggle.
    int SetupSurfaces();
    // Set-up step 6: canStretch, shifts, max values and halfMask of backSurface.
    int AnalysePixelFormat();
    // The 2D work surface (image slot 256): 640 x 480, black, colour key = its
    // top-left pixel. Start-up step 6; a failure is logged and start-up goes on.
    int CreateWorkSurface();
    plat::Surface* WorkSurface() { return workSurface.get(); }
    // Releases the image surfaces (the work surface), as the window does on destroy.
    void ReleaseImageSurfaces();
    // The back buffer ready for 2D drawing, with the rectangle drawing is clipped to
    // (the clip region, or the whole surface); null when there is no usable back buffer.
    // Nothing is held between the pair: a memory surface needs no device context.
    plat::Surface* GetBackBufferDC(plat::Rect* clip);
    void ReleaseBackBufferDC(plat::Surface*) {}

    // Fields, as the shell and the drawing calls use them. Who writes them: the
    // mode and format fields (bufferCount to halfMask below, but the clip) are
    // set up by the main thread at start-up, before the game thread starts, and
    // again only by the Alt+Enter toggle, which this game locks; the back buffer's
    // pixels, the clip and rasterOp are the game thread's (and start-up's); the
    // front surface and the shown picture are under frontLock.
    std::shared_ptr<plat::Surface> frontSurface;  // under frontLock
    std::unique_ptr<plat::Surface> backSurface;
    int bufferCount = 0;
    uint32_t cooperativeFlags = 0;
    uint32_t windowFlags = 8;
    uint32_t fullScreenFlags = 0x11;
    int ready = 0;
    int modeFixed = 0;
    int canStretch = 0;
    int presentationSuspended = 0;  // main thread (window procedure, end-of-frame step)
    int waitVerticalBlank = 0;
    int width = 0, height = 0, bitsPerPixel = 0;
    int clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;
    bool hasClipRegion = false;
    int rasterOp = 13;
    uint16_t redMax = 0, greenMax = 0, blueMax = 0;
    uint16_t redShift = 0, greenShift = 0, blueShift = 0;
    uint32_t halfMask = 0;
    // What lives on the surfaces and must go before the toggle releases them and
    // come back once it has built them again (the 3D scene's device layer), set
    // by start-up; none when null.
    void (*releaseDeviceLayer)() = nullptr;  // start-up
    void (*createDeviceLayer)() = nullptr;   // start-up
    // Alt+Enter is refused while set (AppConfig::lockScreenMode; tests may clear it).
    int lockScreenMode = AppConfig::lockScreenMode;
    // Layout of a 16-bit back buffer (a 15-bit desktop gives 5-5-5).
    plat::PixelFormat sixteenBitFormat = plat::PixelFormat::Rgb565;
    std::unique_ptr<plat::Surface> workSurface;  // start-up; released by the main thread at the window's end

    // ---- the modern display (video = modern) ----
    // Classic: the back buffer and the front surface are width x height (640 x 480)
    // and the window scales the picture. Modern: the front surface is the window's
    // own pixel size and the back buffer the view drawn into it (the whole window,
    // or one half of the split screen); the 2D calls keep their width x height
    // coordinates, laid out in the view's centred 4:3 area at its scale.
    bool modern = false;  // start-up, before the game thread starts
    struct Area2D {
        int left = 0, top = 0;
        float scale = 1.0f;
        int X(int x) const;
        int Y(int y) const;
        int Length(int n) const;  // a size, at least 1 for a size of at least 1
    };
    // Where the 2D coordinates lie on the back buffer (identity in classic).
    const Area2D& Layout2D() const { return area2D; }
    // Modern: each half of the screen drawn as a view of its own shape (the
    // two-player race), or the whole window again. Game thread.
    void SetSplitView(bool on);
    bool SplitView() const { return splitView; }
    // Modern, game thread, between frames: the surfaces follow the window's size.
    void FollowOutputSize();
    // Modern: pictures drawn per 20 Hz step (the display's refresh, at most
    // max_fps, over 20); 1 draws each step's picture alone. Start-up.
    int picturesPerStep = 1;
    static constexpr int kMaxPicturesPerStep = 16;
    // Called on the game thread when the k-th picture between two steps (k from
    // 1) has gone to the window (tools take pictures of them).
    std::function<void(int k)> inBetweenShown;
    // The window's pixel size the surfaces were made for (modern).
    int outputWidth = 0, outputHeight = 0;
    // The largest window the modern surfaces are made for, each way.
    static constexpr int kMaxOutputSide = 8192;

    // Pictures no longer shown, kept for reuse: each frame's picture is a buffer
    // of 1.2 MB, which a fresh allocation would fault in page by page.
    class PicturePool;

private:
    void ViewSize(int* w, int* h) const;
    void LayOut2D();
    bool RebuildModernSurfaces();
    Area2D area2D;
    bool splitView = false;
    std::shared_ptr<plat::Surface> Adopt(std::unique_ptr<plat::Surface> s);
    std::shared_ptr<plat::Surface> RecycledPicture(int w, int h, plat::PixelFormat f);
    std::mutex frontLock;
    std::shared_ptr<PicturePool> pool;
    std::shared_ptr<plat::Surface> shownSurface;  // under frontLock
    // The picture whose pixels backSurface (the one named) holds in truth, until
    // it takes them back; game thread.
    std::shared_ptr<const plat::Surface> backOwed;
    const plat::Surface* backOwedBy = nullptr;
    bool composedSinceShown = false;  // under frontLock
    std::atomic<uint64_t> presentCount{0};
    std::atomic<uint64_t> shownCount{0};
};

// The running engine's display (app/engine.h): set when the engine is built, at
// start-up before the game thread starts.
extern Display* display;
