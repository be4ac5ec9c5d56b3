// text.cpp - the 2D drawing calls on the back buffer: formatted text in the
// text state (textState), the full clear, lines, filled rectangles and
// the frame-rate read-out. Text goes through the platform's text renderer,
// which keeps fonts and glyphs cached across calls.
#include "display/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/picture_record.h"
#include "platform/gfx2d/text_renderer.h"

TextState textState;
std::atomic<float> measuredFrameRate{0.0f};

namespace {

constexpr int kCopyPen = 13;
constexpr size_t kTextBuffer = 512;

plat::TextStyle CurrentStyle() {
    plat::TextStyle style;
    style.cellWidth = textState.cellWidth;
    style.cellHeight = textState.cellHeight;
    style.colour = textState.textColour;
    style.opaque = textState.backgroundMode == kOpaque;
    style.background = textState.backgroundColour;
    style.faceName = textState.faceName;
    return style;
}

// The mix of a pen colour with the pixel under it for the raster operations a
// display may be given (rasterOp); the game itself only ever draws with copy.
uint32_t Mix(int op, uint32_t pen, uint32_t dst, uint32_t allOnes) {
    switch (op) {
    case 1: return 0;                            // black
    case 6: return ~dst & allOnes;               // not
    case 7: return (pen ^ dst) & allOnes;        // xor pen
    case 9: return pen & dst;                    // mask pen
    case 11: return dst;                         // nop
    case 15: return pen | dst;                   // merge pen
    case 16: return allOnes;                     // white
    default: return pen;                         // copy pen and the rest
    }
}

void PutPixel(plat::Surface& s, const plat::Rect& clip, int x, int y, uint32_t pen, int op, uint32_t allOnes) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    s.SetPixel(x, y, op == kCopyPen ? pen : Mix(op, pen, s.GetPixel(x, y), allOnes));
}

uint32_t AllOnes(const plat::Surface& s) { return s.BitsPerPixel() == 32 ? 0xFFFFFFu : 0xFFFFu; }

// The style at the modern display's 2D scale: the cells as the font state gives
// them (0 and negative heights, widths of 0 read as the renderer reads them),
// scaled, so that FreeType rasterizes the glyphs at the size they are seen.
plat::TextStyle ScaledStyle(plat::TextStyle style, const Display::Area2D& area) {
    const int h = style.cellHeight == 0 ? 16 : std::abs(style.cellHeight);
    const int w = style.cellWidth <= 0 ? h / 2 : style.cellWidth;
    style.cellHeight = area.Length(h);
    style.cellWidth = area.Length(w);
    return style;
}

// A point of the 2D coordinates on the back buffer (modern: in the centred area).
void MapPoint(int& x, int& y) {
    if (!display->modern) return;
    x = display->Layout2D().X(x);
    y = display->Layout2D().Y(y);
}

// A light colour, which a dark edge sets off (a dark one it would only thicken).
bool IsLight(COLORREF c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return 2 * r + 5 * g + b >= 8 * 0x80;
}

// Modern: a light text over the picture gets a dark edge all round, a pixel per
// 640 x 480 pixel, so that white on a white kerb stays legible.
void DrawOutlinedText(plat::Surface& surface, int x, int y, const char* text, const plat::TextStyle& style,
                      const plat::Rect& clip, const Display::Area2D& area) {
    if (!style.opaque && IsLight(style.colour)) {
        plat::TextStyle edge = style;
        edge.colour = 0x000000;
        const int d = area.Length(1);
        static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& o : kAround) plat::DrawText(surface, x + o[0] * d, y + o[1] * d, text, edge, clip);
    }
    plat::DrawText(surface, x, y, text, style, clip);
}

}  // namespace

void SetTextFont(int cellWidth, int cellHeight, COLORREF textColour, const char* faceName) {
    textState.cellWidth = cellWidth;
    textState.cellHeight = cellHeight;
    textState.textColour = textColour;
    const char* name = faceName ? faceName : "";
    size_t n = plat::Utf8SafeLength(name, std::min(std::strlen(name), sizeof(textState.faceName) - 1));
    std::memcpy(textState.faceName, name, n);
    textState.faceName[n] = '\0';
}

void SetTextBackground(int mode, COLORREF colour) {
    textState.backgroundMode = mode;
    textState.backgroundColour = colour;
}

void SetTextCentred(int on) { textState.centred = on; }

int MeasureText(const char* text) { return plat::TextWidth(text, CurrentStyle()); }

