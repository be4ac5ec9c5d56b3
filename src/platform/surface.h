// surface.h - pixel surfaces in memory: 32-bit XRGB, or 16-bit 5-6-5 / 5-5-5.
// The display's front and back buffers, offscreen work surfaces and the 3D
// renderer's target are all Surfaces. Colour fill, blit and stretch blit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace plat {

enum class PixelFormat : uint8_t { Xrgb8888, Rgb565, Rgb555 };

// Right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Memory for a surface's pixels that someone else provides (the window's memory
// shared with the display server, which shows a picture from it without a copy).
// Freed with the surface.
class PixelStore {
public:
    virtual ~PixelStore() = default;
    virtual uint8_t* Data() = 0;
    virtual size_t Size() const = 0;
};

class Surface {
public:
    Surface(int width, int height, PixelFormat format);
    // The pixels in store (black at first); one too small for them is not used and
    // the surface has memory of its own.
    Surface(int width, int height, PixelFormat format, std::unique_ptr<PixelStore> store);
    // A copy has memory of its own; assigning to a surface of the same size and
    // format keeps its memory and copies the pixels into it.
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    int BitsPerPixel() const { return format_ == PixelFormat::Xrgb8888 ? 32 : 16; }
    int BytesPerPixel() const { return BitsPerPixel() / 8; }
    int Pitch() const { return pitch_; }  // bytes per row

    // Direct access to the pixels (rows top to bottom, Pitch() bytes each).
    uint8_t* Pixels() { return data_; }
    const uint8_t* Pixels() const { return data_; }
    uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(data_ + y * pitch_); }
    uint16_t* Row16(int y) { return reinterpret_cast<uint16_t*>(data_ + y * pitch_); }
    // Where the pixels live when someone else provides the memory; null otherwise.
    const PixelStore* Store() const { return store_.get(); }
    // Exchanges the pixels (their memory) with a surface of the same size, pitch
    // and format; loss and colour key stay with each surface. False, and nothing
    // exchanged, for any other.
    bool SwapPixels(Surface& other);

    // Colour conversions for this surface's format.
    uint32_t ColourToPixel(COLORREF colour) const;  // 0x00BBGGRR -> pixel value
    uint32_t ArgbToPixel(uint32_t argb) const;      // 0xAARRGGBB -> pixel value
    COLORREF PixelToColour(uint32_t pixel) const;
    uint32_t GetPixel(int x, int y) const;          // 0 outside
    void SetPixel(int x, int y, uint32_t pixel);    // ignored outside

    // Fills the whole surface, or a rectangle clipped to it, with a pixel value.
    void Fill(uint32_t pixel);
    void FillRect(const Rect& r, uint32_t pixel);

    // Copies src (whole) to (x, y); clipped; formats are converted when they differ.
    bool Blit(int x, int y, const Surface& src);
    // Stretches srcRect of src onto dstRect of this surface (nearest sampling).
    bool StretchBlit(const Rect& dstRect, const Surface& src, const Rect& srcRect);

    // Surface loss, as a display device may lose its surfaces; only the headless
    // tests provoke it. Restore() clears the flag.
    bool IsLost() const { return lost_; }
    void SetLost(bool lost) { lost_ = lost; }
    bool Restore() { lost_ = false; return true; }

    // Optional colour key: pixels of this value are skipped by Blit.
    void SetColourKey(bool on, uint32_t pixel) { keyOn_ = on; key_ = pixel; }
    bool HasColourKey() const { return keyOn_; }

private:
    int width_, height_, pitch_;
    PixelFormat format_;
    std::vector<uint8_t> heap_;           // the pixels, unless store_ holds them
    std::unique_ptr<PixelStore> store_;
    uint8_t* data_ = nullptr;             // heap_.data() or store_->Data()
    bool lost_ = false;
    bool keyOn_ = false;
    uint32_t key_ = 0;
};

// Writes a surface as a PNG file (RGB, 8 bits per channel). False on failure.
bool WritePng(const char* path, const Surface& surface);

}  // namespace plat
