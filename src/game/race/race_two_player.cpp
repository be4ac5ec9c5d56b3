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
#include <optional>

#include "app/input.h"
#include "audio/music.h"
#include "base/diagnostics.h"
#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/flow/flow_trace.h"
#include "game/flow/game_thread.h"
#include "game/flow/text_label.h"
#include "game/mesh_slots.h"
#include "game/race/car_controls.h"
#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_phases.h"
#include "net/net_race.h"
#include "platform/language.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

constexpr int kLaps = 2;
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

// Both cars' records in one file: course, car 1, car 2, then one line per step
// with car 1's two characters and car 2's two.
bool SaveTwoPlayerRecord(const std::string& file, int course, const FlyingCar& car1, const FlyingCar& car2) {
    RecordList out;
    out.SetFileName(file);
    out.Append(std::to_string(course));
    out.Append(std::to_string(car1.records.lines.size() > 1 ? std::atoi(car1.records.lines[1].c_str()) : 0));
    out.Append(std::to_string(car2.records.lines.size() > 1 ? std::atoi(car2.records.lines[1].c_str()) : 0));
    const size_t steps = std::min(car1.records.lines.size(), car2.records.lines.size());
    for (size_t i = 2; i < steps; ++i)
        out.Append(ToTwoCarLine(FromRecordLine(car1.records.lines[i]), FromRecordLine(car2.records.lines[i])));
    return out.Save();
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
    RecordList file;
    file.SetFileName(replayFile);
    if (!file.Load() || file.lines.size() < 3) return false;
    for (int i = 0; i < 3; ++i) {
        const std::string& l = file.lines[static_cast<size_t>(i)];
        if (l.empty() || l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos) return false;
    }
    TwoPlayerDrive replay;
    replay.drive = Drive::Replay;
    int course = std::atoi(file.lines[0].c_str());
    int car1 = std::atoi(file.lines[1].c_str());
    int car2 = std::atoi(file.lines[2].c_str());
    for (size_t i = 3; i < file.lines.size(); ++i) {
        CarControls one, two;
        FromTwoCarLine(file.lines[i], one, two);
        replay.replay1.push_back(ToRecordLine(one));
        replay.replay2.push_back(ToRecordLine(two));
    }
    RunRace(musicPath, course, car1, car2, replay);
    return true;
}

namespace {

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

    // 5. Player 2 starts one unit to the right of player 1 and one behind, both
    // facing +z: sqrt(2) apart, clear of each other.
    car1.lapLimit = kLaps;
    const Vec3 start = car2.body.GetPosition();
    car2.body.SetPosition(start.x + 1.0f, start.y, start.z - 1.0f);
    car2.lapLimit = kLaps;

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
    KeyboardSource myKeys(1, mine.viewMode);
    HandedSource peer1, peer2;
    RecordSource record1(how.replay1), record2(how.replay2);
    ControlSource& source1 = how.drive == Drive::Local ? static_cast<ControlSource&>(keys1)
                             : how.drive == Drive::Net ? static_cast<ControlSource&>(peer1)
                                                       : record1;
    ControlSource& source2 = how.drive == Drive::Local ? static_cast<ControlSource&>(keys2)
                             : how.drive == Drive::Net ? static_cast<ControlSource&>(peer2)
                                                       : record2;

    // Settling: both cars drop onto the track; nothing is shown.
    for (int n = 20; !quitRequested.load();) {
        if (--n <= 0) break;
        StepCar(car1, track, source1, RacePhase::Settling);
        StepCar(car2, track, source2, RacePhase::Settling);
    }

    // Countdown on both halves.
    {
        TextLabel caption(plat::Tr("countdown", "３"));
        for (int n = 30; !quitRequested.load();) {
            if (--n <= 0) break;
            caption.caption = CountdownCaption(n);
            StepCar(car1, track, source1, RacePhase::Countdown);
            car1.ShowStartView();
            caption.DrawCaptionCentred();
            PresentLeftHalf();
            StepCar(car2, track, source2, RacePhase::Countdown);
            car2.ShowStartView();
            caption.DrawCaptionCentred();
            PresentRightHalf();
            WaitNextFrame();
        }
    }

