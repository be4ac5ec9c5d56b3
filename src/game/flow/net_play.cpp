// net_play.cpp - the networked "Sumple VS" (see net_play.h): the session set-up
// at start, the waits with their screens, the agreement once per session, the
// selections exchanged, the race.
#include "game/flow/net_play.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/diagnostics.h"
#include "display/present.h"
#include "display/text.h"
#include "game/flow/car_select.h"
#include "game/flow/course_select.h"
#include "game/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/menu_controls.h"
#include "game/flow/music_select.h"
#include "game/race/catalogue.h"
#include "game/race/race_two_player.h"
#include "net/net_race.h"
#include "net/net_session.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/net/session_transport.h"

namespace {

// What was agreed with one guest lives as long as that guest's connection: a
// new guest, or the same one joined again, starts afresh. (Outside the state
// below: a class with member initializers nested in another is not yet default
// constructible inside it, and some compilers then refuse optional's emplace.)
struct NetPartner {
    uint32_t member = 0;  // the transport's number of the guest (a guest: 1)
    std::unique_ptr<netrace::Session> session;
    bool agreed = false;
    std::string refusal;  // the agreement's message once it failed
};

// The networked play of this run. The request and hosting are written on the
// main thread before the game thread starts (the command line, GameStart), which
// orders them before the game thread's reads; the rest is the game thread's.
struct NetPlayState {
    bool requested = false;
    std::string requestedAddress;
    int requestedDelay = 0;

    bool active = false;  // a session was opened at start: mode 4 races over it
    bool hosting = false;
    std::string hostAddress;  // guest: where to join again after the link failed
    using Partner = NetPartner;
    std::optional<Partner> partner;
} netPlay;

// One frame of a plain screen: black, the lines centred from y 200, presented.
// Returns the menu command of player 1 (with its sound).
std::string ShowLines(const std::vector<std::string>& lines) {
    ClearBackBuffer(0);
    SetTextCentred(1);
    int y = 200;
    for (const std::string& l : lines) {
        DrawTextF(0, y, "%s", l.c_str());
        y += 24;
    }
    SetTextCentred(0);
    PresentFrame();
    std::string command;
    ReadMenuInput(command);
    WaitNextFrame();
    return command;
}

// A message for three seconds (or until confirm or cancel).
void ShowMessage(const std::vector<std::string>& lines) {
    for (int n = 0; n < 60 && !quitRequested.load(); ++n) {
        const std::string c = ShowLines(lines);
        if (c == kMenuConfirm || c == kMenuCancel) break;
    }
}

std::string CourseLine(int course) {
    char text[64];
    std::snprintf(text, sizeof text, plat::Tr("net", "コース %d"), course);
    return text;
}

// The waits' give-up test: one frame of the waiting screen; B (or the program
// closing) gives up.
std::function<bool()> WaitingScreen(const std::vector<std::string>& lines) {
    return [lines] {
        if (quitRequested.load()) return true;
        std::vector<std::string> all = lines;
        all.push_back(plat::Tr("net", "B: キャンセル"));
        return ShowLines(all) == kMenuCancel;
    };
}

}  // namespace

void RequestNetPlay(const std::string& address, int inputDelay) {
    netPlay.requested = true;
    netPlay.requestedAddress = address;
    netPlay.requestedDelay = inputDelay;
}

void SetNetPlayInputDelay(int steps) { netPlay.requestedDelay = steps; }
int NetPlayInputDelay() { return netPlay.requestedDelay; }

bool NetPlayActive() { return netPlay.active; }

void OpenNetPlaySession() {
    if (!netPlay.requested) return;
    // The host listens on the game's own port, so that --net HOST finds it.
    plat::net::TransportSettings settings = plat::net::GetTransportSettings();
    settings.sessionPort = static_cast<uint16_t>(kNetPlayPort);
    plat::net::SetTransportSettings(settings);
    if (!netPlay.requestedAddress.empty()) {
        // Read and looked up as the chooser's field is, the window answering meanwhile.
        std::string why;
        const std::string at = NetSession::LookUpHost(netPlay.requestedAddress, kNetPlayPort, why);
        if (at.empty()) {
            if (!why.empty()) ShowError("%s", why.c_str());
            return;
        }
        netSession.dp = plat::net::Transport::Create();
        if (!netSession.dp || !netSession.dp->OpenAt(at, NetSession::kApplicationId)) {
            ShowError(plat::Tr("net", "%s に接続できませんでした"), netPlay.requestedAddress.c_str());
            netSession.dp.reset();
            return;
        }
        netSession.sessionOpen = 1;
        netPlay.hosting = false;
        netPlay.active = true;
        netPlay.hostAddress = at;
        netSession.CreatePlayer("Player 2");
        DebugLog("Session[%s]\n", plat::LogText(netPlay.requestedAddress).c_str());
        return;
    }
    if (netSession.ChooseConnection() != 1) return;
    const int mode = netSession.ChooseStartMode();
    if (mode == 0) {
        if (netSession.JoinSession() != 1) return;
        netPlay.hosting = false;
        netPlay.active = true;
        netPlay.hostAddress = netSession.dp->HostAddress();
        netSession.CreatePlayer("Player 2");
    } else if (mode == 1) {
        if (netSession.CreateSession("korrin VS", 2) != 1) return;
        netPlay.hosting = true;
        netPlay.active = true;
        netSession.CreatePlayer("Player 1");
    }
}

