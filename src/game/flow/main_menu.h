// main_menu.h - the main menu: four modes over the spinning 3D title, with a
// time-out of 200 frames whatever the player does.
#pragma once

class MenuSounds;

// The game modes, numbered as the menu's entries from the top; the attract demo
// is what runs when no entry was chosen.
constexpr int kModeAttractDemo = 0;
constexpr int kModeOnePlayer = 1;    // "1P Game"
constexpr int kModeRecordRace = 2;   // "1p_Rec": a race recorded, then played back
constexpr int kModeReplay = 3;       // "RePlay": the last recorded race
constexpr int kModeTwoPlayer = 4;    // "Sumple VS"

// The chosen mode; kModeAttractDemo when cancelled, timed out, or the program
// is closing. The sounds are the caller's, loaded for this screen.
int RunMainMenu(MenuSounds& sounds);
