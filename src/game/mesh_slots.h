// mesh_slots.h - which of the scene's 256 mesh slots each screen fills. Every
// screen empties its slots as it closes, so screens may share numbers.
#pragma once

// The title and the main menu: the logo and the two shells that spin behind it.
constexpr int kTitleLogoSlot = 0;
constexpr int kTitleInnerShellSlot = 1;
constexpr int kTitleOuterShellSlot = 2;

// The course and car screens: the preview's two models (the track and the
// scenery, or the car and its garage).
constexpr int kPreviewSlotA = 1;
constexpr int kPreviewSlotB = 2;

// A race: the course's two meshes and the cars. The one-player race's car is
// player 1's.
constexpr int kTrackSlot = 1;
constexpr int kScenerySlot = 2;
constexpr int kPlayer1CarSlot = 0;
constexpr int kPlayer2CarSlot = 4;
// The ghost of a one-player race: its own see-through copy of its car's mesh.
constexpr int kGhostCarSlot = 5;