bool RunNetReplay(const std::string& music) {
    NoteFlow("race-two-player-replay", kNetRaceRecord);
    return RunTwoPlayerReplay(music, plat::WritableFilePath(kNetRaceRecord));
}

// Guest: the host's link failed or the host went; join it again, a few tries,
// each told on the screen. False when it does not answer.
bool RejoinHost() {
    netSession.dp.reset();
    netSession.sessionOpen = 0;
    netPlay.partner.reset();
    if (netPlay.hostAddress.empty()) return false;
    netSession.dp = plat::net::Transport::Create();
    const auto status = [](int attempt, int attempts) {
        char line[96];
        std::snprintf(line, sizeof line, plat::Tr("net", "接続しています (%d/%d)"), attempt, attempts);
        ShowLines({plat::Tr("net", "対戦相手に接続し直しています"), netPlay.hostAddress, line});
    };
    if (!netSession.dp || !netSession.dp->OpenAt(netPlay.hostAddress, NetSession::kApplicationId, status)) {
        netSession.dp.reset();
        DebugLog("対戦: %s に接続し直せませんでした\n", plat::LogText(netPlay.hostAddress).c_str());
        return false;
    }
    netSession.sessionOpen = 1;
    netSession.CreatePlayer("Player 2");
    DebugLog("対戦: %s に接続し直しました\n", plat::LogText(netPlay.hostAddress).c_str());
    return true;
}

