// race_two_net.cpp - the two-player race against the other side of a lockstep
// session. Each machine runs the whole race: its own player's keys go out as a
// later step's flags, and both cars take the flags of the step once both are
// here; every few steps both cars' state is checked against the peer's. Both
// players' steps are recorded, and the record plays back on the split screen.
#include "game/race/race_two_player.h"

#include "base/diagnostics.h"
#include "display/text.h"
#include "game/frame_handshake.h"
#include "game/race/car_controls.h"
#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/race_two_stage.h"
#include "net/net_race.h"
#include "platform/language.h"

namespace {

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

// The networked drive's frame: our player's keys go out for a later step, the
// step runs once both players' flags are here (a caption while it waits), and
// the cars' state is checked against the peer's. A lost or broken link ends the
// race early, with the outcome kept.
class NetSplitScreen : public SplitScreen {
public:
    NetSplitScreen(FlyingCar& car1, FlyingCar& car2, netrace::Session& session, const NetStepHook& afterStep,
                   KeyboardSource keys, HandedSource& peer1, HandedSource& peer2)
        : SplitScreen(car1, car2), session_(session), afterStep_(afterStep), keys_(keys), peer1_(peer1),
          peer2_(peer2) {}

    netrace::Outcome outcome = netrace::Outcome::Ok;

    bool BeginRaceFrame() override {
        session_.SendLocal(ToNetByte(keys_.Read()));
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
        outcome = session_.NextStep(flags1, flags2, whileWaiting, [] { return quitRequested.load(); });
        if (outcome != netrace::Outcome::Ok) return false;
        peer1_.Hand(FromNetByte(flags1));
        peer2_.Hand(FromNetByte(flags2));
        return true;
    }
    bool EndRaceFrame() override {
        SplitScreen::EndRaceFrame();
        const uint32_t step = session_.StepsRun() - 1;
        if (afterStep_) afterStep_(car1_, car2_, step);
        if (step % netrace::kCheckInterval == 0) outcome = session_.CheckState(step, CarStateHash(car1_, car2_));
        return outcome == netrace::Outcome::Ok;
    }

private:
    netrace::Session& session_;
    const NetStepHook& afterStep_;
    KeyboardSource keys_;
    HandedSource& peer1_;
    HandedSource& peer2_;
};

}  // namespace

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
    message.clear();
    TwoCarStage stage(musicPath, courseNumber, carNumber1, carNumber2);
    FlyingCar& car1 = stage.Car1();
    FlyingCar& car2 = stage.Car2();
    stage.RecordBoth();
    FlyingCar& mine = session.IsHost() ? car1 : car2;
    session.BeginRace();
    const SplitScreenView split;  // a modern display draws each half at its own shape

    // Both cars take the lockstep's flags of the step; our player's keys (player
    // 1's, whichever car is ours) go out for a later one.
    HandedSource peer1, peer2;
    TwoCarRace race{car1, car2, peer1, peer2, stage.Track()};
    NetSplitScreen screen(car1, car2, session, afterStep, KeyboardSource(1, mine.viewMode), peer1, peer2);
    SettleAndCountDown(race, screen);
    const TwoCarEnd end = RaceProper(race, screen);
    netrace::Outcome outcome = screen.outcome;
    if (end.endedEarly) {
        message = EndMessage(outcome);
        DebugLog("対戦: %s (%s)\n", message.c_str(), session.Why().c_str());
    } else if (quitRequested.load()) {
        outcome = netrace::Outcome::Quit;
    }
    // The other side learns why we leave; after a result it has the same one.
    netrace::ByeReason reason = netrace::ByeReason::Left;
    if (outcome == netrace::Outcome::Desync) reason = netrace::ByeReason::Desync;
    if (outcome == netrace::Outcome::TimedOut) reason = netrace::ByeReason::TimedOut;
    if (outcome == netrace::Outcome::BadData) reason = netrace::ByeReason::BadData;
    session.EndRace(reason);
    if (!replayFile.empty()) {
        stage.SaveRecord(replayFile);
        if (outcome == netrace::Outcome::Desync) DebugLog("対戦: desync の記録を %s に書きました\n", replayFile.c_str());
    }
    if (end.endedEarly) {
        // The race ended early: its reason on both halves for three seconds.
        for (int n = 0; n < 60 && !quitRequested.load(); ++n) {
            for (FlyingCar* car : {&car1, &car2}) {
                car->ShowStartView();
                SetTextCentred(1);
                DrawTextF(0, 232, "%s", message.c_str());
                SetTextCentred(0);
                if (car == &car1) PresentLeftHalf();
                else PresentRightHalf();
            }
            WaitNextFrame();
        }
    }
    FinishTwoCarRace(stage, race, screen, end);
    return outcome;
}
