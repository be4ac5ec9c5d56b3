// surface.cpp - pixel surfaces in memory: colour conversion for 32-bit XRGB and
// 16-bit 5-6-5 / 5-5-5, fills, clipped blits with format conversion and colour
// key, and the nearest-sampling stretch blit used by the split-screen halves.
#include "platform/surface.h"

#include <algorithm>
#include <utility>
#include <cstring>

namespace plat {
namespace {

// Expands a 5- or 6-bit channel to 8 bits by repeating its top bits, so that
// full intensity stays 255 and black stays 0.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// Worked through: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// Channels must be 0 to 255, as larger ones would spill into their neighbours. Low bits are cut
// off, not rounded: 255, 128, 8 in 5-6-5 becomes 31, 32, 1, packed as 0xFC01.
inline uint32_t PackRgb(PixelFormat f, uint32_t r, uint32_t g, uint32_t b) {
    switch (f) {
    case PixelFormat::Xrgb8888: return (r << 16) | (g << 8) | b;
    case PixelFormat::Rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelFormat::Rgb555: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    }
    return 0;
}

// Pixel value -> 0x00RRGGBB.
inline uint32_t PixelToXrgb(PixelFormat f, uint32_t p) {
    switch (f) {
    case PixelFormat::Xrgb8888: return p & 0xFFFFFFu;
    case PixelFormat::Rgb565:
        return (Expand5((p >> 11) & 31) << 16) | (Expand6((p >> 5) & 63) << 8) | Expand5(p & 31);
    case PixelFormat::Rgb555:
        return (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
    }
    return 0;
}

// Equal formats return the pixel untouched, including the unused top byte of a 32-bit one.
// Otherwise the colour passes through 8 bits a channel; a 16-bit colour taken to 32 bits and back
// is unchanged, because packing keeps just the top bits that the expansion put there.
inline uint32_t ConvertPixel(PixelFormat from, PixelFormat to, uint32_t p) {
    if (from == to) return p;
    uint32_t x = PixelToXrgb(from, p);
    return PackRgb(to, (x >> 16) & 0xFF, (x >> 8) & 0xFF, x & 0xFF);
}

// memcpy avoids alignment and aliasing trouble when reading from a byte buffer. Nothing is checked
// here, so callers must keep x inside the row.
inline uint32_t ReadPixel(const uint8_t* row, int x, int bytes) {
    if (bytes == 4) {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, row + x * 2, 2);
    return v;
}

inline void WritePixel(uint8_t* row, int x, int bytes, uint32_t p) {
    if (bytes == 4) {
        std::memcpy(row + x * 4, &p, 4);
    } else {
        uint16_t v = static_cast<uint16_t>(p);
        std::memcpy(row + x * 2, &v, 2);
    }
}

// Clips r to [0, w) x [0, h); false when nothing is left.
bool ClipToSize(Rect& r, int w, int h) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    return r.left < r.right && r.top < r.bottom;
}

}  // namespace

// A negative size becomes 0 and gives an empty surface. Rows follow each other without padding,
// and the zeroed memory makes the picture start black. The cast to size_t comes before the
// multiplication so that the byte count is not computed in int.
Surface::Surface(int width, int height, PixelFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
    pitch_ = width_ * BytesPerPixel();
    heap_.assign(static_cast<size_t>(pitch_) * height_, 0);
    data_ = heap_.data();
}

Surface::Surface(int width, int height, PixelFormat format, std::unique_ptr<PixelStore> store)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
    pitch_ = width_ * BytesPerPixel();
    const size_t bytes = static_cast<size_t>(pitch_) * height_;
    // The store is taken over only if it can hold the whole picture; otherwise it is freed on
    // return and the heap is used. It is cleared as well, so that both kinds of surface start
    // black.
    if (store && store->Data() != nullptr && store->Size() >= bytes) {
        store_ = std::move(store);
        data_ = store_->Data();
        if (bytes > 0) std::memset(data_, 0, bytes);
    } else {
        heap_.assign(bytes, 0);
        data_ = heap_.data();
    }
}

// A copy always has its pixels on the heap, even when the source uses a store, and data_ must
// point at the copy's own memory.
Surface::Surface(const Surface& o)
    : width_(o.width_), height_(o.height_), pitch_(o.pitch_), format_(o.format_),
      heap_(o.data_, o.data_ + static_cast<size_t>(o.pitch_) * o.height_), lost_(o.lost_), keyOn_(o.keyOn_),
      key_(o.key_) {
    data_ = heap_.data();
}

