// engine.cpp - the engine context (see engine.h).
#include "app/engine.h"

#include <memory>

namespace {

std::unique_ptr<Engine> current;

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
    current.reset();
    current = std::make_unique<Engine>();
    return *current;
}
