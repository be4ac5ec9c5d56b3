// models.h - the game's meshes that are not courses: the eleven cars, the 3D
// title and its backdrop shell, and the garage turntable of the car selection.
#pragma once
#include <string>

namespace assets {

// Writes every car, title and garage .x file and the textures they name.
bool WriteModels(const std::string& dir);

}  // namespace assets
