// present.cpp - putting the back buffer on the screen: copied whole into the
// front surface, or squeezed into one half of it for the split screen; and the
// main thread's end-of-frame step with the lost-surface test and restore.
// The front surface is the window's client area: the main thread shows it
// scaled, so its coordinates serve for both full screen and window. The split
// screen's halves and the rectangle presentations are composed into it and
// reach the window together, once, at the end of the game's frame
// (ShowComposedFrame); a whole picture goes at once.
#include "display/present.h"

#include "base/config.h"
#include "base/diagnostics.h"
#include "display/display.h"
#include "display/picture_record.h"

std::atomic<int> movieOnScreen{0};

namespace {

// Left, top, right, bottom (exclusive) of the source of the half-screen and
// rectangle presentations: the last column and row are left out on purpose.
constexpr plat::Rect kPresentSource{0, 0, 639, 479};

bool Usable(const plat::Surface* s) { return s != nullptr && !s->IsLost(); }

int StretchToFront(const plat::Rect& dst, const plat::Rect& src) {
    std::lock_guard<std::mutex> lock(display->FrontLock());
    plat::Surface* back = display->BackSurface();
    if (!Usable(display->FrontSurfaceToRead()) || !Usable(back)) return 0;
    plat::Surface* front = display->FrontSurface();
    if (!front || !front->StretchBlit(dst, *back, src)) return 0;
    display->NotePresented();
    return 1;
}

// The midpoint of the front surface, truncated as the window path computes it.
int HalfWidth(const plat::Surface* front) { return static_cast<int>(front->Width() * 0.5); }

}  // namespace

int PresentFrame() {
    // Waiting for the vertical blank (waitVerticalBlank) has no meaning for a
    // memory surface; the main thread paces what reaches the screen.
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        if (!Usable(display->FrontSurfaceToRead()) || !Usable(display->BackSurfaceForState())) return 0;
        // The back buffer's pixels handed over as they are, or else copied.
        if (!display->PresentBackWhole()) {
            plat::Surface* back = display->BackSurface();
            plat::Surface* front = display->FrontSurfaceToOverwrite(*back);
            if (!Usable(front)) return 0;
            if (!front->Blit(0, 0, *back)) return 0;
        }
        display->NotePresented();
    }
    picture_record::Presented(picture_record::Shown::Whole);
    // A whole picture: nothing else of this frame can change it, so it goes to the
    // window at once.
    display->ShowComposedFrame();
    return 1;
}

namespace {

// Modern: a half drawn as a view of its own goes beside the other as it is.
int PutHalfToFront(bool right) {
    std::lock_guard<std::mutex> lock(display->FrontLock());
    plat::Surface* back = display->BackSurface();
    if (!Usable(display->FrontSurfaceToRead()) || !Usable(back)) return 0;
    plat::Surface* front = display->FrontSurface();
    if (!front || !front->Blit(right ? front->Width() - back->Width() : 0, 0, *back)) return 0;
    display->NotePresented();
    return 1;
}

}  // namespace

SplitScreenView::SplitScreenView() { display->SetSplitView(true); }
SplitScreenView::~SplitScreenView() { display->SetSplitView(false); }

namespace {

// The halves squeezed from whole pictures (classic), or a modern whole-window
// picture squeezed likewise when no split view was asked for.
int SqueezeHalf(bool right) {
    const plat::Rect src = display->modern ? plat::Rect{0, 0, display->BackSurfaceForState()->Width(),
                                                        display->BackSurfaceForState()->Height()}
                                           : kPresentSource;
    plat::Rect dst;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface* front = display->FrontSurfaceToRead();
        if (!front) return 0;
        dst = right ? plat::Rect{HalfWidth(front), 0, front->Width(), front->Height()}
                    : plat::Rect{0, 0, HalfWidth(front), front->Height()};
    }
    return StretchToFront(dst, src);
}

}  // namespace

int PresentLeftHalf() {
    picture_record::Presented(picture_record::Shown::LeftHalf);
    if (display->modern && display->SplitView()) return PutHalfToFront(false);
    if (display->modern && display->BackSurfaceForState()) return SqueezeHalf(false);
    plat::Rect dst;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface* front = display->FrontSurfaceToRead();
        if (!front) return 0;
        dst = plat::Rect{0, 0, HalfWidth(front), front->Height()};
    }
    return StretchToFront(dst, kPresentSource);
}

int PresentRightHalf() {
    picture_record::Presented(picture_record::Shown::RightHalf);
    if (display->modern && display->SplitView()) return PutHalfToFront(true);
    if (display->modern && display->BackSurfaceForState()) return SqueezeHalf(true);
    plat::Rect dst;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface* front = display->FrontSurfaceToRead();
        if (!front) return 0;
        dst = plat::Rect{HalfWidth(front), 0, front->Width(), front->Height()};
    }
    return StretchToFront(dst, kPresentSource);
}

int PresentToRect(int left, int top, int right, int bottom) {
    return StretchToFront(plat::Rect{left, top, right, bottom}, kPresentSource);
}

int PresentRectToRect(int dstLeft, int dstTop, int dstRight, int dstBottom, int srcLeft, int srcTop, int srcRight,
                      int srcBottom) {
    return StretchToFront(plat::Rect{dstLeft, dstTop, dstRight, dstBottom},
                          plat::Rect{srcLeft, srcTop, srcRight, srcBottom});
}

void ShowComposedFrame() {
    display->ShowComposedFrame();
    // Between frames: a resized window's next frame is drawn at its new size.
    display->FollowOutputSize();
}

void EndOfFrameDisplayStep() {
    if (!display->presentationSuspended && !movieOnScreen.load() && AppConfig::autoPresent) PresentFrame();

    bool lost;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        const plat::Surface* front = display->FrontSurfaceToRead();
        lost = front != nullptr && front->IsLost();
    }
    if (!lost) return;
    DebugLog("Flont/Back Bufferを復元します。\n");
    std::lock_guard<std::mutex> lock(display->FrontLock());
    if (plat::Surface* front = display->FrontSurface()) front->Restore();
    // In full screen the back buffer belongs to the flip chain and comes back with
    // the primary surface. A window's separate back buffer is restored here as
    // well, or drawing would stay dead after a loss.
    if (plat::Surface* back = display->BackSurfaceForState()) back->Restore();
}
