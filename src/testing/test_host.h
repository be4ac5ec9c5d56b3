// test_host.h - the library started for tests of screens and races without the
// program around it: the headless backend, the application state, a headless
// main window on the calling thread, the display, the 3D scene, sound and the
// text defaults, as start-up makes them; no frame loop and no game thread.
#pragma once

// 1 when everything came up (the calling thread is then the main thread), 0 when
// a step failed. Calling it again starts afresh.
int StartLibraryForTests();
// Takes down what StartLibraryForTests brought up.
void StopLibraryForTests();
