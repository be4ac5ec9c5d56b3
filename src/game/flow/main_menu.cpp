// main_menu.cpp - the main menu (see main_menu.h).
#include "game/flow/main_menu.h"

#include <string>

#include "display/present.h"
#include "display/text.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/title_scene.h"
#include "platform/language.h"

namespace {

// Counted in passes and not reset by a key press: 200 frames are drawn and the 201st pass leaves
// the loop.
constexpr int kTimeOutFrames = 200;
// Entries carry the numbers of their modes, so the cursor can be returned as the mode itself.
constexpr int kEntries = kModeTwoPlayer;

}  // namespace

int RunMainMenu(MenuSounds&) {
    // The backdrop starts from a standing start and goes with the screen.
    TitleScene backdrop;
    int cursor = kModeOnePlayer;
    int frameCount = 0;
    std::string command;
    while (!quitRequested.load()) {
        if (++frameCount > kTimeOutFrames) break;
        backdrop.DrawFrame();

        SetTextCentred(1);
        DrawTextF(0, 300, "%s", "main menu");
        DrawTextF(0, 320, "%s", "1P Game");
        DrawTextF(0, 340, "%s", "1p_Rec");
        DrawTextF(0, 360, "%s", "RePlay");
        DrawTextF(0, 380, "%s", plat::Tr("menu", "Sumple VS"));
        // Entries are 20 pixels apart below the heading at 300: cursor 1 marks y = 320, cursor 4
        // marks y = 380.
        DrawTextF(0, 300 + 20 * cursor, "%s", "■＿＿＿＿＿＿■");
        SetTextCentred(0);
        PresentFrame();

        ReadMenuInput(command);
        if (command == kMenuUp) --cursor;
        if (command == kMenuDown) ++cursor;
        if (command == kMenuConfirm) {
            ShowNowWait();
            return cursor;
        }
        if (command == kMenuCancel) {
            ShowNowWait();
            return kModeAttractDemo;
        }
        // Wrapped before the next frame draws the marker: up from 1 gives 0, then 4; down from 4
        // gives 5, then 1.
        if (cursor == 0) cursor = kEntries;
        if (cursor == kEntries + 1) cursor = 1;
        WaitNextFrame();
    }
    // Reached on time-out or closing, without the ShowNowWait transition.
    return kModeAttractDemo;
}
