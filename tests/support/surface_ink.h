// surface_ink.h - where a picture has been drawn on: the bounding box of the
// pixels of a surface that differ from its background, for the text tests of the
// platform and of the display.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/surface.h"

// Bounding box of the pixels that differ from `background` (all zero when none).
inline plat::Rect InkBox(const plat::Surface& s, uint32_t background) {
    plat::Rect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.GetPixel(x, y) != background) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    if (r.left == INT_MAX) return plat::Rect{};
    return r;
}
