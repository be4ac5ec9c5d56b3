// race_two_player.cpp - the two-player race: two cars on one course, each frame
// rendered twice at full back-buffer size, once per car, and squeezed into its
// half of the screen (player 1 left, player 2 right). It runs the phases of the
// one-player race (19 silent settling steps, a 29-frame countdown, the race) with
// the contact between the two cars, then 59 frames of result in place of the
// run-out, and tears the scene down. There is no replay in this race when it is
// played at one keyboard; the networked race (both machines stepping in lockstep)
// records both players' inputs, and its record plays back on the split screen.
#include "game/race/race_two_player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/input.h"
#include "audio/music.h"
#include "base/diagnostics.h"
#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow_trace.h"
#include "game/frame_handshake.h"
#include "game/text_label.h"
#include "game/mesh_slots.h"
#include "game/race/car_controls.h"
#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_phases.h"
#include "game/race/race_record.h"
#include "game/race/race_two_phases.h"
#include "net/net_race.h"
#include "platform/language.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

constexpr const char* kWin = plat::TrNoop("result", "Ｗｉｎ");
constexpr const char* kLose = plat::TrNoop("result", "Ｌｏｏｓ");

// The countdown caption for counter n (29 down to 1): 9 frames of "３", 10 of
// "２", 10 of "１", as in the one-player race.
const char* CountdownCaption(int n) {
    // TRANSLATORS: the caption is centred by its cells; a full-width digit stands
    // in the middle, a half-width one left of it.
    if (n >= 21) return plat::Tr("countdown", "３");
    if (n >= 11) return plat::Tr("countdown", "２");
    return plat::Tr("countdown", "１");
}

enum class Drive { Local, Net, Replay };

// What drives the cars beyond the one-keyboard race.
struct TwoPlayerDrive {
    Drive drive = Drive::Local;
    netrace::Session* net = nullptr;
    std::string recordFile;  // the networked race records both players here
    NetStepHook afterStep;
    // Replay: both cars' step lines.
    std::vector<std::string> replay1, replay2;
    netrace::Outcome outcome = netrace::Outcome::Ok;
    std::string message;
};

// The band across the screen that "通信待ち" is shown in while a step is late:
// the caption's 64-pixel glyphs about the middle, with a margin.
constexpr int kWaitBandTop = 196, kWaitBandBottom = 284;

// The screen text for why a networked race ended early.
std::string EndMessage(netrace::Outcome o) {
    switch (o) {
    case netrace::Outcome::TimedOut: return plat::Tr("net race", "通信が途絶えました");
    case netrace::Outcome::PeerLeft: return plat::Tr("net race", "相手がレースを抜けました");
    case netrace::Outcome::Desync: return plat::Tr("net race", "desync: 同期がずれました");
    case netrace::Outcome::BadData: return plat::Tr("net race", "相手から不正なデータが届きました");
    case netrace::Outcome::Quit: return plat::Tr("net race", "レースを中断しました");
    default: return "";
    }
}

// Both cars' records in one file (race_record.h).
bool SaveTwoPlayerRecord(const std::string& file, int course, const FlyingCar& car1, const FlyingCar& car2) {
    return TwoCarRecord(file, course, car1.records, car2.records).Save();
}

void RunRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2,
             TwoPlayerDrive& how);

}  // namespace

void RunTwoPlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2,
                      const std::string& recordFile) {
    TwoPlayerDrive local;
    local.recordFile = recordFile;
    RunRace(musicPath, courseNumber, carNumber1, carNumber2, local);
}

std::vector<netrace::FileHash> RaceDataHashes() {
    std::vector<netrace::FileHash> files;
    CourseCatalogue courses;
    for (int n = 1; n <= courses.courseCount; ++n) {
        int k = n;
        courses.SelectCourse(k);
        files.push_back(netrace::HashFile(courses.trackModelFile));
        files.push_back(netrace::HashFile(courses.sceneryModelFile));
    }
    CarCatalogue cars;
    for (int n = 1; n <= cars.carCount; ++n) {
        int k = n;
        cars.SelectCar(k);
        files.push_back(netrace::HashFile(cars.modelFile));
    }
    return files;
}

