// car_select.cpp - the car screen (see car_select.h).
#include "game/flow/car_select.h"

#include <string>
#include <vector>

#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/selection_preview.h"
#include "game/text_label.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/record_texts.h"
#include "platform/language.h"

namespace {

// The names and the marker both take their height from here, which keeps them level: car 1 lies at
// y = 40, car 3 at y = 80.
int ListY(int number) { return 20 * number + 20; }

}  // namespace

int RunCarSelect(MenuSounds& sounds, int player, int recordsCourse) {
    return RunCarSelectWithKeys(sounds, player, player, recordsCourse);
}

// Builds the name list once, then hands RunEntryChooser a callback that shows one car until a
// command or a quit arrives. player picks the heading and the trace name; keysOf alone picks whose
// controls are read.
int RunCarSelectWithKeys(MenuSounds&, int player, int keysOf, int recordsCourse) {
    CarCatalogue cars;
    std::vector<TextLabel> names;
    for (int n = 1; n <= cars.carCount; ++n) {
        // SelectCar takes its number by reference and may change it, so it gets a copy and the
        // loop counter stays intact.
        int entry = n;
        cars.SelectCar(entry);
        TextLabel label;
        label.Place(10, ListY(n), plat::Tr("car", cars.displayName.c_str()));
        names.push_back(label);
    }

    return RunEntryChooser([&](int& number, std::string& command) {
        // Must come first: up from car 1 arrives as 0 and becomes the last car here, before number
        // picks the records, marker and highlighted name.
        cars.SelectCar(number);
        NoteFlow(player == 2 ? "car2-shown" : "car1-shown", std::to_string(number));
        // Built from the selected car's model file and kept for this entry only; the next command
        // ends the callback and with it the preview.
        SelectionPreview preview(cars.modelFile, kPreviewSlotA, kGarageModel, kPreviewSlotB);
        TextLabel heading;
        // This car's records on the chosen course, below the list.
        const std::string bestRace = recordsCourse > 0 ? CarBestRaceText(recordsCourse, number) : std::string();
        const std::string bestLap = recordsCourse > 0 ? CarBestLapText(recordsCourse, number) : std::string();
        while (command.empty() && !quitRequested.load()) {
            preview.DrawCarFrame();
            heading.DrawBright(0, 0, plat::Tr("car screen", "CarSelect　▲▼で選択"));
            heading.DrawBright(500, 0, player == 2 ? "2Player" : "1Player");
            DrawTextF(0, ListY(number), "%s", "■");
            // names counts from 0 and cars from 1, so car 3 is names[2].
            for (size_t i = 0; i < names.size(); ++i)
                names[i].Draw(static_cast<int>(i) + 1 == number);
            if (!bestRace.empty()) DrawTextF(10, 436, "%s", bestRace.c_str());
            if (!bestLap.empty()) DrawTextF(10, 456, "%s", bestLap.c_str());
            PresentFrame();
            if (keysOf == 2) ReadMenuInputPlayer2(command);
            else ReadMenuInput(command);
            WaitNextFrame();
        }
    });
}
