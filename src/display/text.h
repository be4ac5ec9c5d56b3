// text.h - 2D drawing on the back buffer: text with a printf-style call in the
// current font state, a full clear, lines, filled rectangles, the frame rate.
#pragma once
#include <atomic>

#include "platform/types.h"

constexpr int kTransparent = 1;
constexpr int kOpaque = 2;

// The text state of the drawing calls, as the three setters below leave it.
// Set and read by the game thread (and by start-up before it runs).
struct TextState {
    int backgroundMode = 0;
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0;
    int cellHeight = 0;
    int cellWidth = 0;
    int centred = 0;
    char faceName[52] = {};
};
extern TextState textState;

void SetTextFont(int cellWidth, int cellHeight, COLORREF textColour, const char* faceName);
void SetTextBackground(int mode, COLORREF colour);
void SetTextCentred(int on);
// Formats into 512 bytes (cut to fit) and draws at (x, y); "\n" breaks lines.
void DrawTextF(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The frames per second the frame loop measures (main thread), which
// DrawFrameRate shows (game thread).
extern std::atomic<float> measuredFrameRate;
float DrawFrameRate(int x, int y);
int ClearBackBuffer(COLORREF colour);
int DrawLine(int x1, int y1, int x2, int y2, COLORREF colour);
int FillRectangle(int left, int top, int right, int bottom, COLORREF colour);
// Width in pixels of a text in the current font (as measured for centring).
int MeasureText(const char* text);

// Counting as a double-byte encoding does, for position formulas written for it:
// the bytes of the UTF-8 character at text (at least 1; 0 at the end) with the
// cells it takes in *cells (2 for full-width, 1 for half-width) ...
int NextCharacter(const char* text, int* cells);
// ... and the length of a whole text in those units.
int DoubleByteLength(const char* text);
