// main_window.cpp - the main window: the single-instance check, creation, and the
// window procedure that routes activation, close, quit key, mouse and music
// notifications to the rest of the library.
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/input.h"
#include "app/shell.h"
#include "audio/music.h"
#include "base/diagnostics.h"
#include "display/display.h"
#include "display/present.h"
#include "net/net_session.h"
#include "platform/audio/audio.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/child_windows.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "scene/scene3d.h"

namespace {

constexpr const char* kClassName = "Class Tessel";

void ApplyActivationRule(uint32_t message, uintptr_t wParam) {
    if (appState.closing.load()) return;  // the shutdown must not be disturbed
    const uintptr_t low = wParam & 0xFFFF;
    const bool deactivate = (message == msg::Size && wParam == msg::SizeMinimized) ||
                            (message == msg::Activate && low == msg::WaInactive);
    const bool activate =
        (message == msg::Size && wParam == msg::SizeRestored) ||
        (message == msg::Activate && (low == msg::WaActive || low == msg::WaClickActive));
    if (deactivate) {
        appState.active.store(0);
        PauseMusic();
        // As the system did for a window's sound buffers: none sounds meanwhile.
        plat::audio::SetSoundsSilenced(true);
    } else if (activate) {
        plat::audio::SetSoundsSilenced(false);
        ResumeMusic();
        appState.active.store(1);
    }
}

void ApplyMouseMovedRule(intptr_t lParam) {
    const int x = static_cast<int>(lParam & 0xFFFF);
    const int y = static_cast<int>((lParam >> 16) & 0xFFFF);
    if (appState.firstMouseX == 0) {
        appState.firstMouseX = x;
        appState.firstMouseY = y;
    }
    if (appState.firstMouseX != 0 && x != appState.firstMouseX && y != appState.firstMouseY)
        appState.mouseMoved.store(1);
}

}  // namespace

int CreateMainWindow() {
    if (!AppConfig::allowMultipleInstances && plat::AnotherInstanceRunning(kClassName)) return 0;
    // This game is not built as a screen saver, so no command line is read; and
    // there is no class to register on this platform, so that step cannot fail.
    if (!plat::CreateMainWindow(kClassName, "Untitled", AppConfig::windowWidth,
                                AppConfig::windowHeight, MainWindowProc)) {
        ShowError("%s", plat::Tr("error", "ウインドウの作成に失敗しました"));
        return -1;
    }
    // The system tells a new window where it stands, as it does on every move.
    MainWindowProc(msg::Move, 0, 0);
    return 1;
}

intptr_t MainWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case msg::Destroy:
        StopMusic();
        display->ReleaseImageSurfaces();
        ClipMouse(0);
        plat::PostQuitMessage(0);
        return 0;
    case msg::Move: {
        ClientRect& r = appState.clientRectOnScreen;
        plat::GetClientRectOnScreen(r.left, r.top, r.right, r.bottom);
        return 0;
    }
    case msg::Size:
    case msg::Activate:
        if (display->IsReady()) ApplyActivationRule(message, wParam);
        if (message == msg::Activate && sceneEnabled && scene3D->IsReady())
            scene3D->HandleActivate(static_cast<uint16_t>(wParam & 0xFFFF));
        return 0;
    case msg::Paint:
        if (display->IsReady() && !appState.active.load() && !display->IsFullScreen()) {
            if (sceneEnabled && scene3D->IsReady()) scene3D->HandlePaint();
            PresentFrame();
        }
        return 0;
    case msg::Close:
        if (appState.closeCallback && appState.closeCallback() == 0) return 0;
        plat::DestroyMainWindow();
        return 0;
    case msg::NcLButtonDown:
    case msg::NcLButtonUp:
    case msg::ExitSizeMove:
        display->presentationSuspended = 0;
        return 0;
    case msg::KeyDown:
        if ((wParam & 0xFFFF) == appState.quitKey) RequestClose();
        return 0;
    case msg::SysKeyUp:
        if (wParam == static_cast<uintptr_t>(vk::Return) && !display->IsModeFixed() &&
            AppConfig::lockScreenMode == 0)
            display->ToggleScreenMode();
        return 0;
    case msg::Command:
        // A double click in the list box of the session chooser (control 1).
        if ((wParam & 0xFFFF) == 1 && ((wParam >> 16) & 0xFFFF) == plat::kListBoxDoubleClick)
            netSession.listSelection.store(plat::ListBoxCurrentSelection(1));
        return 0;
    case msg::SysCommand:
        return wParam == msg::ScScreenSave ? 1 : 0;  // no screen saver over the game
    case msg::MouseMove:
        ApplyMouseMovedRule(lParam);
        return 0;
    case msg::EnterMenuLoop:
        display->presentationSuspended = 1;
        return 0;
    case msg::ExitMenuLoop:
        display->presentationSuspended = 0;
        return 0;
    case msg::QueryNewPalette:
        // Only an 8-bit display has a palette to recover.
        if (display->IsReady() && display->bitsPerPixel == 8) {
            display->ReleasePalette();
            if (!display->CreatePalette(nullptr)) {
                ShowError("%s", plat::Tr("error", "パレットの復帰に失敗しました"));
                RequestClose();
                return 1;
            }
        }
        return 0;
    case msg::McINotify:
        if (wParam == msg::McINotifySuccessful) OnMusicNotify();
        return 0;
    default:
        return 0;
    }
}
