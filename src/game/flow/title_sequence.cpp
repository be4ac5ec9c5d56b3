// title_sequence.cpp - the brand logo and the 3D title, one frame counter for both.
#include "game/flow/title_sequence.h"

#include "app/game_settings.h"
#include "app/input.h"
#include "display/present.h"
#include "display/text.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/title_scene.h"

namespace {

constexpr int kLogoFrames = 30;
constexpr int kLastFrame = 230;  // of the shared counter: 199 frames of the 3D title

}  // namespace

void DrawBrandLogo(bool& skipRequested) {
    ClearBackBuffer(0);
    // Four full-width characters of 16 pixels, centred on x = 320.
    DrawTextF(288, 202, "%s", "ＫＥＬＯ");
    // Every key is polled each frame, in this order, so each one's code advances.
    const PlayerKeys& p1 = CurrentGameSettings().keys[0];
    const int keys[] = {p1.up, p1.down, p1.left, p1.right, p1.throttle};
    for (int key : keys)
        if (KeyState(key) == 2) skipRequested = true;
}

void ReadTitleInput(std::string& command) { command = ReadMenuCommand(1); }

int RunTitleSequence(TitleScene& scene) {
    int i = 0;
    while (!quitRequested.load()) {
        if (++i > kLogoFrames) break;
        WaitNextFrame();
        DrawBrandLogo(scene.skipRequested);
        PresentFrame();
        if (scene.skipRequested) break;
    }
    // The counter goes on from the logo, so a skip there leaves one title frame.
    while (!quitRequested.load()) {
        if (++i > kLastFrame) return kTitleRanOut;
        WaitNextFrame();
        scene.DrawFrame();
        PresentFrame();
        std::string command;
        ReadTitleInput(command);
        if (!command.empty()) scene.skipRequested = true;
        if (scene.skipRequested) break;
    }
    return kTitleSkipped;
}
