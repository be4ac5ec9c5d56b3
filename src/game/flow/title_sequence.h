// title_sequence.h - the start of every pass of the mode loop: the brand logo in
// text (30 frames), then the 3D title (199 frames). A key press skips to the main
// menu; left alone, the sequence ends and the attract demo plays.
#pragma once
#include <string>

class TitleScene;

// What the mode loop does next: the attract demo when the sequence ran out
// without a key press, the main menu when the player skipped it (or when the
// program is closing).
constexpr int kTitleRanOut = 0;
constexpr int kTitleSkipped = 1;
int RunTitleSequence(TitleScene& scene);

// One frame of the brand logo, "ＫＥＬＯ" white on black; a fresh press of an
// arrow key or Space sets skipRequested. The cancel key and the joysticks are not
// read here.
void DrawBrandLogo(bool& skipRequested);

// Player 1's menu controls without sounds; empty when nothing was pressed.
void ReadTitleInput(std::string& command);
