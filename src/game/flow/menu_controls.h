// menu_controls.h - what every menu screen shares: the three menu sounds, the
// reading of each player's keys and joystick into a menu command (with its click),
// the short "NOW WAIT" transition played on every confirm and cancel, and the
// loop of a screen that chooses one numbered entry.
#pragma once
#include <functional>
#include <string>

// The menu commands; the empty string means that nothing was pressed.
inline constexpr const char* kMenuUp = "↑";
inline constexpr const char* kMenuDown = "↓";
inline constexpr const char* kMenuLeft = "←";
inline constexpr const char* kMenuRight = "→";
inline constexpr const char* kMenuConfirm = "○";
inline constexpr const char* kMenuCancel = "×";

// Loads the three kMenuSounds (data_files.h) into sound slots 1 to 3 at full volume.
// Destruction releases nothing: the sounds stay in their slots until a later load
// replaces them. Each menu screen is handed a fresh one by the mode loop.
class MenuSounds {
public:
    MenuSounds();
};

// Player 1: arrows, Space (confirm), B (cancel), then joystick 0. The last control
// found just pressed wins; its sound is played.
void ReadMenuInput(std::string& command);
// Player 2: 2, Q, 1, W, Z (confirm), X (cancel), then joystick 1.
void ReadMenuInputPlayer2(std::string& command);
// The mapping alone, without a sound: player 1 or 2's command of this frame.
std::string ReadMenuCommand(int player);
// Slot 1 for the arrows, 2 for confirm, 3 for cancel; nothing for "".
void PlayMenuSound(const std::string& command);

// The transition screen: five frames of jittering "ＮＯＷ　ＷＡＩＴ" over a blue
// grid sliding to the lower right, then one black frame.
void ShowNowWait();

// The loop of a screen choosing one numbered entry (the course and car screens).
// The number starts at 1; up lowers it, down raises it. Confirm gives it and
// cancel -1, each after ShowNowWait; 0 when the program is closing. Between
// commands showEntry brings the number into range, shows that entry and returns
// once command holds the next command or the program is closing.
int RunEntryChooser(const std::function<void(int& number, std::string& command)>& showEntry);
