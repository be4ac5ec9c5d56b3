// engine.h - the engine context: the display, the 3D scene and the sound table
// of a run, built together and ended together. The modules reach the current
// one through their own pointers (display, scene3D, soundTable), which are set
// before the game thread starts and not changed while it runs.
#pragma once
#include "audio/sound_table.h"
#include "display/display.h"
#include "scene/scene3d.h"

class Engine {
public:
    Engine();
    // Sound, then the scene, then the display: the reverse of start-up.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Display display;
    Scene3D scene;
    SoundTable sound;
};

// Builds a fresh engine and makes it the current one; the one before goes (start-up
// step 1, and the tests and tools that set the display or the scene up by hand).
// The last one lives until the program ends and is not destroyed then.
Engine& BuildEngine();
