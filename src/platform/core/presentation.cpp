// presentation.cpp - the scaling arithmetic, the scaler and the scaling setting
// (see presentation.h), shared by both backends.
#include "platform/presentation.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {
namespace {

// Fits a picture into an output of another size, keeping its proportions, and scales the pixels.
// FitPicture chooses the rectangle, ScaleTaps works out for one axis which source pixels feed each
// output pixel, and PictureScaler keeps these tables between frames and applies them across and
// then down. The mode comes from CurrentScaleMode, where the environment overrides the stored
// setting; that setting is atomic, while a PictureScaler holds unguarded buffers and must not be
// used by two threads at once. ValidUtf8 is separate and cleans text.
std::atomic<int> scaleSetting{static_cast<int>(ScaleMode::Sharp)};

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the first end of either string, so this is true only if both ended
    // together; "sharp" does not equal "sharper".
    return *a == *b;
}

// a and b mixed with weight w of b (0..256), per channel of 0RGB.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    // Red and blue are mixed in one multiplication: each has eight free bits above it, and the
    // weights add up to 256, so a channel reaches at most 255 * 256 and cannot spill into its
    // neighbour. Mixing 0 and 255 with w = 128 gives 127. A weight above 256 would wrap v.
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return rb | g;
}

}  // namespace

// Leaves mode untouched when it returns false. Null is accepted as "no name", so the result of
// getenv can be passed directly.
bool ParseScaleMode(const char* name, ScaleMode& mode) {
    if (name == nullptr) return false;
    if (EqualNoCase(name, "sharp")) mode = ScaleMode::Sharp;
    else if (EqualNoCase(name, "smooth")) mode = ScaleMode::Smooth;
    else if (EqualNoCase(name, "nearest")) mode = ScaleMode::Nearest;
    else return false;
    return true;
}

bool SetScaleSetting(const char* name) {
    ScaleMode mode;
    if (!ParseScaleMode(name, mode)) return false;
    scaleSetting.store(static_cast<int>(mode));
    return true;
}

ScaleMode CurrentScaleMode() {
    ScaleMode mode;
    // Read anew at each call; an unset or unknown value falls through to the stored setting.
    if (ParseScaleMode(std::getenv("KORRIN_SCALE"), mode)) return mode;
    return static_cast<ScaleMode>(scaleSetting.load());
}

// For 640x480 into 1920x1080 the height limits: h = 1080, w = 1440, left = 240, so dst spans 240
// to 1680. The prescale in sharp mode is the whole number of times the picture fits, here min(1440
// / 640, 1080 / 480) = 2. Sizes of zero or less give the default layout.
PictureLayout FitPicture(int srcW, int srcH, int outW, int outH, ScaleMode mode) {
    PictureLayout l;
    if (srcW <= 0 || srcH <= 0 || outW <= 0 || outH <= 0) return l;
    int w, h;
    // Integer arithmetic, so that the size that fits is exact: the full width when
    // the output is relatively taller than the picture, else the full height.
    if (int64_t(outW) * srcH <= int64_t(outH) * srcW) {
        w = outW;
        h = static_cast<int>((int64_t(outW) * srcH + srcW / 2) / srcW);
    } else {
        h = outH;
        w = static_cast<int>((int64_t(outH) * srcW + srcH / 2) / srcH);
    }
    // Rounding may bring the shorter side of a very narrow picture down to 0; at least one pixel
    // is kept.
    w = std::clamp(w, 1, outW);
    h = std::clamp(h, 1, outH);
    const int left = (outW - w) / 2, top = (outH - h) / 2;
    l.dst = Rect{left, top, left + w, top + h};
    if (mode == ScaleMode::Sharp) l.prescale = std::max(1, std::min(w / srcW, h / srcH));
    return l;
}

