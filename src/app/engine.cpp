// engine.cpp - the engine context (see engine.h).
#include "app/engine.h"

namespace {

// Never deleted at the program's end: by then the shutdown has ended the sound
// and the scene, and what a run that ended early left in them (a tool's error
// path) stays reachable instead of being torn down behind the platform's back.
Engine* current = nullptr;

}  // namespace

Engine::Engine() {
    ::display = &display;
    ::scene3D = &scene;
    ::soundTable = &sound;
}

Engine::~Engine() {
    if (::soundTable == &sound) ::soundTable = nullptr;
    if (::scene3D == &scene) ::scene3D = nullptr;
    if (::display == &display) ::display = nullptr;
}

Engine& BuildEngine() {
    delete current;
    current = nullptr;
    current = new Engine;
    return *current;
}
