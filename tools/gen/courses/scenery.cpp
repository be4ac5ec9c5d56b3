// scenery.cpp - the scenery mesh: ground plus every piece of scenery.
#include "scenery.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "course_mesh.h"
#include "course_skies.h"
#include "shading.h"

namespace course {

using gen::Corner;
using gen::Hex;
using gen::V3;

// Builds the scenery mesh by running the ground and then each piece's builder over one
// MeshBuilder, all reading the same context of course, centre line, ground and row distances.
// Builders pass quads to AddFacing with the direction the front should look, so they need only
// list corners in order round the quad. AddBox makes four walls and a roof that way, without a
// floor. AddEdges walks pairs of neighbouring rows and lets the flags halfway between them choose
// barriers, embankments, or bridge sides and pillars.
void AddFacing(gen::MeshBuilder& mb, Corner a, Corner b, Corner c, Corner d, V3 facing, gen::Rgb base,
               const std::string& texture) {
    // Normal of the order a, b, c, d; flip the order when it faces away.
    V3 n1 = gen::Cross(b.p - a.p, c.p - a.p);
    // Both triangles' normals are summed, so a bent quad, or one with a collapsed triangle, still
    // gives a usable direction.
    V3 n2 = gen::Cross(c.p - a.p, d.p - a.p);
    // Swapping b and d reverses the ring around a and c; whole corners move, so texture
    // coordinates stay with their points.
    if (gen::Dot(n1 + n2, facing) < 0) std::swap(b, d);
    gen::AddShadedQuad(mb, a, b, c, d, base, texture);
}

void AddBox(gen::MeshBuilder& mb, V3 f, double heading, double width, double depth, double height,
            gen::Rgb walls, gen::Rgb roof, const std::string& wallTexture, double storey) {
    // Heading 0 looks along +z with +x on its right.
    V3 fw{std::sin(heading), 0, std::cos(heading)}, rt{std::cos(heading), 0, -std::sin(heading)};
    V3 up{0, 1, 0};
    double hw = width / 2, hd = depth / 2;
    V3 c[4] = {f - rt * hw - fw * hd, f + rt * hw - fw * hd, f + rt * hw + fw * hd, f - rt * hw + fw * hd};
    // v is 0 at the roof and vTop at the floor, one repeat per storey: height 12 with storey 4
    // gives 3. Without a storey the texture is stretched once over the wall.
    double vTop = storey > 0 ? height / storey : 1.0;
    for (int k = 0; k < 4; ++k) {
        V3 p = c[k], q = c[(k + 1) % 4];
        double len = gen::Length(q - p);
        // Rounded to whole repeats so the pattern is not cut at a corner: a wall 11 long with
        // storey 4 gives 11 / 4.8 = 2.29, so 2.
        double uMax = storey > 0 ? std::max(1.0, std::round(len / (storey * 1.2))) : 1.0;
        V3 out = gen::Normalize(gen::Cross(q - p, up)) * -1.0;
        V3 mid = (p + q) * 0.5 - f;
        if (gen::Dot(out, mid) < 0) out = out * -1.0;
        AddFacing(mb, {p, 0, vTop}, {q, uMax, vTop}, {q + up * height, uMax, 0}, {p + up * height, 0, 0},
                  out, walls, wallTexture);
    }
    AddFacing(mb, {c[0] + up * height}, {c[1] + up * height}, {c[2] + up * height}, {c[3] + up * height},
              up, roof);
}

gen::MeshBuilder BuildScenery(const CourseDef& def, const CenterLine& line) {
    gen::SunScope light(def.theme.light);
    gen::MeshBuilder mb("Scenery");
    Ground ground(def, line);
    SceneryContext cx{def, line, ground, RoadRows(line)};
    ground.AddMesh(mb);
    // The road once more, just below the driving surface. A view from the car's
    // own origin sits in the plane of the surface, which it then sees edge on;
    // this copy is what the driver's view shows as the road ahead. Everywhere
    // else the surface above hides it.
    AddRoad(mb, def, line, kUnderlayDrop, 0.3);
    AddSky(mb, cx);
    AddLandmark(mb, cx);
    AddEdges(mb, cx);
    AddTunnel(mb, cx);
    AddStartGate(mb, cx);
    AddStandsAndTown(mb, cx);
    AddTrees(mb, cx);
    AddBoards(mb, cx);
    return mb;
}

// The sky's band: a ring of unlit faces round the course, beyond the mountains
// and inside the back plane from anywhere on the lap, running from the horizon's
// colour up into the colour overhead that the race clears the scene to.
void AddSky(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const uint32_t top = kCourseSkyArgb[(cx.def.number - 1) % 5];
    const gen::Rgb overhead = gen::Hex(top & 0xffffff);
    const double radius = std::min(880.0, 990.0 - cx.ground.courseRadius);
    const int sides = 40;
    // Heights of the band's rows and their colours, horizon first.
    const double ys[] = {-60, 20, 55, 95, 140, 190, 250, 320};
    const int rows = int(std::size(ys)) - 1;
    auto colourOf = [&](int row) {
        const double t = (row + 0.5) / rows;
        return t < 0.45 ? gen::Mix(th.skyHorizon, th.skyMid, t / 0.45)
                        : gen::Mix(th.skyMid, overhead, (t - 0.45) / 0.55);
    };
    for (int row = 0; row < rows; ++row) {
        const int m = mb.AddMaterial(gen::LitMaterial(colourOf(row)));
        for (int k = 0; k < sides; ++k) {
            const double a0 = k * 2 * gen::kPi / sides, a1 = (k + 1) * 2 * gen::kPi / sides;
            auto P = [&](double a, double y) {
                return gen::Corner{{cx.ground.centreX + std::sin(a) * radius, ys[row] + y,
                                    cx.ground.centreZ + std::cos(a) * radius}};
            };
            const double y0 = 0, y1 = ys[row + 1] - ys[row];
            // Facing the centre of the ring.
            gen::Corner c0 = P(a0, y0), c1 = P(a0, y1), c2 = P(a1, y1), c3 = P(a1, y0);
            const V3 inward{-std::sin(a0 + gen::kPi / sides), 0, -std::cos(a0 + gen::kPi / sides)};
            if (gen::Dot(gen::Cross(c1.p - c0.p, c2.p - c0.p), inward) < 0) std::swap(c1, c3);
            mb.AddQuad(c0, c1, c2, c3, m);
        }
    }
}

// Barriers stand just beyond the edge of the driving surface, where a car's
// ground probe stops finding road; below them an embankment runs down to the
// land, or on a bridge the deck's side and underside.
void AddEdges(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const V3 up{0, 1, 0};
    const auto& rows = cx.rows;
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        Sample a = cx.line.At(rows[r]), b = cx.line.At(rows[r + 1]);
        if (r + 2 == rows.size()) b = cx.line.samples.front(), b.s = cx.line.length;
        const Sample m = cx.line.At(0.5 * (rows[r] + rows[r + 1]));
        const bool tunnel = m.flags & kTunnel;
        const bool bridge = m.flags & kBridge;
        const gen::Rgb panel = (int(std::floor(m.s / 4.0)) % 2) ? th.railA : th.railB;
        for (int side = -1; side <= 1; side += 2) {
            auto at = [&](const Sample& s, double extra, double dy) {
                V3 p = s.Edge(side * s.halfWidth) + s.RightFlat() * (side * extra);
                return p + up * dy;
            };
            V3 toRoad = m.RightFlat() * double(-side);
            double ua = rows[r] / 4.0, ub = rows[r + 1] / 4.0;
            if (!tunnel) {
                // Barrier: inner face, top, outer face.
                V3 ia0 = at(a, 0.25, -0.4), ib0 = at(b, 0.25, -0.4);
                V3 ia1 = at(a, 0.25, 1.0), ib1 = at(b, 0.25, 1.0);
                V3 oa1 = at(a, 0.55, 1.0), ob1 = at(b, 0.55, 1.0);
                V3 oa0 = at(a, 0.55, -0.4), ob0 = at(b, 0.55, -0.4);
                AddFacing(mb, {ia0, ua, 1}, {ib0, ub, 1}, {ib1, ub, 0}, {ia1, ua, 0}, toRoad, panel, kTexBarrier);
                AddFacing(mb, {ia1}, {ib1}, {ob1}, {oa1}, up, th.railA * 0.9);
                AddFacing(mb, {oa0, ua, 1}, {ob0, ub, 1}, {ob1, ub, 0}, {oa1, ua, 0}, toRoad * -1.0, panel * 0.9,
                          kTexBarrier);
            }
            if (bridge) {
                V3 da = at(a, 0.55, -1.6), db = at(b, 0.55, -1.6);
                V3 oa0 = at(a, 0.55, -0.4), ob0 = at(b, 0.55, -0.4);
                AddFacing(mb, {oa0}, {ob0}, {db}, {da}, toRoad * -1.0, Hex(0xb8b4a8));
                if (side == 1) {
                    // Underside of the deck, across its whole width.
                    V3 la = a.Edge(-a.halfWidth) + a.RightFlat() * -0.55 + up * -1.6;
                    V3 lb = b.Edge(-b.halfWidth) + b.RightFlat() * -0.55 + up * -1.6;
                    AddFacing(mb, {la}, {lb}, {db}, {da}, up * -1.0, Hex(0x8a867c));
                }
            } else if (!tunnel) {
                // Embankment down to the land.
                V3 oa0 = at(a, 0.55, -0.4), ob0 = at(b, 0.55, -0.4);
                V3 fa = at(a, 4.5, 0), fb = at(b, 4.5, 0);
                fa.y = cx.ground.Height(fa.x, fa.z) - 0.8;
                fb.y = cx.ground.Height(fb.x, fb.z) - 0.8;
                AddFacing(mb, {oa0, 0, ua}, {ob0, 0, ub}, {fb, 1, ub}, {fa, 1, ua}, up + toRoad * -1.0,
                          th.grass * 0.95, GroundTexture(cx.def));
            }
        }
        // Bridge pillars every 16 units, standing on the ground below.
        if (bridge && int(rows[r] / 16.0) != int(rows[r + 1] / 16.0)) {
            for (int side = -1; side <= 1; side += 2) {
                V3 top = m.Edge(side * (m.halfWidth - 1.0)) + up * -1.6;
                double gy = cx.ground.Height(top.x, top.z) - 0.5;
                if (top.y - gy < 1.0) continue;
                // Keep the road below clear.
                bool onRoad = false;
                for (const Sample& q : cx.line.samples)
                    if (!(q.flags & kBridge) && std::hypot(q.pos.x - top.x, q.pos.z - top.z) < q.halfWidth + 2.0)
                        onRoad = true;
                if (onRoad) continue;
                AddBox(mb, {top.x, gy, top.z}, m.heading, 1.2, 1.2, top.y - gy, Hex(0xb0aca0), Hex(0x9a968c));
            }
        }
    }
}

}  // namespace course
