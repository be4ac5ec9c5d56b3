// course_select.cpp - the course screen (see course_select.h).
#include "game/flow/course_select.h"

#include <string>

#include "display/present.h"
#include "display/text.h"
#include "game/flow/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/selection_preview.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "platform/language.h"

int RunCourseSelect(MenuSounds&) {
    CourseCatalogue courses;
    return RunEntryChooser([&courses](int& number, std::string& command) {
        courses.SelectCourse(number);
        NoteFlow("course-shown", std::to_string(number));
        SelectionPreview preview(courses.trackModelFile, kPreviewSlotA, courses.sceneryModelFile, kPreviewSlotB);
        while (command.empty() && !quitRequested.load()) {
            preview.DrawCourseFrame();
            DrawTextF(20, 0, "%s", plat::Tr("course screen", "コース選択▲▼"));
            PresentFrame();
            ReadMenuInput(command);
            WaitNextFrame();
        }
    });
}
