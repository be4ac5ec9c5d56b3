// entry.cpp - the library's program entry: start-up in its fixed order, the
// fixed-rate frame loop on the main thread, and the end of the run.
//
// The order of one frame:
//
//   main thread (this file)                       game thread (game/flow)
//   1. drain the window messages: sent ones
//      (RequestClose from the game) run first,
//      then posted ones; the quit message ends
//      the loop; in full screen the logo-key and
//      Alt+Tab / Alt+Esc messages are dropped
//   2. inactive: wait for a message, nothing else
//   3. the backend's pass start (headless: the
//      BeforeInput hooks, then sound mixed up to
//      the virtual clock)
//   4. poll joysticks (and mouse when enabled)
//   5. frame callback = GameFrameTick: clears     -> WaitNextFrame returns; the game
//      frameBusy, which releases the game            tests quitRequested, draws into the
//                                                    back buffer, presents (copies it to
//                                                    the front surface), hands the
//                                                    frame's picture to the window
//                                                    (ShowComposedFrame, NotifyPresented),
//                                                    polls its keys, reads the joystick
//                                                    codes of step 4, and comes back to
//                                                    WaitNextFrame, where it blocks
//   6. the backend's pass release (headless:
//      wait until that game frame has finished
//      (lock-step), then the AfterFrame hooks:
//      shots, audio capture)
//   7. show the front surface on the window if a
//      new picture was presented
//   8. end-of-frame display step (lost surfaces)
//   9. pacing: sleep out the rest of the frame;
//      a presentation during the sleep wakes it
//      to show the picture at once, then the
//      sleep goes on to the end of the frame
//
// The window's close (Escape, the close button, the game's own RequestClose) runs
// GameCloseRequest inside step 1; it keeps releasing frames every 50 ms until the
// game thread has finished, and the window is then destroyed.
#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "app/app_state.h"
#include "app/game_settings.h"
#include "base/diagnostics.h"
#include "app/frame_pacing.h"
#include "app/input.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/start_up.h"
#include "audio/music.h"
#include "audio/sound_table.h"
#include "display/display.h"
#include "display/present.h"
#include "display/text.h"
#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/frame_loop.h"
#include "platform/messages.h"
#include "platform/presentation.h"
#include "platform/settings.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "scene/scene3d.h"

namespace {

RunReport report;
GameCalls runningGame;
uint64_t lastShownPresent = ~uint64_t(0);
uint64_t closeAfterPasses = 0;

void ShowFrontIfNew() {
    const uint64_t count = display->ShownCount();
    if (count == lastShownPresent) return;
    lastShownPresent = count;
    std::shared_ptr<const plat::Surface> shown;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        shown = display->ShownPicture();
    }
    // Shown without the lock: the picture is never written again, and the game
    // thread need not wait while it goes to the display server.
    if (shown) plat::ShowPicture(std::move(shown));
}

// In full screen the system keys that would leave the game are not dispatched.
bool DroppedInFullScreen(const plat::WindowMessage& m) {
    if (m.message == msg::SysKeyUp && (m.wParam == vk::Escape || m.wParam == vk::Tab)) return true;
    return m.wParam == static_cast<uintptr_t>(vk::LWin) || m.wParam == static_cast<uintptr_t>(vk::RWin);
}

void PaceFrame(FramePacer& pacer) {
    const uint32_t now = plat::NowMs();
    float measured = measuredFrameRate.load();
    const uint32_t sleep = pacer.Pace(now, appState.frameRate, measured);
    measuredFrameRate.store(measured);
    if (sleep == 0) return;
    const uint32_t wakeAt = now + sleep;
    for (;;) {
        const int32_t left = static_cast<int32_t>(wakeAt - plat::NowMs());
        if (left <= 0) return;
        if (plat::SleepOrPresented(static_cast<uint32_t>(left))) ShowFrontIfNew();
    }
}

