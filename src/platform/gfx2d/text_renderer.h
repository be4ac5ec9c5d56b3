// text_renderer.h - GDI-like text on a Surface, built on FreeType and fontconfig.
// Cells as a Japanese GDI font has them: the cell width is the width of a
// half-width character, a full-width character is two cells wide, the cell
// height is ascent + descent; the first cell's top-left is at (x, y). Fonts and
// rasterised glyphs are cached, so drawing a string costs no font load.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/surface.h"
#include "platform/types.h"

namespace plat {

struct TextStyle {
    int cellWidth = 8;    // <= 0: half the cell height
    int cellHeight = 16;  // 0: 16; negative: its magnitude
    COLORREF colour = 0xFFFFFF;
    bool opaque = false;       // fill each line's cells with background first
    COLORREF background = 0;
    const char* faceName = "";  // "標準ゴシック" and unknown names map to a Japanese font
};

// Draws UTF-8 text: the first line's cells start at (x, y), each "\n" starts a
// new line one cell height lower at x again. Nothing outside clip (intersected
// with the surface) is written.
void DrawText(Surface& target, int x, int y, const char* text, const TextStyle& style, const Rect& clip);

// Width in pixels of the widest line of the text in that style.
int TextWidth(const char* text, const TextStyle& style);

// Cells a character takes: 1 for half-width (ASCII, half-width katakana),
// 2 for every other (full-width) character, as a double-byte encoding counts it.
int CharCells(uint32_t codepoint);

// Decodes one UTF-8 character at s (which must not be at its terminating NUL).
// Returns the bytes it takes (at least 1); a malformed sequence gives U+FFFD
// for one byte.
int DecodeUtf8(const char* s, uint32_t* codepoint);

// Length of the text as a double-byte encoding counts it: 2 per full-width
// character, 1 per half-width one.
int DoubleByteLength(const char* text);

// The longest prefix of s[0..len) that does not end inside a UTF-8 sequence.
size_t Utf8SafeLength(const char* s, size_t len);

// Path of the font file that a face name maps to (empty if none at all).
const char* ResolvedFontFile(const char* faceName);

}  // namespace plat
