// display.cpp - the one Display: choice of the 640 x 480 mode at the desktop's
// depth, front and back surfaces in memory (the main thread shows the front one
// on the window), pixel-format analysis, clip rectangle, work surface and the
// full-screen / window toggle. Builds on plat::Surface and the window calls.
#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "platform/language.h"
#include "display/picture_record.h"
#include "platform/frame_loop.h"
#include "platform/settings.h"
#include "platform/window.h"

Display* display = nullptr;

class Display::PicturePool {
public:
    std::unique_ptr<plat::Surface> Take(int w, int h, plat::PixelFormat f) {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if ((*it)->Width() != w || (*it)->Height() != h || (*it)->Format() != f) continue;
            std::unique_ptr<plat::Surface> s = std::move(*it);
            free_.erase(it);
            return s;
        }
        return nullptr;
    }
    // Takes back a picture nobody holds any more (from any thread).
    void Give(plat::Surface* s) {
        std::lock_guard<std::mutex> g(lock_);
        // The front, the shown picture, one the window still shows, one spare.
        if (free_.size() < 2) free_.emplace_back(s);
        else delete s;
    }

private:
    std::mutex lock_;  // taken last: never held while another lock is taken
    std::vector<std::unique_ptr<plat::Surface>> free_;
};

namespace {

// Cooperative-level flags of the platform the game was designed on; the display
// counts as full screen exactly when its flags include kFullScreenFlag.
constexpr uint32_t kFullScreenFlag = 0x01;
constexpr uint32_t kModeXFlags = 0x51;

plat::PixelFormat FormatForDepth(const Display& d) {
    return d.bitsPerPixel <= 16 ? d.sixteenBitFormat : plat::PixelFormat::Xrgb8888;
}

std::unique_ptr<plat::Surface> NewSurface(int w, int h, plat::PixelFormat f) {
    try {
        return std::make_unique<plat::Surface>(w, h, f);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Lowest set bit's position and the mask shifted down to it.
void AnalyseMask(uint32_t mask, uint16_t* shift, uint16_t* max) {
    mask &= 0xFFFF;
    uint16_t s = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++s;
    }
    *shift = s;
    *max = static_cast<uint16_t>(mask);
}

}  // namespace

Display::Display() : pool(std::make_shared<PicturePool>()) {}

std::shared_ptr<plat::Surface> Display::Adopt(std::unique_ptr<plat::Surface> s) {
    if (!s) return nullptr;
    // The last holder, whichever thread it is on, gives the buffer back to the
    // pool, or frees it when the display has gone.
    std::weak_ptr<PicturePool> home = pool;
    try {
        return std::shared_ptr<plat::Surface>(s.release(), [home](plat::Surface* p) {
            if (std::shared_ptr<PicturePool> h = home.lock()) h->Give(p);
            else delete p;
        });
    } catch (const std::bad_alloc&) {
        return nullptr;  // the buffer went back through the deleter
    }
}

std::shared_ptr<plat::Surface> Display::RecycledPicture(int w, int h, plat::PixelFormat f) {
    std::unique_ptr<plat::Surface> s = pool->Take(w, h, f);
    return Adopt(s ? std::move(s) : plat::NewPictureSurface(w, h, f));
}

plat::Surface* Display::FrontSurface() {
    if (frontSurface && frontSurface == shownSurface) {
        std::shared_ptr<plat::Surface> own =
            RecycledPicture(frontSurface->Width(), frontSurface->Height(), frontSurface->Format());
        if (!own) return nullptr;  // out of memory: the shown picture must stay as it is
        *own = *frontSurface;      // pixels, loss and colour key alike
        frontSurface = std::move(own);
    }
    return frontSurface.get();
}

plat::Surface* Display::FrontSurfaceToOverwrite(const plat::Surface& src) {
    if (!frontSurface || frontSurface != shownSurface) return frontSurface.get();
    const plat::Surface& f = *frontSurface;
    // Only a blit that writes every pixel may start from a buffer of stale content.
    if (src.HasColourKey() || f.HasColourKey() || f.IsLost() || src.Width() < f.Width() || src.Height() < f.Height())
        return FrontSurface();
    std::shared_ptr<plat::Surface> fresh = RecycledPicture(f.Width(), f.Height(), f.Format());
    if (!fresh) return nullptr;
    fresh->SetLost(false);
    fresh->SetColourKey(false, 0);
    frontSurface = std::move(fresh);
    return frontSurface.get();
}

plat::Surface* Display::BackSurface() {
    plat::Surface* back = backSurface.get();
    if (backOwed) {
        std::shared_ptr<const plat::Surface> from = std::move(backOwed);
        backOwed.reset();
        if (back && back == backOwedBy) {
            // Same size, pitch and format, as the hand-over required.
            std::memcpy(back->Pixels(), from->Pixels(), static_cast<size_t>(back->Pitch()) * back->Height());
        }
    }
    return back;
}

plat::Surface* Display::BackSurfaceToOverwrite() {
    backOwed.reset();
    return backSurface.get();
}

bool Display::PresentBackWhole() {
    plat::Surface* back = backSurface.get();
    if (!back || back->IsLost() || back->HasColourKey() || !frontSurface || frontSurface->IsLost()) return false;
    // Nothing drawn since the front picture was handed over: it is the picture.
    if (backOwed && back == backOwedBy && backOwed == frontSurface) return true;
    const plat::Surface& f = *frontSurface;
    if (f.Width() != back->Width() || f.Height() != back->Height() || f.Pitch() != back->Pitch() ||
        f.Format() != back->Format())
        return false;
    plat::Surface* front = FrontSurfaceToOverwrite(*back);
    if (!front || front->IsLost()) return false;
    BackSurface();  // what it still owes comes back first (a frame that drew nothing)
    if (!front->SwapPixels(*back)) return false;
    backOwed = frontSurface;
    backOwedBy = back;
    return true;
}

int Display::IsFullScreen() const { return (cooperativeFlags & kFullScreenFlag) != 0; }

int Display::Setup() {
    // Driver choice: there is one display device here and the 3D scene is our
    // own software renderer, so the default device is taken and hardware3D stays 0.
    DebugLog("標準のデバイスを使用します\n");

    if (AppConfig::modeX) {
        DebugLog("MODEXで起動します\n");
        width = 320;
        height = 240;
        bitsPerPixel = 8;
        cooperativeFlags = kModeXFlags;
        bufferCount = 2;
        modeFixed = 1;
        SetClipRegion(0, 0, 320, 240);
    } else {
        width = 640;
        height = 480;
        bitsPerPixel = 16;
        modern = plat::CurrentSettings().video == plat::VideoMode::Modern;
        // The modern picture follows the window's size, so the player may choose it.
        if (modern) plat::SetWindowResizable(true);
        picturesPerStep = 1;
        if (modern) {
            const int cap = plat::CurrentSettings().maxFps;
            int rate = plat::DisplayRefreshRate();
            if (cap > 0) rate = std::min(rate, cap);
            picturesPerStep = std::clamp(static_cast<int>(std::lround(rate / 20.0)), 1, kMaxPicturesPerStep);
        }
        picture_record::SetEnabled(picturesPerStep > 1);
        if (modern) DebugLog("モダン表示: 1ステップに%d枚の絵 (リフレッシュ %dHz)\n", picturesPerStep, plat::DisplayRefreshRate());
        bufferCount = 2;
        // A player who asked for a window (--windowed, KORRIN_WINDOWED, the
        // settings file) has a window: the display then counts as one too.
        cooperativeFlags =
            AppConfig::startFullScreen && plat::CurrentSettings().fullscreen ? fullScreenFlags : windowFlags;
        int depth = plat::DesktopBitsPerPixel();
        DebugLog("現在のディスプレイモードは%dbitカラーです\n", depth);
        if (depth == 15) {
            // A 15-bit desktop is a 16-bit mode with 5-5-5 pixels.
            sixteenBitFormat = plat::PixelFormat::Rgb555;
        } else if (depth != 16) {
            if (AppConfig::force16Bit || (depth <= 8 && AppConfig::sceneQuality >= 0)) {
                cooperativeFlags = fullScreenFlags;
                modeFixed = 1;
            } else {
                bitsPerPixel = depth;
            }
        }
        DebugLog("%dbitカラーで起動します\n", bitsPerPixel);
        SetClipRegion(0, 0, width, height);
    }

    if (!SetupSurfaces()) return 0;
    // 8-bit modes need a palette; this display never runs one (see CreatePalette).
    if (bitsPerPixel == 8) CreatePalette(nullptr);
    return AnalysePixelFormat();
}

int Display::SetupSurfaces() {
    // Full screen is a desktop full-screen window showing the picture scaled;
    // the desktop mode itself is never changed.
    if (plat::MainWindowExists()) plat::SetWindowFullScreen(IsFullScreen() != 0);

    const plat::PixelFormat format = FormatForDepth(*this);
    int frontW = width, frontH = height, backW = width, backH = height;
    if (modern) {
        plat::GetOutputSize(outputWidth, outputHeight);
        outputWidth = std::clamp(outputWidth, 1, kMaxOutputSide);
        outputHeight = std::clamp(outputHeight, 1, kMaxOutputSide);
        frontW = outputWidth;
        frontH = outputHeight;
        ViewSize(&backW, &backH);
    }
    std::unique_ptr<plat::Surface> front = plat::NewPictureSurface(frontW, frontH, format);
    if (!front) {
        ShowError("%s", IsFullScreen() ? plat::Tr("error", "複合サーフェイスの作成に失敗しました")
                                        : plat::Tr("error", "フロントバッファの作成に失敗しました"));
        return 0;
    }
    // The back buffer's pixels go to the front surface when a whole picture is
    // presented: they are made where a picture's are.
    std::unique_ptr<plat::Surface> back = plat::NewPictureSurface(backW, backH, format);
    if (!back) {
        ShowError("%s", IsFullScreen() ? plat::Tr("error", "バックバッファを取得できません")
                                        : plat::Tr("error", "オフスクリーンバッファの作成に失敗しました"));
        return 0;
    }
    std::shared_ptr<plat::Surface> shared = Adopt(std::move(front));
    if (!shared) {
        ShowError("%s", IsFullScreen() ? plat::Tr("error", "複合サーフェイスの作成に失敗しました")
                                        : plat::Tr("error", "フロントバッファの作成に失敗しました"));
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(frontLock);
        frontSurface = std::move(shared);
    }
    backSurface = std::move(back);
    LayOut2D();
    ready = 1;
    return 1;
}

int Display::AnalysePixelFormat() {
    canStretch = 1;  // Surface::StretchBlit always serves
    if (!backSurface) {
        ShowError("%s", plat::Tr("error", "ピクセルフォーマットの取得に失敗しました\n"));
        return 0;
    }
    switch (backSurface->Format()) {
    case plat::PixelFormat::Rgb565:
    case plat::PixelFormat::Rgb555: {
        const bool is565 = backSurface->Format() == plat::PixelFormat::Rgb565;
        AnalyseMask(is565 ? 0xF800 : 0x7C00, &redShift, &redMax);
        AnalyseMask(is565 ? 0x07E0 : 0x03E0, &greenShift, &greenMax);
        AnalyseMask(0x001F, &blueShift, &blueMax);
        halfMask = (uint32_t(redMax / 2) << redShift | uint32_t(greenMax / 2) << greenShift |
                    uint32_t(blueMax / 2) << blueShift)
                   << 1;
        break;
    }
    case plat::PixelFormat::Xrgb8888:
        redMax = greenMax = blueMax = 255;
        redShift = 16;
        greenShift = 8;
        blueShift = 0;
        halfMask = 0xFEFEFE;
        break;
    }
    return 1;
}

plat::Surface* Display::CreateOffscreenSurface(int w, int h, int /*systemMemory*/) {
    // All surfaces live in memory; the system-memory request changes nothing.
    if (w <= 0 || h <= 0) return nullptr;
    const plat::PixelFormat format = backSurface ? backSurface->Format() : FormatForDepth(*this);
    return NewSurface(w, h, format).release();
}

uint32_t Display::ColourToPixel(plat::Surface* surface, COLORREF colour) {
    if (surface == nullptr || surface->IsLost() || surface->Width() <= 0 || surface->Height() <= 0)
        return 0xFFFFFFFFu;
    // Like the GDI round trip: the value is what the top-left pixel holds after the
    // colour has been written there; the pixel is put back afterwards.
    const uint32_t saved = surface->GetPixel(0, 0);
    if (colour != kInvalidColour) surface->SetPixel(0, 0, surface->ColourToPixel(colour));
    uint32_t value = surface->GetPixel(0, 0);
    if (colour != kInvalidColour) surface->SetPixel(0, 0, saved);
    int bits = bitsPerPixel > 0 ? bitsPerPixel : surface->BitsPerPixel();
    if (bits < 32) value &= (1u << bits) - 1;
    return value;
}

void Display::SetClipRegion(int left, int top, int right, int bottom) {
    hasClipRegion = false;
    if (left != 0 || top != 0 || right != 0 || bottom != 0) {
        clipLeft = left;
        clipTop = top;
        clipRight = right;
        clipBottom = bottom;
        hasClipRegion = true;
    } else {
        clipLeft = 0;
        clipTop = 0;
        clipRight = width;
        clipBottom = height;
    }
}

// Palettes belong to 8-bit modes, which this display never runs: modeX is off and
// an 8-bit desktop is switched to 16 bits because the 3D scene is on. So there is
// nothing to create, and both calls succeed without doing anything.
int Display::CreatePalette(const uint8_t* /*quads*/) { return 1; }
void Display::ReleasePalette() {}

void Display::ReleaseSurfaces() {
    if (!frontSurface && !backSurface) return;
    hasClipRegion = false;
    backOwed.reset();
    backOwedBy = nullptr;
    backSurface.reset();
    {
        std::lock_guard<std::mutex> lock(frontLock);
        frontSurface.reset();
        shownSurface.reset();
        composedSinceShown = false;
    }
    ready = 0;
}

void Display::NotePresented() {
    // The caller holds frontLock.
    presentCount.fetch_add(1);
    composedSinceShown = true;
}

void Display::ShowComposedFrame() {
    std::shared_ptr<plat::Surface> previous;  // let go of outside the lock
    {
        std::lock_guard<std::mutex> lock(frontLock);
        if (!composedSinceShown || !frontSurface) return;
        // No copy: the front surface itself becomes the shown picture, and the
        // next drawing into the front surface starts on a copy of it (or, for a
        // whole picture, on a recycled buffer).
        previous = std::move(shownSurface);
        shownSurface = frontSurface;
        composedSinceShown = false;
        shownCount.fetch_add(1);
    }
    plat::NotifyPresented();
}

int Display::CreateWorkSurface() {
    std::unique_ptr<plat::Surface> s(CreateOffscreenSurface(640, 480, 1));
    if (!s) {
        // Start-up adds its own line ("作業用バッファの構築に失敗しました。").
        DebugLog("サーフェイスの作成に失敗\n");
        return 0;
    }
    s->Fill(ColourToPixel(s.get(), 0));
    s->SetColourKey(true, s->GetPixel(0, 0));
    workSurface = std::move(s);
    return 1;
}

void Display::ReleaseImageSurfaces() { workSurface.reset(); }

plat::Surface* Display::GetBackBufferDC(plat::Rect* clip) {
    plat::Surface* s = BackSurface();
    if (s == nullptr || s->IsLost()) return nullptr;
    if (clip) {
        *clip = hasClipRegion ? plat::Rect{area2D.X(clipLeft), area2D.Y(clipTop), area2D.X(clipRight),
                                           area2D.Y(clipBottom)}
                              : plat::Rect{0, 0, s->Width(), s->Height()};
    }
    return s;
}
