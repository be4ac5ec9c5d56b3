// title_sequence.h - the start of every pass of the mode loop: the brand logo in
// text (30 frames), then the 3D title (199 frames). A key press skips to the main
// menu; left alone, the sequence ends and the attract demo plays.
#pragma once
#include <string>

class TitleScene;

// 0 when the sequence ran out without a key press; 1 when the player skipped it,
// or when the program is closing.
int RunTitleSequence(TitleScene& scene);

// One frame of the brand logo, "ＫＥＬＯ" white on black; a fresh press of an
// arrow key or Space sets skipRequested. The cancel key and the joysticks are not
// read here.
void DrawBrandLogo(bool& skipRequested);

// Player 1's menu controls without sounds; empty when nothing was pressed.
void ReadTitleInput(std::string& command);
