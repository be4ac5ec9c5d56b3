// display_view.cpp - the modern display's surfaces: the front surface at the
// window's pixel size, the back buffer at the size of the view being drawn (the
// whole window or one half of the split screen), and the 640 x 480 layout of the
// 2D calls placed in the view's centred 4:3 area at its scale.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "display/display.h"
#include "platform/window.h"

int Display::Area2D::X(int x) const { return left + static_cast<int>(std::lround(x * double(scale))); }
int Display::Area2D::Y(int y) const { return top + static_cast<int>(std::lround(y * double(scale))); }
int Display::Area2D::Length(int n) const {
    const int scaled = static_cast<int>(std::lround(n * double(scale)));
    return n >= 1 ? std::max(scaled, 1) : scaled;
}

void Display::ViewSize(int* w, int* h) const {
    // A half is half the window (the left one a pixel narrower when it is odd).
    *w = splitView ? std::max(outputWidth / 2, 1) : outputWidth;
    *h = outputHeight;
}

void Display::LayOut2D() {
    area2D = Area2D{};
    if (!modern || !backSurface || width <= 0 || height <= 0) return;
    const int vw = backSurface->Width(), vh = backSurface->Height();
    const double scale = std::min(double(vw) / width, double(vh) / height);
    area2D.scale = static_cast<float>(scale);
    area2D.left = (vw - static_cast<int>(std::lround(width * scale))) / 2;
    area2D.top = (vh - static_cast<int>(std::lround(height * scale))) / 2;
}

bool Display::RebuildModernSurfaces() {
    int w = 0, h = 0;
    ViewSize(&w, &h);
    const plat::PixelFormat format = bitsPerPixel <= 16 ? sixteenBitFormat : plat::PixelFormat::Xrgb8888;
    if (!backSurface || backSurface->Width() != w || backSurface->Height() != h) {
        std::unique_ptr<plat::Surface> back = plat::NewPictureSurface(w, h, format);
        if (!back) return false;  // out of memory: the old surfaces go on serving
        backOwed.reset();
        backOwedBy = nullptr;
        backSurface = std::move(back);
    }
    std::lock_guard<std::mutex> lock(frontLock);
    if (!frontSurface || frontSurface->Width() != outputWidth || frontSurface->Height() != outputHeight) {
        std::shared_ptr<plat::Surface> front = RecycledPicture(outputWidth, outputHeight, format);
        if (!front) return false;
        front->Fill(0);
        frontSurface = std::move(front);
    }
    LayOut2D();
    return true;
}

void Display::SetSplitView(bool on) {
    if (!modern || splitView == on) return;
    splitView = on;
    if (ready) RebuildModernSurfaces();
}

void Display::FollowOutputSize() {
    if (!modern || !ready) return;
    int w = 0, h = 0;
    plat::GetOutputSize(w, h);
    if (w <= 0 || h <= 0) return;  // a minimised window keeps its last size
    w = std::min(w, kMaxOutputSide);
    h = std::min(h, kMaxOutputSide);
    if (w == outputWidth && h == outputHeight) return;
    outputWidth = w;
    outputHeight = h;
    RebuildModernSurfaces();
}
