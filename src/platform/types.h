// types.h - the few plain value types shared by the platform layer and the game
// library: colours, 3D vectors and pick rays.
#pragma once
#include <cstdint>

// 2D colour as the game writes it: 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGBColour(int r, int g, int b) {
    return (uint32_t(b & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(r & 0xFF);
}
constexpr COLORREF kInvalidColour = 0xFFFFFFFFu;  // "CLR_INVALID"

// A 3D vector in scene units (single precision, as the driving model needs).
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A pick ray in scene coordinates: direction first, then origin.
struct Ray {
    Vec3 direction;
    Vec3 origin;
};