uint64_t CarStateHash(const FlyingCar& car1, const FlyingCar& car2) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const FlyingCar* c : {&car1, &car2}) {
        Vec3 dir, up;
        c->body.GetOrientation(&dir, &up);
        const Vec3 p = c->body.GetPosition();
        const float floats[] = {p.x, p.y, p.z, dir.x, dir.y, dir.z, up.x, up.y, up.z,
                                c->velocity.x, c->velocity.y, c->velocity.z, c->accel};
        const int ints[] = {c->pitchRate, c->steer, c->rollRate, c->speed, c->durability, c->lapCounter,
                            c->currentLap};
        h = netrace::Hash64(floats, sizeof floats, h);
        h = netrace::Hash64(ints, sizeof ints, h);
    }
    return h;
}

netrace::Outcome RunNetTwoPlayerRace(netrace::Session& session, const std::string& musicPath, int& courseNumber,
                                     int& carNumber1, int& carNumber2, const std::string& replayFile,
                                     std::string& message, const NetStepHook& afterStep) {
    TwoPlayerDrive net;
    net.afterStep = afterStep;
    net.drive = Drive::Net;
    net.net = &session;
    net.recordFile = replayFile;
    RunRace(musicPath, courseNumber, carNumber1, carNumber2, net);
    message = net.message;
    return net.outcome;
}

bool RunTwoPlayerReplay(const std::string& musicPath, const std::string& replayFile) {
    const RaceRecord record = LoadRaceRecord(replayFile);
    if (record.layout != RecordLayout::TwoCar) return false;
    TwoPlayerDrive replay;
    replay.drive = Drive::Replay;
    int course = record.course, car1 = record.car1, car2 = record.car2;
    replay.replay1 = record.steps1;
    replay.replay2 = record.steps2;
    RunRace(musicPath, course, car1, car2, replay);
    return true;
}

namespace {

// The split screen of the race: each car's picture in its half, the countdown
// and result captions on both, the overlays on the left half only; a frame
// waited for after both halves.
class SplitScreen : public TwoCarShow {
public:
    SplitScreen(FlyingCar& car1, FlyingCar& car2, int& frameRateMemo)
        : car1_(car1), car2_(car2), frameRateMemo_(frameRateMemo) {}

    bool QuitRequested() override { return quitRequested.load(); }
    void CountdownHalf(FlyingCar& car, int player, int n) override {
        countdown_.caption = CountdownCaption(n);
        car.ShowStartView();
        countdown_.DrawCaptionCentred();
        PresentHalf(player);
    }
    void CountdownFrameDone() override { WaitNextFrame(); }
    // Each picture is rendered before its car's step.
    void BeforeRaceStep(FlyingCar& car, int player) override {
        car.ShowView();
        if (player != 1) return;
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", frameRateMemo_);
    }
    void AfterRaceStep(FlyingCar&, int player) override { PresentHalf(player); }
    bool EndRaceFrame() override {
        frameRateMemo_ = WaitNextFrame();
        return true;
    }
    bool PlayerEndsRace() override { return KeyState('A') == 2; }
    void ResultHalf(FlyingCar& car, int player) override {
        car.ShowStartView();
        (player == 1 ? result1_ : result2_).DrawCaptionCentred();
        PresentHalf(player);
    }
    void ResultFrameDone() override { WaitNextFrame(); }

    // The result captions: "Ｗｉｎ" and "Ｌｏｏｓ" for winner 1 or 2, none for 0.
    void SetResult(int winner) {
        if (winner == 0) return;
        result1_.caption = plat::Tr("result", winner == 1 ? kWin : kLose);
        result2_.caption = plat::Tr("result", winner == 1 ? kLose : kWin);
    }

protected:
    static void PresentHalf(int player) {
        if (player == 1) PresentLeftHalf();
        else PresentRightHalf();
    }
    FlyingCar& car1_;
    FlyingCar& car2_;
    int& frameRateMemo_;

private:
    TextLabel countdown_{plat::Tr("countdown", "３")};
    TextLabel result1_{""};
    TextLabel result2_{""};
};

// The networked drive's frame: our player's keys go out for a later step, the
// step runs once both players' flags are here (a caption while it waits), and
// the cars' state is checked against the peer's. A lost or broken link ends the
// race early, with the outcome in how.
class NetSplitScreen : public SplitScreen {
public:
    NetSplitScreen(FlyingCar& car1, FlyingCar& car2, int& frameRateMemo, TwoPlayerDrive& how, KeyboardSource keys,
                   HandedSource& peer1, HandedSource& peer2)
        : SplitScreen(car1, car2, frameRateMemo), how_(how), keys_(keys), peer1_(peer1), peer2_(peer2) {}

