// music.cpp - background music through the command-string device: MIDI pieces
// (looped or once), the pause / resume / stop rules the main window applies, the
// end-of-play notification, and the CD, movie and MOD paths, which have no device
// on this machine and report their failures.
#include "audio/music.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "display/present.h"
#include "platform/audio/mci.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"

namespace {

constexpr size_t kCommandSize = 600;
constexpr size_t kReplySize = 32;

// The state of the four music devices. The game thread plays and stops, the
// main thread pauses, resumes and handles the end; they do not meet in practice
// (the frames stop while the window is inactive), and atomics keep each flag
// itself whole. cdFrom and cdTo are written by PlayCdTrack (game thread) before
// it sets cdOpen, and read only while the CD is open.
struct MusicState {
    std::atomic<int32_t> midiOpen{0}, midiPlaying{0}, midiLoop{0};
    std::atomic<int32_t> cdOpen{0}, cdPlaying{0}, cdLoop{0};
    char cdFrom[32] = {}, cdTo[32] = {};
    std::atomic<int32_t> movieOpen{0}, moviePlaying{0};
    std::atomic<int32_t> modOpen{0}, modPlaying{0}, modLoop{0};
} music;

uint32_t Send(const char* command, char* reply = nullptr, size_t size = 0) {
    return plat::mci::SendString(command, reply, size);
}

void EndOfMidi() {
    if (!music.midiOpen || !music.midiPlaying) return;
    if (music.midiLoop) Send("play MIDI from 0 notify");
    else StopMidi();
}

void PauseCd() {
    if (!music.cdOpen || !music.cdPlaying) return;
    Send("stop cdaudio");
    music.cdPlaying = 0;
}

void ResumeCd() {
    if (!music.cdOpen || music.cdPlaying) return;
    Send("play cdaudio notify");
    music.cdPlaying = 1;
}

void PlayCdRange() {
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "play cdaudio from %s to %s notify", music.cdFrom, music.cdTo);
    Send(command);
}

void EndOfCd() {
    if (!music.cdOpen || !music.cdPlaying) return;
    if (music.cdLoop) PlayCdRange();
    else StopCd();
}

void PauseMovie() {
    if (!music.movieOpen || !music.moviePlaying) return;
    Send("stop MOVIE");
    music.moviePlaying = 0;
}

void ResumeMovie() {
    if (!music.movieOpen || music.moviePlaying) return;
    Send("play MOVIE notify");
    music.moviePlaying = 1;
}

// The MOD player's streaming thread never runs (see PlayMod), so these rules
// never find an open, playing MOD.
void PauseMod() {}
void ResumeMod() {}

}  // namespace

int PlayMidi(const char* name, int loop) {
    if (music.midiPlaying) StopMidi();
    // No piece named (the music screen closed with the game): nothing to open,
    // and nothing failed that the log should tell.
    if (name == nullptr || name[0] == '\0') return 0;
    char folder[256];
    GetDataDirectory(folder);
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "open \"%s\\%s\" type sequencer alias MIDI", folder, name);
    if (Send(command) != 0) {
        DebugLog("MIDI[%s%s]のオープンに失敗しました\n", plat::LogText(folder).c_str(), plat::LogText(name).c_str());
        return 0;
    }
    Send("play MIDI from 0 notify");
    music.midiOpen = 1;
    music.midiPlaying = 1;
    music.midiLoop = loop != 0;
    return 1;
}

int StopMidi() {
    if (!music.midiOpen || !music.midiPlaying) return 0;
    Send("stop MIDI");
    Send("close MIDI");
    music.midiOpen = 0;
    music.midiPlaying = 0;
    return 1;
}

int PauseMidi() {
    if (!music.midiOpen || !music.midiPlaying) return 0;
    Send("stop MIDI");
    music.midiPlaying = 0;
    return 1;
}

int ResumeMidi() {
    if (!music.midiOpen || music.midiPlaying) return 0;
    Send("play MIDI notify");
    music.midiPlaying = 1;
    return 1;
}

int IsMidiPlaying() { return music.midiPlaying; }

void PauseMusic() {
    PauseMidi();
    PauseCd();
    PauseMod();
    PauseMovie();
}

void ResumeMusic() {
    ResumeMidi();
    ResumeCd();
    ResumeMod();
    ResumeMovie();
}

void StopMusic() {
    StopMidi();
    StopCd();
    StopMod();
    StopMovie();
}

void OnMusicNotify() {
    // The notification does not say which device ended: ask each in turn.
    char reply[kReplySize] = {};
    Send("status MIDI mode", reply, sizeof reply);
    if (std::strncmp(reply, "st", 2) == 0) EndOfMidi();
    Send("status cdaudio mode", reply, sizeof reply);
    if (std::strncmp(reply, "st", 2) == 0) EndOfCd();
    Send("status MOVIE mode", reply, sizeof reply);
    if (std::strncmp(reply, "st", 2) == 0) StopMovie();
}

int PlayCdTrack(int track, int loop) {
    if (music.cdOpen) StopCd();
    if (Send("open cdaudio") != 0) {
        DebugLog("ＣＤが再生できません\n");
        return 0;
    }
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "status cdaudio position track %d", track);
    Send(command, music.cdFrom, sizeof music.cdFrom);
    std::snprintf(command, sizeof command, "status cdaudio position track %d", track + 1);
    if (Send(command, music.cdTo, sizeof music.cdTo) != 0) Send("status cdaudio length", music.cdTo, sizeof music.cdTo);
    PlayCdRange();
    music.cdOpen = 1;
    music.cdPlaying = 1;
    music.cdLoop = loop != 0;
    return 1;
}

int StopCd() {
    if (!music.cdOpen) return 0;
    Send("stop cdaudio");
    Send("close cdaudio");
    music.cdOpen = 0;
    music.cdPlaying = 0;
    return 1;
}

int PlayMovie(const char* name) {
    if (music.movieOpen || music.moviePlaying) return 0;
    char folder[256];
    GetDataDirectory(folder);
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "open \"%s\\%s\" alias MOVIE", folder, name);
    if (Send(command) != 0) return 0;
    // A movie draws on the window itself: our presentation stands aside meanwhile.
    movieOnScreen.store(1);
    Send("window MOVIE state show");
    Send("put MOVIE destination");
    Send("realize MOVIE normal");
    Send("play MOVIE from 0 notify");
    music.movieOpen = 1;
    music.moviePlaying = 1;
    return 1;
}

int StopMovie() {
    if (!music.movieOpen) return 0;
    if (Send("stop MOVIE") == 0) music.moviePlaying = 0;
    if (Send("close MOVIE") == 0) music.movieOpen = 0;
    movieOnScreen.store(0);
    return 1;
}

int PlayMod(const char* name, int loop) {
    (void)name;
    if (music.modPlaying) StopMod();
    music.modLoop = loop != 0;
    // The outside MOD player is a Windows module. It is never loaded here: a file
    // of that name beside the game only earns the "too old" answer.
    if (FILE* f = plat::OpenDataFile("mppsdk.dll")) {
        std::fclose(f);
        ShowError("%s", plat::Tr("error", "mppsdk.dllのバージョンが古いです"));
        return 0;
    }
    ShowError("%s", plat::Tr("error", "mppsdk.dllが見つかりません"));
    return 0;
}

int StopMod() {
    if (!music.modOpen || !music.modPlaying) return 0;
    music.modOpen = 0;
    music.modPlaying = 0;
    return 1;
}
