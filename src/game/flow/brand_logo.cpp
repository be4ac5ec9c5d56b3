// brand_logo.cpp - the brand logo screen: "ＫＥＬＯ" in the default font, white on
// black, centred (four full-width characters of 16 pixels from x = 288).
#include "game/flow/brand_logo.h"

#include "app/input.h"
#include "display/text.h"
#include "platform/vkeys.h"

void DrawBrandLogo(bool& skipRequested) {
    ClearBackBuffer(0);
    DrawTextF(288, 202, "ＫＥＬＯ");
    // Every key is polled each frame, in this order, so each one's code advances.
    const int keys[] = {vk::Up, vk::Down, vk::Left, vk::Right, vk::Space};
    for (int key : keys)
        if (KeyState(key) == 2) skipRequested = true;
}
