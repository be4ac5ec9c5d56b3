// course_skies.h - the colour of each course's sky overhead, in the order of
// the course table: the race clears the scene to it, and the course generator
// paints its horizon band up into it, so both read it from here.
#pragma once

#include <cstdint>

// 0xAARRGGBB. Green Valley's morning, Market Town's hazy noon, Sunset Speedway
// at dusk, Crossover Park's afternoon, Summit Pass's thin mountain air.
inline constexpr uint32_t kCourseSkyArgb[5] = {0xFF6FA6E8, 0xFF9DB8D2, 0xFF2C2A5A, 0xFF4F8FDC, 0xFF2F5FB4};