    bool BeginRaceFrame() override {
        how_.net->SendLocal(ToNetByte(keys_.Read()));
        uint32_t nextCaption = netrace::kWaitCaptionMs;
        auto whileWaiting = [&](uint32_t waitedMs) {
            if (waitedMs < nextCaption) return;
            // The picture holds; a caption across the whole screen, at its
            // own width (not squeezed into a half), says why.
            nextCaption = waitedMs + 1000;
            car1_.ShowView();
            PresentLeftHalf();
            car2_.ShowView();
            PresentRightHalf();
            FillRectangle(0, kWaitBandTop, 640, kWaitBandBottom, 0);
            TextLabel(plat::Tr("net race", "通信待ち")).DrawCaptionCentred();
            PresentRectToRect(0, kWaitBandTop, 640, kWaitBandBottom, 0, kWaitBandTop, 640, kWaitBandBottom);
            ShowComposedFrame();
        };
        uint8_t flags1 = 0, flags2 = 0;
        how_.outcome = how_.net->NextStep(flags1, flags2, whileWaiting, [] { return quitRequested.load(); });
        if (how_.outcome != netrace::Outcome::Ok) return false;
        peer1_.Hand(FromNetByte(flags1));
        peer2_.Hand(FromNetByte(flags2));
        return true;
    }
    bool EndRaceFrame() override {
        SplitScreen::EndRaceFrame();
        const uint32_t step = how_.net->StepsRun() - 1;
        if (how_.afterStep) how_.afterStep(car1_, car2_, step);
        if (step % netrace::kCheckInterval == 0) how_.outcome = how_.net->CheckState(step, CarStateHash(car1_, car2_));
        return how_.outcome == netrace::Outcome::Ok;
    }

private:
    TwoPlayerDrive& how_;
    KeyboardSource keys_;
    HandedSource& peer1_;
    HandedSource& peer2_;
};

void RunRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2,
             TwoPlayerDrive& how) {
    // The race's own memo of what WaitNextFrame returned in the previous race
    // frame, kept between races (the game thread's, as every race).
    static int frameRateMemo = 1;

    // 1. Each player has a catalogue of his own.
    CourseCatalogue courseCatalogue;
    CarCatalogue carCatalogue1;
    CarCatalogue carCatalogue2;
    carCatalogue1.SelectCar(carNumber1);
    carCatalogue2.SelectCar(carNumber2);
    courseCatalogue.SelectCourse(courseNumber);

    // 2. Player 1's car on the left channel in slots 1-3 and mesh slot 0, player
    // 2's on the right in slots 4-6 and mesh slot 4. Held so that they can be
    // destroyed after the two objects are released, player 2's first.
    std::optional<FlyingCar> holder1;
    std::optional<FlyingCar> holder2;
    holder1.emplace(1, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, carCatalogue1.modelFile, kPlayer1CarSlot);
    FlyingCar& car1 = *holder1;
    carCatalogue1.CopyParametersTo(car1);
    holder2.emplace(2, kEngineSound, 4, kSkidSound, 5, kCrashSound, 6, carCatalogue2.modelFile, kPlayer2CarSlot);
    FlyingCar& car2 = *holder2;
    carCatalogue2.CopyParametersTo(car2);

    // 3.
    RaceCourse course;
    Object3D& track = course.track;
    course.LoadMeshes(courseCatalogue);
    PlayMidi(musicPath.c_str(), 1);

    // 4.
    course.Show();

    // 5.
    PlaceTwoCars(car1, car2);

    // The networked race records both players; a replay plays both back.
    if (how.drive == Drive::Net || (how.drive == Drive::Local && !how.recordFile.empty())) {
        car1.records.Append(std::to_string(courseNumber));
        car1.records.Append(std::to_string(carNumber1));
        car2.records.Append(std::to_string(courseNumber));
        car2.records.Append(std::to_string(carNumber2));
        car1.replayMode = car2.replayMode = kReplayRecord;
    } else if (how.drive == Drive::Replay) {
        car1.replayMode = car2.replayMode = kReplayPlayBack;
    }
    FlyingCar& mine = how.net != nullptr && !how.net->IsHost() ? car2 : car1;
    if (how.net != nullptr) how.net->BeginRace();

    const SplitScreenView split;  // a modern display draws each half at its own shape

    // Where each car's controls come from: the keys of its player at one
    // keyboard, the lockstep's flags of the step when networked (our player's
    // keys go out as player 1's), the record when played back.
    KeyboardSource keys1(1, car1.viewMode), keys2(2, car2.viewMode);
    HandedSource peer1, peer2;
    RecordSource record1(how.replay1), record2(how.replay2);
    ControlSource& source1 = how.drive == Drive::Local ? static_cast<ControlSource&>(keys1)
                             : how.drive == Drive::Net ? static_cast<ControlSource&>(peer1)
                                                       : record1;
    ControlSource& source2 = how.drive == Drive::Local ? static_cast<ControlSource&>(keys2)
                             : how.drive == Drive::Net ? static_cast<ControlSource&>(peer2)
                                                       : record2;
    TwoCarRace race{car1, car2, source1, source2, track, how.drive == Drive::Replay};

    std::unique_ptr<SplitScreen> screen;
    if (how.drive == Drive::Net)
        screen = std::make_unique<NetSplitScreen>(car1, car2, frameRateMemo, how, KeyboardSource(1, mine.viewMode),
                                                  peer1, peer2);
    else
        screen = std::make_unique<SplitScreen>(car1, car2, frameRateMemo);
    SettleAndCountDown(race, *screen);
    const TwoCarEnd end = RaceProper(race, *screen);
    const int winner = end.winner;
    const bool leftByNet = end.endedEarly;
    if (how.net != nullptr) {
        if (leftByNet) {
            how.message = EndMessage(how.outcome);
            DebugLog("対戦: %s (%s)\n", how.message.c_str(), how.net->Why().c_str());
        } else if (quitRequested.load()) {
            how.outcome = netrace::Outcome::Quit;
        }
        // The other side learns why we leave; after a result it has the same one.
        netrace::ByeReason reason = netrace::ByeReason::Left;
        if (how.outcome == netrace::Outcome::Desync) reason = netrace::ByeReason::Desync;
        if (how.outcome == netrace::Outcome::TimedOut) reason = netrace::ByeReason::TimedOut;
        if (how.outcome == netrace::Outcome::BadData) reason = netrace::ByeReason::BadData;
        how.net->EndRace(reason);
        if (!how.recordFile.empty()) {
            SaveTwoPlayerRecord(how.recordFile, courseNumber, car1, car2);
            if (how.outcome == netrace::Outcome::Desync)
                DebugLog("対戦: desync の記録を %s に書きました\n", how.recordFile.c_str());
        }
    }
    if (how.drive == Drive::Local && !how.recordFile.empty())
        SaveTwoPlayerRecord(how.recordFile, courseNumber, car1, car2);
    if (leftByNet) {
        // The race ended early: its reason on both halves for three seconds.
        for (int n = 0; n < 60 && !quitRequested.load(); ++n) {
            for (FlyingCar* car : {&car1, &car2}) {
                car->ShowStartView();
                SetTextCentred(1);
                DrawTextF(0, 232, "%s", how.message.c_str());
                SetTextCentred(0);
                if (car == &car1) PresentLeftHalf();
                else PresentRightHalf();
            }
            WaitNextFrame();
        }
    }
    NoteFlow("race-two-player-result", std::to_string(winner));

    // The result in place of the run-out, each half with its own caption (none
    // after "A").
    if (!leftByNet) {
        screen->SetResult(winner);
        RunOut(race, *screen);
    }

    // Teardown. The catalogues go with the scope.
    StopMidi();
    car1.RemoveFromScene();
    car2.RemoveFromScene();
    course.Unload();
    course.Release();
    holder2.reset();  // their sounds stop
    holder1.reset();
}

}  // namespace