std::vector<ScaleTap> ScaleTaps(int srcLen, int dstLen, ScaleMode mode, int prescale) {
    std::vector<ScaleTap> taps(static_cast<size_t>(std::max(dstLen, 0)));
    if (srcLen <= 0 || dstLen <= 0) return taps;
    if (mode == ScaleMode::Nearest) {
        for (int x = 0; x < dstLen; ++x) {
            // The source pixel under the output pixel's centre, in integers: 2 pixels onto 4 give
            // 0, 0, 1, 1.
            const int a = static_cast<int>((int64_t(2 * x + 1) * srcLen) / (int64_t(2) * dstLen));
            taps[x] = ScaleTap{a, a, 0};
        }
        return taps;
    }
    // Sharp: the picture enlarged `prescale` times by repeating pixels, then that
    // filtered bilinearly to the output; smooth is the same with no enlargement.
    // Output pixel centres are mapped onto the enlarged picture's pixel centres.
    const int k = mode == ScaleMode::Sharp ? std::max(prescale, 1) : 1;
    const int big = srcLen * k;
    const double step = static_cast<double>(big) / dstLen;
    for (int x = 0; x < dstLen; ++x) {
        // Two pixels onto five with prescale 2: big = 4, step = 0.8. Output 2 lands at u = 1.5,
        // between enlarged pixels 1 and 2, which are source pixels 0 and 1, and is mixed half and
        // half. Output 1 lands at 0.7, between two copies of pixel 0, and stays unmixed. That
        // keeps edges narrow in sharp mode.
        double u = (x + 0.5) * step - 0.5;
        // When enlarging, the outermost centres fall outside the picture (output 0 above gives
        // -0.1); they take the edge pixel.
        u = std::clamp(u, 0.0, static_cast<double>(big - 1));
        const int i0 = static_cast<int>(std::floor(u));
        const int i1 = std::min(i0 + 1, big - 1);
        int weight = static_cast<int>(std::lround((u - i0) * 256.0));
        int a = i0 / k, b = i1 / k;
        // Rounding can reach a full 256, which means the second pixel alone.
        if (weight >= 256) {
            a = b;
            weight = 0;
        }
        if (a == b) weight = 0;
        // From here on weight 0 and a == b mean the same, so the scaler need test only the weight.
        if (weight == 0) b = a;
        taps[x] = ScaleTap{a, b, weight};
    }
    return taps;
}

void PictureScaler::HorizontalRow(const uint32_t* srcRow, uint32_t* line) const {
    const int n = static_cast<int>(xTaps_.size());
    if (xPlain_) {
        for (int x = 0; x < n; ++x) line[x] = srcRow[xTaps_[x].a];
        return;
    }
    for (int x = 0; x < n; ++x) {
        const ScaleTap& t = xTaps_[x];
        line[x] = t.weight == 0 ? srcRow[t.a] : Mix(srcRow[t.a], srcRow[t.b], static_cast<uint32_t>(t.weight));
    }
}

