// game_mode_loop.cpp - the top of the game thread: logo and title, main menu, then
// the chosen mode (or the attract demo), and back to the logo, until the program
// closes. Every screen's objects live only for its call, so each one loads its own
// models and sounds and releases them on return.
//
// The loop tests quitRequested only at its head: a screen left because the
// program is closing returns its quit result, and the steps after it in the same
// pass are still entered and leave at their first test.
#include "game/flow/game_mode_loop.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/diagnostics.h"
#include "game/data_files.h"
#include "game/flow/car_select.h"
#include "game/flow/course_select.h"
#include "game/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_controls.h"
#include "game/flow/music_select.h"
#include "game/flow/net_play.h"
#include "game/flow/title_scene.h"
#include "game/flow/title_sequence.h"
#include "game/race/catalogue.h"
#include "game/race/race_one_player.h"
#include "game/race/race_two_player.h"
#include "game/race/record_list.h"
#include "platform/files.h"
#include "platform/language.h"

namespace {

const std::string kDemoMusic = std::string(kMusicFolder) + "\\" + kMusicPieces[0];
constexpr const char* kDemoReplay = "zdemo.txt";
// Beside the data in a development tree; in the player's data folder when the
// game's folder is not writable (an installed copy).
std::string RecordedRace() { return plat::WritableFilePath("zzz.txt"); }

int TitleSequence() {
    TitleScene scene;
    const int mode = RunTitleSequence(scene);
    NoteFlow("title", std::to_string(mode));
    return mode;
}

int MainMenu() {
    MenuSounds sounds;
    const int mode = RunMainMenu(sounds);
    NoteFlow("menu", std::to_string(mode));
    return mode;
}

int CourseSelect() {
    MenuSounds sounds;
    const int course = RunCourseSelect(sounds);
    NoteFlow("course", std::to_string(course));
    return course;
}

// recordsCourse: the course whose records the screen shows (0: none).
int CarSelect(int player, int recordsCourse = 0) {
    MenuSounds sounds;
    const int car = RunCarSelect(sounds, player, recordsCourse);
    NoteFlow(player == 2 ? "car2" : "car1", std::to_string(car));
    return car;
}

std::string MusicSelect() {
    MenuSounds sounds;
    std::string music = RunMusicSelect(sounds);
    NoteFlow("music", music);
    return music;
}

// The numbers as the races will use them: 0 or less is the last entry, past the
// last is the first.
void BringIntoRange(int& course, int& car) {
    CarCatalogue cars;
    cars.SelectCar(car);
    CourseCatalogue courses;
    courses.SelectCourse(course);
}

bool ReplayRace(const std::string& music, int course, int car, int laps, int replayMode,
                const std::string& file) {
    NoteFlow(replayMode == kReplayRecord ? "race-record" : "race-replay",
             file + " course " + std::to_string(course) + " car " + std::to_string(car) + " laps " +
                 std::to_string(laps));
    return RunReplayRace(music, course, car, laps, replayMode, file);
}

// Course, player 1's car and music, as modes 1 and 2 ask them; false when the
// player cancelled one of the screens.
bool SelectOnePlayerRace(int& course, int& car, std::string& music) {
    course = CourseSelect();
    if (course == -1) return false;
    car = CarSelect(1, course);
    if (car == -1) return false;
    music = MusicSelect();
    return true;
}

void RunMode(int mode) {
    int course = 0, car = 0, car2 = 0;
    std::string music;
    switch (mode) {
    case kModeAttractDemo:
        // Course and car come from the replay file.
        ReplayRace(kDemoMusic, 0, 0, 3, kReplayPlayBack, kDemoReplay);
        break;
    case kModeOnePlayer:
        if (!SelectOnePlayerRace(course, car, music)) break;
        BringIntoRange(course, car);
        NoteFlow("race-one-player", "course " + std::to_string(course) + " car " + std::to_string(car));
        RunOnePlayerRace(music, course, car);
        break;
    case kModeRecordRace:
        if (!SelectOnePlayerRace(course, car, music)) break;
        // The race just driven, at once; unsaved, the file holds an older one.
        if (ReplayRace(music, course, car, 3, kReplayRecord, RecordedRace()))
            ReplayRace(music, course, car, 3, kReplayPlayBack, RecordedRace());
        else {
            DebugLog("記録を保存できなかったため、再生を行いません\n");
            // The player is told, not only the log: the drive just made is lost.
            // Not while the game closes, where nobody would answer the box.
            if (!quitRequested.load())
                ShowError(plat::Tr("record", "記録を保存できませんでした: %s"), RecordList::LastSaveFailure().c_str());
        }
        break;
    case kModeReplay:
        music = MusicSelect();
        // With a session open, the last networked race if there is one.
        if (NetPlayActive() && RunNetReplay(music)) break;
        // 99 laps: the replay ends when its records do.
        ReplayRace(music, 1, 1, 99, kReplayPlayBack, RecordedRace());
        break;
    case kModeTwoPlayer: {
        if (NetPlayActive()) {
            RunNetVersus();
            break;
        }
        course = CourseSelect();
        if (course == -1) break;
        car = CarSelect(1);
        if (car == -1) break;
        car2 = CarSelect(2);
        if (car2 == -1) break;
        music = MusicSelect();
        CarCatalogue cars1, cars2;
        cars1.SelectCar(car);
        cars2.SelectCar(car2);
        CourseCatalogue courses;
        courses.SelectCourse(course);
        NoteFlow("race-two-player", "course " + std::to_string(course) + " car " + std::to_string(car) +
                                        " car2 " + std::to_string(car2));
        RunTwoPlayerRace(music, course, car, car2);
        break;
    }
    default:
        break;
    }
}

}  // namespace

void GameModeLoop() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    while (!quitRequested.load()) {
        const int next = TitleSequence();
        RunMode(next == kTitleSkipped ? MainMenu() : kModeAttractDemo);
    }
}
