// bmp_fuzz.cpp - libFuzzer target: arbitrary bytes through the BMP texture
// loader. Any crash or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "platform/render3d/mesh_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto tex = plat::r3d::LoadBmpTextureFromMemory(data, size);
    if (tex && tex->argb.size() != size_t(tex->width) * size_t(tex->height)) __builtin_trap();
    return 0;
}
