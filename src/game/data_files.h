// data_files.h - the names of the game's data files beside the courses, each
// written once: the game opens them, the data generator (tools/gen/assets)
// writes them, and the build reads this file for the generator's outputs: every
// quoted name ending in .x, .bmp, .wav or .mid (a .mid in kMusicFolder).
#pragma once

// The eleven cars, in the order of the car table.
inline constexpr const char* kCarModels[11] = {
    "CarModel_02.x",    "CarModel_03.x",  "CarModel_05b.x", "CarModel_06a.x", "CarModel_10a.x", "CarModel_14d.x",
    "CarModel_06-E2.x", "CarModel_15e.x", "CarModel_16e.x", "CarModel_17d.x", "CarModel_19e.x"};

// The title's logo, the shell that spins behind it and the shell's texture;
// the turntable of the car screen.
inline constexpr const char* kTitleModel = "taitol3.x";
inline constexpr const char* kTitleShellModel = "pc-bk-01.x";
inline constexpr const char* kTitleShellTexture = "pc-bk-01.bmp";
inline constexpr const char* kGarageModel = "Garage-s2.x";

// Every car's engine, skid and crash sounds.
inline constexpr const char* kEngineSound = "se_car1.wav";
inline constexpr const char* kSkidSound = "se_car2.wav";
inline constexpr const char* kCrashSound = "se_car3.wav";
// The menus' cursor, confirm and cancel sounds.
inline constexpr const char* kMenuSounds[3] = {"se_menu1.wav", "se_menu2.wav", "se_menu3.wav"};

// The music, in the folder kMusicFolder. The first piece is the attract demo's.
inline constexpr const char* kMusicFolder = "midi";
inline constexpr const char* kMusicPieces[7] = {"BGM-612.mid",       "Neon_Highway.mid", "Sky_Circuit.mid",
                                                 "Midnight_Hover.mid", "Turbo_Canyon.mid", "Cloud_Drift.mid",
                                                 "Final_Lap.mid"};