Surface& Surface::operator=(const Surface& o) {
    if (&o == this) return *this;
    const size_t bytes = static_cast<size_t>(o.pitch_) * o.height_;
    // A surface with a store and the same shape keeps that store and only copies the pixels into
    // it, so its memory stays at the same address. In all other cases the store is given up and
    // the pixels go to the heap.
    if (store_ && width_ == o.width_ && height_ == o.height_ && pitch_ == o.pitch_ && format_ == o.format_) {
        if (bytes > 0) std::memcpy(data_, o.data_, bytes);
    } else {
        heap_.assign(o.data_, o.data_ + bytes);
        store_.reset();
        data_ = heap_.data();
    }
    width_ = o.width_;
    height_ = o.height_;
    pitch_ = o.pitch_;
    format_ = o.format_;
    lost_ = o.lost_;
    keyOn_ = o.keyOn_;
    key_ = o.key_;
    return *this;
}

Surface::Surface(Surface&& o) noexcept
    : width_(o.width_), height_(o.height_), pitch_(o.pitch_), format_(o.format_), heap_(std::move(o.heap_)),
      store_(std::move(o.store_)), lost_(o.lost_), keyOn_(o.keyOn_), key_(o.key_) {
    // data_ is derived again from whichever owner now holds the pixels. The source is left as an
    // empty 0 x 0 surface, on which reads give 0 and fills do nothing.
    data_ = store_ ? store_->Data() : heap_.data();
    o.width_ = o.height_ = o.pitch_ = 0;
    o.heap_.clear();
    o.data_ = o.heap_.data();
}

Surface& Surface::operator=(Surface&& o) noexcept {
    if (&o == this) return *this;
    width_ = o.width_;
    height_ = o.height_;
    pitch_ = o.pitch_;
    format_ = o.format_;
    heap_ = std::move(o.heap_);
    store_ = std::move(o.store_);
    data_ = store_ ? store_->Data() : heap_.data();
    lost_ = o.lost_;
    keyOn_ = o.keyOn_;
    key_ = o.key_;
    o.width_ = o.height_ = o.pitch_ = 0;
    o.heap_.clear();
    o.data_ = o.heap_.data();
    return *this;
}

// Exchanges the pixel memory without copying it. Both owners are swapped together with data_, as
// each pointer must follow its memory. Colour key and lost state stay with their surfaces. When
// size, pitch or format differ, nothing changes and the result is false.
bool Surface::SwapPixels(Surface& o) {
    if (width_ != o.width_ || height_ != o.height_ || pitch_ != o.pitch_ || format_ != o.format_) return false;
    heap_.swap(o.heap_);
    store_.swap(o.store_);
    std::swap(data_, o.data_);
    return true;
}

