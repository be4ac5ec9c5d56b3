// plan_view.cpp - top view: x to the right, z up; road grey, heights tinted,
// the lap line red.
#include "plan_view.h"

#include <algorithm>
#include <cmath>

namespace course {

// Fits the lap's samples into a square picture and paints them in layers, later marks covering
// earlier ones: the road across its width, the white centre line, then the red line. The bounds
// must be complete before the first mark, since px, which dot calls for each one, scales by them.
gen::Image PlanView(const CenterLine& line, int size) {
    gen::Image img(size, size, {0.15, 0.3, 0.12});
    // maxY starts at 1 so a flat course does not divide by zero when heights are tinted.
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9, maxY = 1;
    for (const Sample& s : line.samples) {
        minX = std::min(minX, s.pos.x), maxX = std::max(maxX, s.pos.x);
        minZ = std::min(minZ, s.pos.z), maxZ = std::max(maxZ, s.pos.z);
        maxY = std::max(maxY, std::fabs(s.pos.y));
    }
    // One scale serves both axes; the 40 leaves a margin of 20 units at either end of the longer
    // one.
    double span = std::max(maxX - minX, maxZ - minZ) + 40;
    double cx = (minX + maxX) / 2, cz = (minZ + maxZ) / 2;
    auto px = [&](V3 p, int& x, int& y) {
        x = int((p.x - cx) / span * size + size / 2);
        y = int(size / 2 - (p.z - cz) / span * size);
    };
    auto dot = [&](V3 p, gen::Rgb c, int r) {
        int x, y;
        px(p, x, y);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (x + dx >= 0 && x + dx < size && y + dy >= 0 && y + dy < size)
                    img.At(x + dx, y + dy) = c;
    };
    for (const Sample& s : line.samples) {
        // Heights below zero clamp to plain grey.
        double t = s.pos.y / maxY;
        gen::Rgb road = gen::Mix({0.5, 0.5, 0.5}, {0.95, 0.85, 0.3}, std::clamp(t, 0.0, 1.0));
        if (s.flags & kTunnel) road = {0.3, 0.3, 0.6};
        if (s.flags & kBridge) road = {0.8, 0.5, 0.8};
        for (double o = -s.halfWidth; o <= s.halfWidth; o += 1.0) dot(s.Edge(o), road, 1);
    }
    for (const Sample& s : line.samples) dot(s.pos, {1, 1, 1}, 0);
    for (double o = -5; o <= 5; o += 0.5) dot({o, 0, 0}, {1, 0, 0}, 1);
    return img;
}

}  // namespace course
