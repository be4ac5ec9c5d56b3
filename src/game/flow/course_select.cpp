// course_select.cpp - the course screen (see course_select.h).
#include "game/flow/course_select.h"

#include <string>

#include "display/present.h"
#include "display/text.h"
#include "game/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/selection_preview.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/record_texts.h"
#include "platform/language.h"

// RunEntryChooser keeps the course number and handles up, down, confirm and cancel; the callback
// shows one course and returns when a command arrives or the program closes. Left and right also
// end the callback, so they rebuild the same course's preview.
int RunCourseSelect(MenuSounds&) {
    CourseCatalogue courses;
    return RunEntryChooser([&courses](int& number, std::string& command) {
        // Wraps number in place, so it precedes the lookups that use it and the model file names.
        courses.SelectCourse(number);
        NoteFlow("course-shown", std::to_string(number));
        SelectionPreview preview(courses.trackModelFile, kPreviewSlotA, courses.sceneryModelFile, kPreviewSlotB);
        // Its name and the race to beat, at the foot of the screen.
        const std::string name = plat::Tr("course", courses.displayName.c_str());
        // Fetched once per shown course, not on each frame.
        const std::string best = CourseBestText(number);
        while (command.empty() && !quitRequested.load()) {
            preview.DrawCourseFrame();
            DrawTextF(20, 0, "%s", plat::Tr("course screen", "コース選択▲▼"));
            DrawTextF(20, 436, "%s", name.c_str());
            DrawTextF(20, 456, "%s", best.c_str());
            PresentFrame();
            ReadMenuInput(command);
            WaitNextFrame();
        }
    });
}
