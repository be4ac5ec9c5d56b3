// xfile_check.h - checks of a .x file before assimp's reader sees it, for the
// inputs that reader cannot survive: counts that would have it claim more memory
// than the file could fill, material lists naming materials they do not hold,
// and faces naming vertices or normals their mesh does not hold.
#pragma once
#include <cstddef>
#include <string>

namespace plat::r3d {

// data starts with "xof " and holds at least 16 bytes. False, with the reason in
// *why, when the file must not be handed to the reader.
bool XFileFitsTheReader(const void* data, size_t size, std::string* why);

}  // namespace plat::r3d
