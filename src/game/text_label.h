// text_label.h - the words of the game's screens: menu labels with a two-layer
// drop shadow (bright, dim or shaking) and large three-layer captions made of
// full-width characters (race countdown, results). Drawn with the library's
// text call straight onto the back buffer; a label owns no device resources.
#pragma once
#include <string>

#include "platform/types.h"

class TextLabel {
public:
    // Menu label: no texts yet, grey shadow colours for the caption layers.
    TextLabel() = default;
    // Caption label: glyph size 64, three shades of red.
    explicit TextLabel(std::string captionText);

    void Place(int x, int y, const std::string& text);

    // Menu label styles; they use no field of the label.
    void DrawBright(int x, int y, const std::string& text);
    void DrawDim(int x, int y, const std::string& text);
    void DrawShaken(int x, int y, const std::string& text);
    // Bright when selected, dim otherwise, with the label's own x, y and text.
    void Draw(bool selected);

    // One full-width character: each layer's cell ends at x on the right and is
    // centred on y.
    void DrawCaptionGlyph(int x, int y, const std::string& glyph);
    // A string of full-width characters, glyph by glyph from x.
    void DrawCaptionText(int x, int y, const std::string& text);
    // The caption about the middle of the screen, (320, 240).
    void DrawCaptionCentred();

    int x = 0;
    int y = 0;
    std::string text;
    std::string caption;
    COLORREF frontColour = 0xFAFAFA;
    COLORREF middleColour = 0xC8C8C8;
    COLORREF backColour = 0x6E6E6E;
    int glyphSize = 0;
};
