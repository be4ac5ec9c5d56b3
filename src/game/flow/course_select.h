// course_select.h - the course screen: "コース選択▲▼" over a 3D preview of the
// current course, which swings about whenever the entry changes.
#pragma once

class MenuSounds;

// The chosen course, 1 to the course count; -1 when cancelled; 0 when the program
// is closing. Reads player 1's controls.
int RunCourseSelect(MenuSounds& sounds);