void DrawTextF(int x, int y, const char* format, ...) {
    plat::Rect clip;
    plat::Surface* surface = display->GetBackBufferDC(&clip);
    if (surface == nullptr || format == nullptr) return;

    char text[kTextBuffer] = {};
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (wanted < 0) text[0] = '\0';
    // A text cut to the buffer must not end in half a character.
    size_t length = std::strlen(text);
    text[plat::Utf8SafeLength(text, length)] = '\0';

    const plat::TextStyle style = CurrentStyle();
    if (picture_record::Enabled()) {
        picture_record::Add([x, y, text = std::string(text), state = textState] {
            const TextState saved = textState;
            textState = state;
            DrawTextF(x, y, "%s", text.c_str());
            textState = saved;
        });
    }
    if (display->modern) {
        const Display::Area2D& area = display->Layout2D();
        const plat::TextStyle scaled = ScaledStyle(style, area);
        const int sx = textState.centred
                           ? area.left + (area.Length(display->width) - plat::TextWidth(text, scaled)) / 2
                           : area.X(x);
        DrawOutlinedText(*surface, sx, area.Y(y), text, scaled, clip, area);
        display->ReleaseBackBufferDC(surface);
        return;
    }
    if (textState.centred) x = (display->width - plat::TextWidth(text, style)) / 2;
    plat::DrawText(*surface, x, y, text, style, clip);
    display->ReleaseBackBufferDC(surface);
}

float DrawFrameRate(int x, int y) {
    const int wasCentred = textState.centred;
    textState.centred = 0;
    DrawTextF(x, y, "%.1f", static_cast<double>(measuredFrameRate.load()));
    textState.centred = wasCentred;
    return measuredFrameRate.load();
}

int ClearBackBuffer(COLORREF colour) {
    if (picture_record::Enabled()) picture_record::Add([colour] { ClearBackBuffer(colour); });
    plat::Surface* back = display->BackSurface();
    if (back == nullptr || back->IsLost()) return 0;
    back->Fill(display->ColourToPixel(back, colour));
    return 1;
}

int DrawLine(int x1, int y1, int x2, int y2, COLORREF colour) {
    if (picture_record::Enabled()) picture_record::Add([=] { DrawLine(x1, y1, x2, y2, colour); });
    plat::Rect clip;
    plat::Surface* s = display->GetBackBufferDC(&clip);
    if (s == nullptr) return 0;
    clip = plat::Rect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, s->Width()),
                      std::min(clip.bottom, s->Height())};
    MapPoint(x1, y1);
    MapPoint(x2, y2);
    const uint32_t pen = s->ColourToPixel(colour), ones = AllOnes(*s);
    // Steps along the major axis from the first point up to, not including, the
    // end point; the minor coordinate is the nearest pixel to the ideal line.
    // Only the steps whose major coordinate lies in the clip rectangle are
    // walked, so a line reaching far outside costs no more than one across it.
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t steps = std::llabs(major);
    const int64_t m0 = xMajor ? x1 : y1, n0 = xMajor ? y1 : x1;
    const int64_t lo = xMajor ? clip.left : clip.top, hi = (xMajor ? clip.right : clip.bottom) - 1;
    const int64_t dir = major >= 0 ? 1 : -1;
    int64_t first = dir > 0 ? lo - m0 : m0 - hi, last = dir > 0 ? hi - m0 : m0 - lo;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t num = 2 * i * minor;
        // Rounded num / (2 * steps), halves away from zero.
        const int64_t offset = (num >= 0 ? num + steps : num - steps) / (2 * steps);
        const int64_t m = m0 + dir * i, n = n0 + offset;
        if (n < INT32_MIN || n > INT32_MAX) continue;
        if (xMajor)
            PutPixel(*s, clip, int(m), int(n), pen, display->rasterOp, ones);
        else
            PutPixel(*s, clip, int(n), int(m), pen, display->rasterOp, ones);
    }
    display->ReleaseBackBufferDC(s);
    return 1;
}

int FillRectangle(int left, int top, int right, int bottom, COLORREF colour) {
    if (picture_record::Enabled()) picture_record::Add([=] { FillRectangle(left, top, right, bottom, colour); });
    if (left >= display->clipRight || top >= display->clipBottom || right < display->clipLeft ||
        bottom < display->clipTop)
        return 0;
    left = std::max(left, display->clipLeft);
    top = std::max(top, display->clipTop);
    right = std::min(right, display->clipRight);
    bottom = std::min(bottom, display->clipBottom);

    plat::Rect clip;
    plat::Surface* s = display->GetBackBufferDC(&clip);
    if (s == nullptr) return 0;
    MapPoint(left, top);
    MapPoint(right, bottom);
    const plat::Rect r{std::max(left, clip.left), std::max(top, clip.top), std::min(right, clip.right),
                       std::min(bottom, clip.bottom)};
    const uint32_t pen = s->ColourToPixel(colour);
    if (display->rasterOp == kCopyPen) {
        s->FillRect(r, pen);
    } else {
        const uint32_t ones = AllOnes(*s);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) PutPixel(*s, r, x, y, pen, display->rasterOp, ones);
    }
    display->ReleaseBackBufferDC(s);
    return 1;
}

int NextCharacter(const char* text, int* cells) {
    if (text == nullptr || *text == '\0') {
        if (cells) *cells = 0;
        return 0;
    }
    uint32_t cp;
    int bytes = plat::DecodeUtf8(text, &cp);
    if (cells) *cells = plat::CharCells(cp);
    return bytes;
}

int DoubleByteLength(const char* text) { return text ? plat::DoubleByteLength(text) : 0; }