void RunNetVersus() {
    if (!netPlay.hosting && (!netSession.dp || netSession.dp->PeerGone())) {
        if (!RejoinHost()) {
            ShowMessage({plat::Tr("net", "対戦できません"), plat::Tr("net", "相手に接続できませんでした")});
            return;
        }
    }
    // The host needs its guest in the session before anything can be said.
    if (netPlay.hosting) {
        const auto giveUp = WaitingScreen({plat::Tr("net", "対戦相手の参加を待っています")});
        while (!(netSession.EnumPlayers() == 1 && netSession.playerCount >= 2 && netSession.dp->Member() != 0)) {
            if (giveUp()) {
                DebugLog("対戦: 相手を待たずに戻りました\n");
                return;
            }
        }
    }
    // A guest other than the one agreed with (or the same one joined again) is a new partner.
    const uint32_t member = netSession.dp->Member();
    if (netPlay.partner && (netPlay.partner->member != member || netSession.dp->PeerGone(member)))
        netPlay.partner.reset();
    if (!netPlay.partner) {
        netPlay.partner.emplace();
        netPlay.partner->member = member;
        netrace::SessionOptions options;
        if (netPlay.requestedDelay > 0) options.inputDelay = netPlay.requestedDelay;
        netPlay.partner->session =
            std::make_unique<netrace::Session>(netrace::SessionLink(), netPlay.hosting, options);
    }
    NetPlayState::Partner& partner = *netPlay.partner;
    if (!partner.agreed && partner.refusal.empty()) {
        std::string message;
        const netrace::Outcome o = partner.session->Agree(netrace::kProgramVersion, RaceDataHashes(),
                                                          WaitingScreen({plat::Tr("net", "対戦相手と確認中です")}),
                                                          message);
        if (o == netrace::Outcome::Quit) {
            DebugLog("対戦: 確認を中断しました\n");
            return;
        }
        if (o == netrace::Outcome::Refused) {
            partner.refusal = message;
            DebugLog("対戦できません: %s\n", message.c_str());
        } else if (o != netrace::Outcome::Ok) {
            // The link failed before we agreed: the next try starts afresh.
            DebugLog("対戦できません: %s\n", message.c_str());
            netPlay.partner.reset();
            ShowMessage({plat::Tr("net", "対戦できません"), plat::Tr("net", "相手との通信が切れました")});
            return;
        } else {
            partner.agreed = true;
            DebugLog("対戦: 入力の遅れ %dステップ (往復 %u ms, ゆらぎ %u ms)\n", partner.session->InputDelay(),
                     partner.session->RoundTripMs(), partner.session->JitterMs());
        }
    }
    if (!partner.refusal.empty()) {
        ShowMessage({plat::Tr("net", "対戦できません"), partner.refusal});
        return;
    }
    netrace::Session& session = *partner.session;

    // Our own choices: the host course, its car and music; the guest its car.
    int course = 0, car1 = 0, car2 = 0;
    std::string music;
    int mine = 0;
    {
        MenuSounds sounds;
        if (netPlay.hosting) {
            course = RunCourseSelect(sounds);
            NoteFlow("course", std::to_string(course));
            if (course == -1 || quitRequested.load()) return;
        }
        mine = RunCarSelectWithKeys(sounds, netPlay.hosting ? 1 : 2, 1);
        NoteFlow(netPlay.hosting ? "car1" : "car2", std::to_string(mine));
        if (mine == -1 || quitRequested.load()) return;
        if (netPlay.hosting) {
            music = RunMusicSelect(sounds);
            NoteFlow("music", music);
        }
    }
    CarCatalogue cars;
    cars.SelectCar(mine);
    if (netPlay.hosting) {
        CourseCatalogue courses;
        courses.SelectCourse(course);
    }
    session.SendReady(mine, course, music);

    int theirs = 0;
    char link[128];
    std::snprintf(link, sizeof link, plat::Tr("net", "入力の遅れ %dステップ  往復 %u ms"), session.InputDelay(),
                  session.RoundTripMs());
    const netrace::Outcome o =
        session.WaitReady(theirs, course, music, WaitingScreen({plat::Tr("net", "対戦相手の選択を待っています"), link}));
    if (o == netrace::Outcome::Quit) {
        DebugLog("対戦: 選択を待たずに戻りました\n");
        session.SendCancel();
        return;
    }
    if (o != netrace::Outcome::Ok) {
        netPlay.partner.reset();
        ShowMessage({plat::Tr("net", "対戦できません"), plat::Tr("net", "相手との通信が切れました")});
        return;
    }
    // What the other side chose is checked like every input from outside.
    CarCatalogue check;
    CourseCatalogue courseCheck;
    if (theirs < 1 || theirs > check.carCount || course < 1 || course > courseCheck.courseCount) {
        session.SendCancel();
        ShowMessage({plat::Tr("net", "対戦できません"), plat::Tr("net", "相手の選択が正しくありません")});
        return;
    }
    car1 = netPlay.hosting ? mine : theirs;
    car2 = netPlay.hosting ? theirs : mine;

    // Both screens show the same selection.
    {
        CarCatalogue c1, c2;
        c1.SelectCar(car1);
        c2.SelectCar(car2);
        const std::string shownMusic = music.size() > 5 ? music.substr(5) : music;
        for (int n = 0; n < 60 && !quitRequested.load(); ++n)
            ShowLines({plat::Tr("menu", "Sumple VS"), CourseLine(course),
                       "1Player  " + std::string(plat::Tr("car", c1.displayName.c_str())),
                       "2Player  " + std::string(plat::Tr("car", c2.displayName.c_str())), "BGM  " + shownMusic});
    }
    NoteFlow("race-two-player-net", "course " + std::to_string(course) + " car " + std::to_string(car1) + " car2 " +
                                        std::to_string(car2));
    std::string message;
    const netrace::Outcome raced = RunNetTwoPlayerRace(session, music, course, car1, car2,
                                                   plat::WritableFilePath(kNetRaceRecord), message);
    if (raced != netrace::Outcome::Ok && raced != netrace::Outcome::Quit)
        NoteFlow("race-two-player-net-ended", message);
    // A partner whose link failed or who left is gone; the next race waits for
    // a guest again (the host) or joins again (a guest).
    if (netSession.dp && netSession.dp->PeerGone(netPlay.partner ? netPlay.partner->member : 0))
        netPlay.partner.reset();
    // A guest whose link failed lets go of it too and joins afresh next time
    // (the host has let go of this guest already).
    if (raced == netrace::Outcome::TimedOut && !netPlay.hosting) {
        netPlay.partner.reset();
        netSession.dp.reset();
        netSession.sessionOpen = 0;
    }
}
