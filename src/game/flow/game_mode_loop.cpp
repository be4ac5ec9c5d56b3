// game_mode_loop.cpp - the mode loop, for now the brand logo screen over and over
// (30 frames, or until a skip key) until the program closes. The title, the menu
// and the races take their places here as they arrive.
#include "game/flow/game_mode_loop.h"

#include "display/present.h"
#include "game/flow/brand_logo.h"
#include "game/flow/game_thread.h"

void GameModeLoop() {
    while (!quitRequested.load()) {
        bool skipRequested = false;
        for (int i = 1; !quitRequested.load() && i <= 30; ++i) {
            WaitNextFrame();
            DrawBrandLogo(skipRequested);
            PresentFrame();
            if (skipRequested) break;
        }
    }
}
