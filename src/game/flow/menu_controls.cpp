// menu_controls.cpp - menu sounds, the two players' menu controls and the
// "NOW WAIT" transition.
#include "game/flow/menu_controls.h"

#include "app/game_settings.h"
#include "app/input.h"
#include "audio/sound_table.h"
#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow/game_thread.h"
#include "game/text_label.h"

namespace {

constexpr int kConfirmButton = 0x04;  // button 3
constexpr int kCancelButton = 0x01;   // button 1

struct ControlRow {
    const char* command;
    int PlayerKeys::*key;  // the player's key for it
    int joystickControl;
};

// Read in this order, keyboard first, then the joystick; the last press wins.
// The keys are the player's driving keys: steering moves left and right, the
// throttle confirms and the brake cancels.
const ControlRow kRows[] = {
    {kMenuUp, &PlayerKeys::up, JoyDirUp},
    {kMenuDown, &PlayerKeys::down, JoyDirDown},
    {kMenuLeft, &PlayerKeys::left, JoyDirLeft},
    {kMenuRight, &PlayerKeys::right, JoyDirRight},
    {kMenuConfirm, &PlayerKeys::throttle, kConfirmButton},
    {kMenuCancel, &PlayerKeys::brake, kCancelButton},
};

}  // namespace

MenuSounds::MenuSounds() {
    LoadWave(1, kMenuSounds[0]);
    LoadWave(2, kMenuSounds[1]);
    LoadWave(3, kMenuSounds[2]);
    SetWaveVolume(1, 100);
    SetWaveVolume(2, 100);
    SetWaveVolume(3, 100);
}

std::string ReadMenuCommand(int player) {
    const int p = player == 2 ? 1 : 0;
    const PlayerKeys& keys = CurrentGameSettings().keys[p];
    std::string command;
    // Every control is polled every frame, so that each one's code advances.
    for (const ControlRow& row : kRows)
        if (KeyState(keys.*row.key) == 2) command = row.command;
    for (const ControlRow& row : kRows)
        if (JoystickState(p, row.joystickControl) == 2) command = row.command;
    return command;
}

void ReadMenuInput(std::string& command) {
    command = ReadMenuCommand(1);
    PlayMenuSound(command);
}

void ReadMenuInputPlayer2(std::string& command) {
    command = ReadMenuCommand(2);
    PlayMenuSound(command);
}

void PlayMenuSound(const std::string& command) {
    if (command.empty()) return;
    if (command == kMenuConfirm) PlayWave(2, 0);
    else if (command == kMenuCancel) PlayWave(3, 0);
    else PlayWave(1, 0);
}

void ShowNowWait() {
    TextLabel label;
    for (int n = 1; n <= 5 && !quitRequested.load(); ++n) {
        ClearBackBuffer(0);
        label.DrawShaken(20, 50, "ＮＯＷ　ＷＡＩＴ");
        const int d = 40 * n;
        for (int y = d; y <= 480; y += 20) DrawLine(0, y, 640, y, 0xC80000);
        for (int x = d; x <= 640; x += 20) DrawLine(x, 0, x, 480, 0xC80000);
        PresentFrame();
        WaitNextFrame();
    }
    ClearBackBuffer(0);
    PresentFrame();
}

int RunEntryChooser(const std::function<void(int& number, std::string& command)>& showEntry) {
    int number = 1;
    std::string command;
    while (!quitRequested.load()) {
        if (command == kMenuUp) --number;
        if (command == kMenuDown) ++number;
        if (command == kMenuConfirm) {
            ShowNowWait();
            return number;
        }
        if (command == kMenuCancel) {
            ShowNowWait();
            return -1;
        }
        // Any other command (none yet, or left and right) shows the entry afresh.
        command.clear();
        showEntry(number, command);
    }
    return 0;
}
