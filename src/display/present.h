// present.h - putting the back buffer on the screen: the whole picture, or one
// half squeezed for the two-player split screen; and the main thread's
// end-of-frame step (lost-surface test and restore).
#pragma once
#include <atomic>

// 1 from PlayMovie until StopMovie: a movie draws on the window itself, and the
// frame loop's own presentation stands aside. Written by the game thread (the
// music), read by the main thread's frame loop.
extern std::atomic<int> movieOnScreen;

// While one lives (the two-player race), the modern display draws each half of
// the screen as a view of its own shape, presented beside the other unsqueezed;
// the classic display squeezes whole pictures as ever.
struct SplitScreenView {
    SplitScreenView();
    ~SplitScreenView();
    SplitScreenView(const SplitScreenView&) = delete;
    SplitScreenView& operator=(const SplitScreenView&) = delete;
};

int PresentFrame();
int PresentLeftHalf();
int PresentRightHalf();
int PresentToRect(int left, int top, int right, int bottom);
int PresentRectToRect(int dstLeft, int dstTop, int dstRight, int dstBottom,
                      int srcLeft, int srcTop, int srcRight, int srcBottom);
// Hands what was presented since the last picture (the two halves of the split
// screen) to the window as one picture; nothing when nothing was presented. The
// game thread calls it at the end of every frame.
void ShowComposedFrame();
void EndOfFrameDisplayStep();
