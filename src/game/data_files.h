// data_files.h - the names of the game's data files, each written once: the
// game opens them, the data generators (tools/gen/courses, tools/gen/assets)
// write them, the tests and tools use them, and the build reads this file for
// the generators' outputs: every quoted name ending in .x, .bmp, .wav or .mid
// (a .mid in kMusicFolder). The names in a declaration whose name begins with
// kCourse are gen_courses' outputs, the others gen_assets'.
#pragma once

// The five courses, in the order of the course table: the track (what the cars
// drive on) and the scenery of each. Courses 4 and 5 are named in lower case.
inline constexpr const char* kCourseTrackModels[5] = {"Case-04-1.x", "Case-07-1.x", "Case-08-1.x", "case-14-1.x",
                                                      "case-15b-1.x"};
inline constexpr const char* kCourseSceneryModels[5] = {"Case-04-2.x", "Case-07-2.x", "Case-08-2.x", "case-14-2.x",
                                                        "case-15b-2.x"};
// Each course's own road surface and ground, in the order of the course table.
inline constexpr const char* kCourseTextureRoads[5] = {"crs_road1.bmp", "crs_road2.bmp", "crs_road3.bmp",
                                                       "crs_road4.bmp", "crs_road5.bmp"};
inline constexpr const char* kCourseTextureGrounds[5] = {"crs_ground1.bmp", "crs_ground2.bmp", "crs_ground3.bmp",
                                                         "crs_ground4.bmp", "crs_ground5.bmp"};
// The textures the course meshes name, shared by all five courses.
inline constexpr const char* kCourseTextureRock = "crs_rock.bmp";
inline constexpr const char* kCourseTextureChecker = "crs_checker.bmp";
inline constexpr const char* kCourseTextureWindows = "crs_windows.bmp";
inline constexpr const char* kCourseTextureCrowd = "crs_crowd.bmp";
inline constexpr const char* kCourseTextureTunnel = "crs_tunnel.bmp";
inline constexpr const char* kCourseTextureBarrier = "crs_barrier.bmp";
inline constexpr const char* kCourseTextureBoards = "crs_boards.bmp";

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