// Pitches count pixels, not bytes. Every pixel of the output's width is written, black outside the
// picture, but padding between outW and outPitch is left alone.
void PictureScaler::Scale(const uint32_t* src, int srcPitch, int srcW, int srcH, uint32_t* out, int outPitch,
                          int outW, int outH, ScaleMode mode) {
    // Tables and line buffers are rebuilt only when a size or the mode changes; their lengths must
    // match layout_, so these are always replaced together.
    if (srcW != srcW_ || srcH != srcH_ || outW != outW_ || outH != outH_ || mode != mode_) {
        srcW_ = srcW;
        srcH_ = srcH;
        outW_ = outW;
        outH_ = outH;
        mode_ = mode;
        layout_ = FitPicture(srcW, srcH, outW, outH, mode);
        const int w = layout_.dst.right - layout_.dst.left, h = layout_.dst.bottom - layout_.dst.top;
        xTaps_ = ScaleTaps(srcW, w, mode, layout_.prescale);
        yTaps_ = ScaleTaps(srcH, h, mode, layout_.prescale);
        xPlain_ = std::all_of(xTaps_.begin(), xTaps_.end(), [](const ScaleTap& t) { return t.weight == 0; });
        lineA_.assign(static_cast<size_t>(w), 0);
        lineB_.assign(static_cast<size_t>(w), 0);
    }
    if (outW <= 0 || outH <= 0) return;
    const Rect& d = layout_.dst;
    const int w = d.right - d.left;
    const size_t rowBytes = static_cast<size_t>(outW) * 4;
    for (int y = 0; y < d.top; ++y) std::memset(out + static_cast<size_t>(y) * outPitch, 0, rowBytes);
    for (int y = d.bottom; y < outH; ++y) std::memset(out + static_cast<size_t>(y) * outPitch, 0, rowBytes);
    if (w <= 0) return;
    const bool identity = w == srcW && d.bottom - d.top == srcH;
    if (identity && d.left == 0 && w == outW && outPitch == w && srcPitch == w) {
        // The picture at its own size into rows that follow each other: one copy.
        std::memcpy(out + static_cast<size_t>(d.top) * outPitch, src, static_cast<size_t>(w) * srcH * 4);
        return;
    }
    // The row numbers held in lineA_ and lineB_, -1 for none. They start afresh with each call
    // because the picture's contents may have changed although its size has not.
    int lineARow = -1, lineBRow = -1;
    for (int y = d.top; y < d.bottom; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * outPitch;
        std::memset(row, 0, static_cast<size_t>(d.left) * 4);
        std::memset(row + d.right, 0, static_cast<size_t>(outW - d.right) * 4);
        uint32_t* dst = row + d.left;
        if (identity) {
            std::memcpy(dst, src + static_cast<size_t>(y - d.top) * srcPitch, static_cast<size_t>(w) * 4);
            continue;
        }
        const ScaleTap& t = yTaps_[static_cast<size_t>(y - d.top)];
        // Rows of the output share source rows: each source row is filtered
        // across once and kept while the next output rows use it.
        if (t.a != lineARow) {
            if (t.a == lineBRow) {
                // Going down the picture, the old second row often becomes the first: after taps
                // (0, 1) come (1, 2), so row 1 is swapped into place and only row 2 has to be
                // filtered.
                lineA_.swap(lineB_);
                std::swap(lineARow, lineBRow);
            } else {
                HorizontalRow(src + static_cast<size_t>(t.a) * srcPitch, lineA_.data());
                lineARow = t.a;
            }
        }
        if (t.weight == 0) {
            std::memcpy(dst, lineA_.data(), static_cast<size_t>(w) * 4);
            continue;
        }
        if (t.b != lineBRow) {
            HorizontalRow(src + static_cast<size_t>(t.b) * srcPitch, lineB_.data());
            lineBRow = t.b;
        }
        const uint32_t wy = static_cast<uint32_t>(t.weight);
        for (int x = 0; x < w; ++x) dst[x] = Mix(lineA_[x], lineB_[x], wy);
    }
}

// Copies well-formed sequences and puts U+FFFD in place of each byte that does not start one. The
// overlong pair C0 AF yields two replacements: C0 decodes to 0x2F, below the minimum of 0x80, and
// AF alone is no lead byte. Null gives an empty string.
std::string ValidUtf8(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        int len = 0;
        // min is the smallest code point that needs this length. For E3 81 82, cp grows from 3 to
        // 0xC1 to 0x3042, which is above 0x800 and so accepted.
        uint32_t cp = 0, min = 0;
        if (c < 0x80) len = 1, cp = c;
        else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
        bool ok = len > 0;
        for (int i = 1; ok && i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) ok = false;  // also stops at the terminating zero
            else cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid either.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
            p += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a broken lead byte
            // survives and the terminating zero cannot be passed.
            ++p;
        }
    }
    return out;
}

}  // namespace plat
