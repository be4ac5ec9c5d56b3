// key_mask.cpp - the tables of a keyed texture's drawn texels (see key_mask.h).
#include "platform/render3d/key_mask.h"

namespace plat::r3d {

// One pass over the texels fills both tables: a running count along the row plus the sum above
// gives each rectangle count, and the same 0 or 1 becomes the texel's bit.
std::shared_ptr<const KeyMask> MakeKeyMask(const Texture& tex, uint32_t keyRgb) {
    const size_t w = tex.width > 0 ? static_cast<size_t>(tex.width) : 0;
    const size_t h = tex.height > 0 ? static_cast<size_t>(tex.height) : 0;
    if (w == 0 || h == 0 || w * h > kKeyMaskMaxTexels || tex.argb.size() < w * h) return nullptr;
    auto m = std::make_shared<KeyMask>();
    m->texels = tex.argb.data();
    m->count = tex.argb.size();
    m->width = tex.width;
    m->height = tex.height;
    m->revision = tex.revision;
    m->keyRgb = keyRgb & 0xFFFFFFu;
    // The 8 spare bytes keep a read from the last texel inside its row: at w = 64 a row has 16
    // bytes, and texel 63 reads bytes 7 to 14.
    const size_t pitch = w + 1, rowBytes = (w + 7) / 8 + 8;
    // Row 0 and column 0 stay zero, so rectangles touching the top or left edge need no special
    // case.
    m->sums.assign(pitch * (h + 1), 0);
    m->bits.assign(rowBytes * h, 0);
    for (size_t y = 0; y < h; ++y) {
        const uint32_t* row = tex.argb.data() + y * w;
        const uint32_t* above = m->sums.data() + y * pitch;
        uint32_t* sum = m->sums.data() + (y + 1) * pitch;
        uint8_t* bits = m->bits.data() + y * rowBytes;
        uint32_t along = 0;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t drawn = (row[x] & 0xFFFFFFu) != m->keyRgb;
            along += drawn;
            sum[x + 1] = above[x + 1] + along;
            bits[x >> 3] |= static_cast<uint8_t>(drawn << (x & 7));
        }
    }
    KeyMaskView& v = m->view;
    // These pointers hold only while sums and bits are not resized.
    v.sums = m->sums.data();
    v.bits = m->bits.data();
    v.rowBytes = rowBytes;
    v.width = tex.width;
    v.height = tex.height;
    v.opaque = m->sums.back();
    // A side of 256 gives 32 - 8 = 24, so u >> 24 is its texel.
    const auto shiftOf = [](size_t side) { return (side & (side - 1)) == 0 && side <= 65536 ? 32 - __builtin_ctzll(side) : -1; };
    v.shiftU = shiftOf(w);
    v.shiftV = shiftOf(h);
    return m;
}

void UpdateKeyMask(const Texture& tex) {
    if (!tex.transparencyOn) return;  // a mask kept from before does no harm: it is asked only with the key on
    const auto powerOfTwo = [](int side) { return side > 0 && side <= 65536 && (side & (side - 1)) == 0; };
    if (!powerOfTwo(tex.width) || !powerOfTwo(tex.height)) return;
    const uint32_t key = tex.transparentArgb & 0xFFFFFFu;
    // Texels rewritten in the same buffer are noticed only through a changed revision.
    if (tex.keyMask != nullptr && tex.keyMask->Fits(tex, key)) return;
    tex.keyMask = MakeKeyMask(tex, key);
}

}  // namespace plat::r3d