    // The race. Each picture is rendered before its car's step; the contact is
    // tested once a frame, between car 1's step and car 2's. The overlays belong
    // to the left half only.
    std::string text1;
    std::string text2;
    int winner = 0;
    bool leftByNet = false;
    while (!quitRequested.load()) {
        uint8_t flags1 = 0, flags2 = 0;
        if (how.drive == Drive::Net) {
            // Our player's controls of this frame go out for a later step; the
            // step runs with both players' flags once they are here.
            how.net->SendLocal(ToNetByte(myKeys.Read()));
            uint32_t nextCaption = netrace::kWaitCaptionMs;
            auto whileWaiting = [&](uint32_t waitedMs) {
                if (waitedMs < nextCaption) return;
                // The picture holds; a caption across the whole screen, at its
                // own width (not squeezed into a half), says why.
                nextCaption = waitedMs + 1000;
                car1.ShowView();
                PresentLeftHalf();
                car2.ShowView();
                PresentRightHalf();
                FillRectangle(0, kWaitBandTop, 640, kWaitBandBottom, 0);
                TextLabel(plat::Tr("net race", "通信待ち")).DrawCaptionCentred();
                PresentRectToRect(0, kWaitBandTop, 640, kWaitBandBottom, 0, kWaitBandTop, 640, kWaitBandBottom);
                ShowComposedFrame();
            };
            how.outcome = how.net->NextStep(flags1, flags2, whileWaiting, [] { return quitRequested.load(); });
            if (how.outcome != netrace::Outcome::Ok) {
                leftByNet = true;
                break;
            }
            peer1.Hand(FromNetByte(flags1));
            peer2.Hand(FromNetByte(flags2));
        }

        car1.ShowView();
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", frameRateMemo);
        StepCar(car1, track, source1, RacePhase::Race);
        car1.CollideWith(car2);
        PresentLeftHalf();

        car2.ShowView();
        StepCar(car2, track, source2, RacePhase::Race);
        PresentRightHalf();

        frameRateMemo = WaitNextFrame();

        if (how.drive == Drive::Net) {
            const uint32_t step = how.net->StepsRun() - 1;
            if (how.afterStep) how.afterStep(car1, car2, step);
            if (step % netrace::kCheckInterval == 0)
                how.outcome = how.net->CheckState(step, CarStateHash(car1, car2));
            if (how.outcome != netrace::Outcome::Ok) {
                leftByNet = true;
                break;
            }
        }

        // Tested in this order: when both cars finish in the same frame, player 1
        // wins; a wrecked car loses whatever the other's lap.
        if (car1.HasFinished() || car2.IsWrecked()) {
            winner = 1;
            break;
        }
        if (car2.HasFinished() || car1.IsWrecked()) {
            winner = 2;
            break;
        }
        if (KeyState('A') == 2) break;
        if (how.drive == Drive::Replay && record1.Ended() && record2.Ended()) break;
    }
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
    if (winner == 1) {
        text1 = plat::Tr("result", kWin);
        text2 = plat::Tr("result", kLose);
    } else if (winner == 2) {
        text1 = plat::Tr("result", kLose);
        text2 = plat::Tr("result", kWin);
    }
    NoteFlow("race-two-player-result", std::to_string(winner));

    // The result in place of the run-out: the cars roll on under their last
    // controls, each half with its own caption (none after "A").
    if (!leftByNet) {
        TextLabel caption1(text1);
        TextLabel caption2(text2);
        for (int n = 60; !quitRequested.load();) {
            if (--n <= 0) break;
            StepCar(car1, track, source1, RacePhase::RunOut);
            car1.ShowStartView();
            caption1.DrawCaptionCentred();
            PresentLeftHalf();
            StepCar(car2, track, source2, RacePhase::RunOut);
            car2.ShowStartView();
            caption2.DrawCaptionCentred();
            PresentRightHalf();
            WaitNextFrame();
        }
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
