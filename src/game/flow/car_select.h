// car_select.h - the car screen of player 1 or 2: the list of car names with a
// marker on the chosen one, over a 3D preview of the car in its garage.
#pragma once

class MenuSounds;

// The chosen car, 1 to the car count; -1 when cancelled; 0 when the program is
// closing. Player 1 reads the arrows, Space, B and joystick 0; player 2 reads
// 2, Q, 1, W, Z, X and joystick 1.
// With recordsCourse (1 to 5), the car's time-attack records on that course are
// shown too.
int RunCarSelect(MenuSounds& sounds, int player, int recordsCourse = 0);
// The screen of the given player read with another player's keys: on a networked
// race each machine's player chooses with player 1's.
int RunCarSelectWithKeys(MenuSounds& sounds, int player, int keysOf, int recordsCourse = 0);
