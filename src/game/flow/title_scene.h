// title_scene.h - the 3D title: the title model in front of two nested background
// shells that spin in opposite directions, faster and faster up to a top speed.
// The title sequence shows it, and the main menu uses a fresh one as its backdrop.
#pragma once
#include "scene/object3d.h"

// Owns mesh slots 0 to 2 and every loaded texture while it lives.
class TitleScene {
public:
    TitleScene();   // loads the three meshes and builds the scene
    ~TitleScene();  // unloads them again, so that nothing is left for the next screen
    TitleScene(const TitleScene&) = delete;
    TitleScene& operator=(const TitleScene&) = delete;

    // Advances the spin by one frame and renders into the back buffer (no present).
    void DrawFrame();

    float innerSpin = 0.0f;  // degrees per frame
    float outerSpin = 0.0f;
    bool skipRequested = false;
    Object3D logo;
    Object3D outerShell;  // slot 2
    Object3D innerShell;  // slot 1
    // A second instance of the title mesh at the origin: the reference for the
    // logo's place and the camera's orientation.
    Object3D anchor;
};
