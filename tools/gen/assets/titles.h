// titles.h - the title scene's meshes and the car selection's garage stage.
#pragma once
#include <string>

namespace assets {

bool WriteTitle(const std::string& dir);   // taitol3.x, pc-bk-01.x and its texture
bool WriteGarage(const std::string& dir);  // Garage-s2.x (per-face colours, no texture)

}  // namespace assets
