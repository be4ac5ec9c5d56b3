// main_menu.h - the main menu: four modes over the spinning 3D title, with a
// time-out of 200 frames whatever the player does.
#pragma once

class MenuSounds;

// 1 "1P Game", 2 "1p_Rec", 3 "RePlay", 4 "Sumple VS"; 0 for the attract demo
// (cancelled, timed out, or the program is closing). The sounds are the caller's,
// loaded for this screen.
int RunMainMenu(MenuSounds& sounds);
