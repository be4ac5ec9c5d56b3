// text_label.cpp - menu labels and captions drawn layer by layer with the
// library's text call. Texts are always passed as arguments of "%s", never as
// the format, so a "%" in a label is drawn as it stands.
#include "game/text_label.h"

#include <cstdlib>
#include <utility>

#include "display/text.h"

namespace {

constexpr const char* kFace = "標準ゴシック";
constexpr int kLabelCell = 16;

void RestoreDefaultFont() { SetTextFont(8, 16, 0xFFFFFF, kFace); }

void DrawLayer(int cellWidth, int cellHeight, COLORREF colour, int x, int y, const std::string& text) {
    SetTextFont(cellWidth, cellHeight, colour, kFace);
    DrawTextF(x, y, "%s", text.c_str());
}

// The three layers of a menu label, back to front, at the vertical positions given.
void DrawLabelLayers(int x, int y0, int y1, int y2, COLORREF c0, COLORREF c1, COLORREF c2, const std::string& text) {
    DrawLayer(kLabelCell, kLabelCell, c0, x + 2, y0, text);
    DrawLayer(kLabelCell, kLabelCell, c1, x + 1, y1, text);
    DrawLayer(kLabelCell, kLabelCell, c2, x, y2, text);
    RestoreDefaultFont();
}

}  // namespace

TextLabel::TextLabel(std::string captionText)
    : caption(std::move(captionText)), frontColour(0x0505FF), middleColour(0x00009B), backColour(0x000037),
      glyphSize(64) {}

void TextLabel::Place(int px, int py, const std::string& t) {
    x = px;
    y = py;
    text = t;
}

void TextLabel::DrawBright(int px, int py, const std::string& t) {
    DrawLabelLayers(px, py + 2, py + 1, py, 0x646464, 0xC8C8C8, 0xFFFFFF, t);
}

void TextLabel::DrawDim(int px, int py, const std::string& t) {
    DrawLabelLayers(px, py + 2, py + 1, py, 0xC8C8C8, 0x646464, 0x050505, t);
}

void TextLabel::DrawShaken(int px, int py, const std::string& t) {
    // rand() is taken as the 15-bit value (0..32767) the formula was written for,
    // so that the offset stays within -5..+5 whatever RAND_MAX is here.
    const float r = static_cast<float>(std::rand() & 0x7FFF);
    const float j = (r / 32767.0f - 0.5f) * 10.0f;
    DrawLabelLayers(px, static_cast<int>(py + 2 + j), static_cast<int>(py + 1 + j), static_cast<int>(py + j), 0x646464,
                    0xC8C8C8, 0xFFFFFF, t);
}

void TextLabel::Draw(bool selected) {
    if (selected)
        DrawBright(x, y, text);
    else
        DrawDim(x, y, text);
}

void TextLabel::DrawCaptionGlyph(int gx, int gy, const std::string& glyph) {
    const int s1 = glyphSize;
    DrawLayer(s1, s1, backColour, static_cast<int>(gx - s1), static_cast<int>(gy - s1 * 0.5), glyph);
    const float s2 = static_cast<float>(glyphSize * 0.9);
    DrawLayer(static_cast<int>(s2), static_cast<int>(s2), middleColour, static_cast<int>(gx - s2),
              static_cast<int>(gy - s2 * 0.5), glyph);
    const float s3 = static_cast<float>(glyphSize * 0.8);
    DrawLayer(static_cast<int>(s3), static_cast<int>(s3), frontColour, static_cast<int>(gx - s3),
              static_cast<int>(gy - s3 * 0.5), glyph);
    RestoreDefaultFont();
}

void TextLabel::DrawCaptionText(int tx, int ty, const std::string& t) {
    // i counts as the double-byte text did: 2 per full-width character, 1 per
    // half-width one, while the loop steps by whole UTF-8 characters.
    int i = 0;
    for (size_t at = 0; at < t.size();) {
        int cells = 0;
        const int bytes = NextCharacter(t.c_str() + at, &cells);
        if (bytes == 0) break;  // an embedded NUL ends the text
        DrawCaptionGlyph(static_cast<int>(tx + i * glyphSize * 0.7), ty, t.substr(at, static_cast<size_t>(bytes)));
        at += static_cast<size_t>(bytes);
        i += cells;
    }
}

void TextLabel::DrawCaptionCentred() {
    const int n = DoubleByteLength(caption.c_str());
    if (n <= 0) return;
    const int cx = static_cast<int>(320 - (n - 2) * (glyphSize * 0.7) * 0.5);
    DrawCaptionText(cx, 240, caption);
}
