// start_up.h - the steps of start-up that the program (entry.cpp) and the tests'
// host (testing/test_host.cpp) share, so that tests start the library as the game does.
#pragma once

// Steps 1 to 5 in their order: a fresh engine (app/engine.h) and the application
// state, the main window (a second copy ends here quietly), the display, the 3D
// scene when it is enabled, and sound. Failed: a step failed and has shown its message.
enum class StartUp { Ready, SecondCopy, Failed };
StartUp StartWindowAndDevices();
// Step 6 after the work surface: the joysticks found, 20 frames a second, Escape
// to quit, a black back buffer and the default text font.
void SetShellDefaults();

// The start of a program with no window (korrin-replay, xview): the
// headless backend, an engine (a fresh one unless one is running already) and
// the application state, the 3D scene enabled or not. The caller then sets up
// the display or the scene as far as it needs them.
enum class WithScene { No, Yes };
void StartWindowlessEngine(WithScene scene);
