// music_select.cpp - the music screen (see music_select.h).
#include "game/flow/music_select.h"

#include <cstdlib>

#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow/file_list.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"

namespace {

const std::string kFolder = std::string(kMusicFolder) + "\\";
// The attract demo's music, for a folder without any .mid file.
constexpr const char* kFallbackName = kMusicPieces[0];

}  // namespace

int MusicStartIndex(int randomValue, int count) {
    // The formula was written for a rand() of 15 bits; glibc's goes to 2^31 - 1, so
    // only the low 15 bits are taken. c is the single-precision 1/32767, a little
    // below the true value, yet 32767 x c still rounds to exactly 1: for r = 32767
    // the product is exactly count, so that one value is held on the last name.
    const float r = static_cast<float>(randomValue & 0x7FFF);
    const float c = static_cast<float>(1.0 / 32767.0);
    const int n = static_cast<int>(r * c * static_cast<float>(count));
    return n < count ? n : (count > 0 ? count - 1 : 0);
}

std::string RunMusicSelect(MenuSounds&) {
    FileList list(kFolder, "*.mid");
    int countdown = 100;
    std::string command;
    list.SetIndex(MusicStartIndex(std::rand(), list.Count()));
    const auto shown = [&list] { return list.Count() > 0 ? list.Current() : std::string(kFallbackName); };

    while (!quitRequested.load()) {
        if (command == kMenuUp) list.Next();  // up goes forward through the list
        if (command == kMenuDown) list.Previous();
        if (command == kMenuConfirm || countdown <= 0 || command == kMenuCancel) {
            ShowNowWait();
            return kFolder + shown();
        }
        command.clear();
        while (command.empty() && !quitRequested.load()) {
            if (--countdown <= 0) break;
            ClearBackBuffer(0);
            DrawTextF(20, 80, "%s", shown().c_str());
            DrawTextF(0, 170, "time %6d", countdown);
            PresentFrame();
            ReadMenuInput(command);
            WaitNextFrame();
        }
    }
    return std::string();
}