int RunFrameLoop() {
    FramePacer pacer;
    pacer.Start(plat::NowMs());
    measuredFrameRate.store(static_cast<float>(appState.frameRate));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    report.reachedLoop = true;

    // Game frame 1 runs before the first pass, without a release, and ends at the
    // game's second frame wait (headless waits for it: lock-step).
    uint64_t gameWaitsExpected = 2;
    plat::FrameLoopStarts(gameWaitsExpected);

    for (;;) {
        plat::WindowMessage m;
        while (plat::PeekWindowMessage(m)) {
            if (m.message == msg::Quit) {
                report.endedByQuit = true;
                return 0;  // messages still queued are not handled
            }
            if (display->IsFullScreen() && DroppedInFullScreen(m)) continue;
            plat::DispatchWindowMessage(m);
        }
        if (!appState.active.load()) {
            plat::WaitWindowMessage();
            continue;
        }
        const uint64_t pass = ++report.passes;
        plat::FramePassBegins(pass);
        if (appState.joystickPolling) PollJoysticks();
        if (appState.mousePolling) PollMouse();
        if (appState.frameCallback) {
            appState.frameCallback();
            ++gameWaitsExpected;
        }
        plat::FramePassReleased(pass, gameWaitsExpected);
        // Closed as a user would close it, with the window's close button.
        if (pass == closeAfterPasses) plat::PostWindowMessage(msg::Close, 0, 0);
        ShowFrontIfNew();
        EndOfFrameDisplayStep();
        PaceFrame(pacer);
    }
}

// The display went away under the running game (the X server ended). The program
// ends as a close does: the game thread is asked to quit and joined (a race being
// recorded saves its drive), the window's own end (music stopped, image surfaces
// released) is done without the window, then sound and the 3D scene go down as at
// the end of a run. The exit status says that the run did not end normally.
[[noreturn]] void EndOnDisplayLoss() {
    plat::DebugOut("ディスプレイとの接続が失われたため終了します\n");
    appState.closing.store(1);
    if (appState.closeCallback) appState.closeCallback();
    StopMusic();
    display->ReleaseImageSurfaces();
    if (runningGame.joinThread) runningGame.joinThread();
    soundTable->Destroy();
    if (sceneEnabled) scene3D->Destroy();
    std::fflush(nullptr);
    // Not exit(): the static objects would release the window through the
    // connection that is gone.
    std::_Exit(kExitDisplayLost);
}

}  // namespace

const RunReport& LastRunReport() { return report; }

void SetCloseAfterPasses(uint64_t passes) { closeAfterPasses = passes; }

int KorrinMain(const GameCalls& game) {
    report = RunReport{};
    runningGame = game;
    lastShownPresent = ~uint64_t(0);
    const plat::Settings& settings = plat::CurrentSettings();
    plat::audio::SetMixVolumes(CurrentGameSettings().musicVolume, CurrentGameSettings().effectsVolume);
    if (!settings.scale.empty()) plat::SetScaleSetting(settings.scale.c_str());

    // 1. Application state. 2-5. Window (a second copy ends
    // here quietly, with 0), display, 3D scene, sound. A failing step has shown
    // its message; the exit status then tells a script that the game never ran.
    const StartUp started = StartWindowAndDevices();
    if (started == StartUp::SecondCopy) return 0;
    if (started == StartUp::Failed) return kExitCannotStart;
    plat::SetDisplayLostHandler(EndOnDisplayLoss);
    // 6. The rest of the shell.
    if (!display->CreateWorkSurface()) DebugLog("作業用バッファの構築に失敗しました。\n");
    SetShellDefaults();
    SetFrameCallback(game.frameTick);
    appState.active.store(1);
    // 7. The game.
    game.start();
    // 8. The loop, until the window is destroyed.
    const int result = RunFrameLoop();
    game.joinThread();
    // The end of the run, in the reverse order of start-up: sound (its mixer and
    // music threads must be stopped before the program's static objects go), then
    // the 3D scene. The display stays: the engine that holds it is never
    // destroyed (engine.cpp says why).
    soundTable->Destroy();
    if (sceneEnabled) scene3D->Destroy();
    return result;
}