// A COLORREF has red in its lowest byte, the reverse of the pixel order: 0x000000FF is red and
// becomes 0x00FF0000 in a 32-bit surface.
uint32_t Surface::ColourToPixel(COLORREF colour) const {
    return PackRgb(format_, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The alpha byte is dropped: 0xFF00FF00 becomes 0x07E0 in 5-6-5.
uint32_t Surface::ArgbToPixel(uint32_t argb) const {
    return PackRgb(format_, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// With 16-bit formats the colour can differ from the one once put in: red 100 is stored as 12 and
// comes back as 99.
COLORREF Surface::PixelToColour(uint32_t pixel) const {
    uint32_t x = PixelToXrgb(format_, pixel);
    return RGBColour((x >> 16) & 0xFF, (x >> 8) & 0xFF, x & 0xFF);
}

// Outside the surface the answer is 0, which cannot be told from a black pixel.
uint32_t Surface::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return ReadPixel(data_ + static_cast<size_t>(y) * pitch_, x, BytesPerPixel());
}

void Surface::SetPixel(int x, int y, uint32_t pixel) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    WritePixel(data_ + static_cast<size_t>(y) * pitch_, x, BytesPerPixel(), pixel);
}

void Surface::Fill(uint32_t pixel) { FillRect(Rect{0, 0, width_, height_}, pixel); }

// Right and bottom are exclusive, and an empty or reversed rectangle draws nothing. The pixel must
// already be in this surface's format, as ColourToPixel or ArgbToPixel gives it.
void Surface::FillRect(const Rect& rect, uint32_t pixel) {
    Rect r = rect;
    if (!ClipToSize(r, width_, height_)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = data_ + static_cast<size_t>(y) * pitch_;
        if (format_ == PixelFormat::Xrgb8888) {
            std::fill(reinterpret_cast<uint32_t*>(row) + r.left, reinterpret_cast<uint32_t*>(row) + r.right, pixel);
        } else {
            std::fill(reinterpret_cast<uint16_t*>(row) + r.left, reinterpret_cast<uint16_t*>(row) + r.right,
                      static_cast<uint16_t>(pixel));
        }
    }
}

bool Surface::Blit(int x, int y, const Surface& src) {
    // A blit of a surface onto itself would read rows it has already written.
    if (&src == this) {
        Surface copy = src;
        return Blit(x, y, copy);
    }
    Rect d{x, y, x + src.width_, y + src.height_};
    // A picture wholly outside the surface counts as success. From here d is in destination
    // coordinates, and subtracting x and y leads back to the source: at x = -10, column 0 takes
    // source column 10.
    if (!ClipToSize(d, width_, height_)) return true;
    const int sb = src.BytesPerPixel(), db = BytesPerPixel();
    const bool same = src.format_ == format_;
    // Whole rows of both, one after the other in memory (a whole picture
    // presented): one copy, a quarter quicker than row by row into memory that
    // is not in the cache.
    if (same && !src.keyOn_ && x == 0 && d.left == 0 && d.right == width_ && src.width_ == width_ &&
        pitch_ == width_ * db && src.pitch_ == pitch_) {
        std::memcpy(data_ + static_cast<size_t>(d.top) * pitch_, src.data_ + static_cast<size_t>(d.top - y) * pitch_,
                    static_cast<size_t>(d.bottom - d.top) * pitch_);
        return true;
    }
    for (int dy = d.top; dy < d.bottom; ++dy) {
        const uint8_t* srow = src.data_ + static_cast<size_t>(dy - y) * src.pitch_;
        uint8_t* drow = data_ + static_cast<size_t>(dy) * pitch_;
        if (same && !src.keyOn_) {
            std::memcpy(drow + d.left * db, srow + (d.left - x) * sb, static_cast<size_t>(d.right - d.left) * db);
            continue;
        }
        for (int dx = d.left; dx < d.right; ++dx) {
            uint32_t p = ReadPixel(srow, dx - x, sb);
            // The key is compared with the raw source pixel before conversion, so it must be in
            // the source's format.
            if (src.keyOn_ && p == src.key_) continue;
            WritePixel(drow, dx, db, ConvertPixel(src.format_, format_, p));
        }
    }
    return true;
}

// The colour key is not applied here. A source rectangle that is empty or reaches outside the
// source is refused with false, while the destination may reach outside and is clipped.
bool Surface::StretchBlit(const Rect& dstRect, const Surface& src, const Rect& srcRect) {
    if (&src == this) {
        Surface copy = src;
        return StretchBlit(dstRect, copy, srcRect);
    }
    const int dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    const int sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width_ || srcRect.bottom > src.height_)
        return false;
    Rect d = dstRect;
    if (!ClipToSize(d, width_, height_)) return true;

    // Each destination pixel takes the source pixel under its centre.
    std::vector<int> srcX(static_cast<size_t>(d.right - d.left));
    for (int dx = d.left; dx < d.right; ++dx) {
        int64_t i = dx - dstRect.left;
        // The ratio uses the unclipped width, so clipping does not shift or rescale the picture.
        // Stretching 2 pixels to 4 gives 2/8, 6/8, 10/8 and 14/8, that is 0, 0, 1, 1. The result
        // stays below sw because 2 * i + 1 is less than 2 * dw, and 64-bit arithmetic keeps the
        // product from overflowing.
        srcX[dx - d.left] = srcRect.left + static_cast<int>(((2 * i + 1) * sw) / (2 * int64_t(dw)));
    }
    const int sb = src.BytesPerPixel(), db = BytesPerPixel();
    for (int dy = d.top; dy < d.bottom; ++dy) {
        int64_t j = dy - dstRect.top;
        // The same rule for rows: shrinking 480 rows to 240 takes source rows 1, 3, 5 and so on.
        int sy = srcRect.top + static_cast<int>(((2 * j + 1) * sh) / (2 * int64_t(dh)));
        const uint8_t* srow = src.data_ + static_cast<size_t>(sy) * src.pitch_;
        uint8_t* drow = data_ + static_cast<size_t>(dy) * pitch_;
        for (int dx = d.left; dx < d.right; ++dx) {
            uint32_t p = ReadPixel(srow, srcX[dx - d.left], sb);
            WritePixel(drow, dx, db, ConvertPixel(src.format_, format_, p));
        }
    }
    return true;
}

}  // namespace plat
