// scenery_props.cpp - the tunnel under the summit, the start gate over the lap
// line, grandstands, the town's buildings and the trees.
#include <algorithm>
#include <cmath>

#include "course_mesh.h"
#include "scenery.h"
#include "shading.h"
#include "texture.h"

namespace course {

using gen::Corner;
using gen::Hex;
using gen::V3;

namespace {
// Builds what stands beside and over the road and appends it to the caller's mesh. The functions
// walk the flagged stretches of the lap, its segments or a grid over the land, take a centre-line
// sample or a ground height there, and place faces and boxes by offsets across and along the road;
// the start gate needs just the first sample. They share the read-only SceneryContext and read
// nothing back from the mesh, so none depends on another having run.
const V3 kUp{0, 1, 0};
// Height of the ceiling above the road. The leaning walls, the ceiling and the portal face over
// the mouth all use it, so they move together.
constexpr double kTubeHeight = 7.5;

// Stretches [start, end) of the lap whose segments carry `flag`.
std::vector<std::pair<double, double>> Stretches(const CenterLine& line, uint32_t flag) {
    // A stretch opens at the first flagged sample and closes at the first one without the flag,
    // whose distance becomes the end: flagged samples at 10, 12 and 14 followed by a clear one at
    // 16 give {10, 16}.
    std::vector<std::pair<double, double>> out;
    bool in = false;
    double from = 0;
    for (const Sample& s : line.samples) {
        bool f = s.flags & flag;
        if (f && !in) from = s.s, in = true;
        if (!f && in) out.push_back({from, s.s}), in = false;
    }
    // A stretch still open at the last sample is closed at the lap length, so one that runs across
    // the lap line comes back as two pieces.
    if (in) out.push_back({from, line.length});
    return out;
}
}  // namespace

// The tube: walls and a lit ceiling over the road; over it a rock cover that
// meets the hillsides of the cutting; at each end a portal face between the
// tube's mouth, the cover and the ground.
void AddTunnel(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const auto& rows = cx.rows;
    const Theme& th = cx.def.theme;
    for (auto [from, to] : Stretches(cx.line, kTunnel)) {
        std::vector<double> rs;
        for (double r : rows)
            if (r >= from - 1e-6 && r <= to + 1e-6) rs.push_back(r);
        // Cross-section offsets of the cover, from far left to far right.
        auto coverSection = [&](const Sample& s, std::vector<V3>& pts) {
            pts.clear();
            const double hw = s.halfWidth + 0.3;
            const double offs[] = {-(hw + 44), -(hw + 24), -(hw + 8), -hw, hw, hw + 8, hw + 24, hw + 44};
            for (double o : offs) {
                V3 p = s.pos + s.RightFlat() * o;
                double g = cx.ground.Height(p.x, p.z);
                double top = s.pos.y + kTubeHeight + 2.5;
                double far = std::fabs(o) - hw;
                double y;
                // With the ground low, the cover stands 11.5 above the road over the tube, 10.3 at
                // 8 units out and 7.9 at 24. Where the ground is higher it follows that instead,
                // about 1.95 above it at 8 units out. At 44 it dips 1.0 under the ground, so its
                // rim leaves no open edge.
                if (far <= 0) y = std::max(top, g + 0.5) + 1.5;
                else if (far < 30) y = std::max(top + 1.5 - far * 0.15, g - 0.5 + (1 - far / 44) * 3);
                else y = g - 1.0;
                pts.push_back({p.x, y, p.z});
            }
        };
        std::vector<V3> prev, cur;
        for (size_t k = 0; k < rs.size(); ++k) {
            Sample s = cx.line.At(rs[k]);
            coverSection(s, cur);
            if (k > 0) {
                Sample a = cx.line.At(rs[k - 1]);
                const Sample m = cx.line.At(0.5 * (rs[k - 1] + rs[k]));
                // v counts absolute lap distance, one repeat per 8 units, so the tiles run on from
                // slice to slice without a jump.
                const double va = rs[k - 1] / 8.0, vb = rs[k] / 8.0;
                for (int side = -1; side <= 1; side += 2) {
                    V3 toRoad = m.RightFlat() * double(-side);
                    auto wall = [&](const Sample& q, double dy) {
                        return q.Edge(side * q.halfWidth) + q.RightFlat() * (side * 0.3) + kUp * dy;
                    };
                    AddFacing(mb, {wall(a, -0.4), va, 1}, {wall(s, -0.4), vb, 1}, {wall(s, 5.5), vb, 0},
                              {wall(a, 5.5), va, 0}, toRoad, Hex(0xd8d4c8), kTexTunnel);
                    // The upper wall leans in toward the ceiling.
                    auto lean = [&](const Sample& q, double dy) {
                        // Runs from 0.3 outside the road's edge at height 5.5 to 1.2 inside it at
                        // the ceiling. The 1.2 is the same inset as in `la` and `lb`, where the
                        // ceiling begins; change them together.
                        return q.Edge(side * q.halfWidth) + q.RightFlat() * (side * -1.2) + kUp * dy;
                    };
                    AddFacing(mb, {wall(a, 5.5)}, {wall(s, 5.5)}, {lean(s, kTubeHeight)}, {lean(a, kTubeHeight)},
                              toRoad + kUp * -1.0, Hex(0xb8b4a8));
                }
                // Ceiling, with a light strip every other row.
                auto ceil = [&](const Sample& q, double o) {
                    return q.Edge(o) + kUp * kTubeHeight;
                };
                bool lamp = (k % 2) == 0;
                double la = a.halfWidth - 1.2, lb = s.halfWidth - 1.2;
                AddFacing(mb, {ceil(a, -la)}, {ceil(s, -lb)}, {ceil(s, -0.8)}, {ceil(a, -0.8)}, kUp * -1.0,
                          Hex(0x8a887e));
                AddFacing(mb, {ceil(a, 0.8)}, {ceil(s, 0.8)}, {ceil(s, lb)}, {ceil(a, la)}, kUp * -1.0,
                          Hex(0x8a887e));
                gen::Material light = gen::LitMaterial(lamp ? Hex(0xfff4c0) : Hex(0x7a786e));
                int lm = mb.AddMaterial(light);
                Corner c0{ceil(a, -0.8)}, c1{ceil(s, -0.8)}, c2{ceil(s, 0.8)}, c3{ceil(a, 0.8)};
                // The strip has a material of its own and does not go through AddFacing, so its
                // winding is settled here: if the normal of c0, c1, c2 does not point down, the
                // corners go in reverse.
                if (gen::Dot(gen::Cross(c1.p - c0.p, c2.p - c0.p), kUp) < 0)
                    mb.AddQuad(c0, c1, c2, c3, lm);
                else
                    mb.AddQuad(c0, c3, c2, c1, lm);
                // The hillside over the tube: grass like the land it joins, rock on its crown.
                for (size_t j = 0; j + 1 < cur.size(); ++j) {
                    // Eight points give seven spans: 3 lies over the road, 2 and 4 are the 8-unit
                    // shoulders beside it, and the outer four count as hillside.
                    const bool crown = j >= 2 && j <= 4;
                    gen::Rgb col = crown ? gen::Mix(th.rock, th.grass, 0.3) : th.grass;
                    const std::string tex = crown ? kTexRock : GroundTexture(cx.def);
                    const double sc = crown ? 12.0 : 24.0;
                    auto C = [&](const V3& q) { return Corner{q, q.x / sc, q.z / sc}; };
                    AddFacing(mb, C(prev[j]), C(cur[j]), C(cur[j + 1]), C(prev[j + 1]), kUp, col, tex);
                }
            }
            // Portal faces at both mouths.
            if (k == 0 || k + 1 == rs.size()) {
                V3 out = s.Forward() * (k == 0 ? -1.0 : 1.0);
                out.y = 0;
                for (size_t j = 0; j + 1 < cur.size(); ++j) {
                    V3 t0 = cur[j], t1 = cur[j + 1];
                    // Over the mouth the face starts at the tube's roof; beside it, at the ground.
                    auto bottom = [&](const V3& t) {
                        V3 b = t;
                        // Span 3 leaves the mouth open up to the ceiling and fills the 4 units or
                        // more from there to the cover. Beside it the face reaches 1.0 under the
                        // ground; at the outermost points the cover is at that height too, so the
                        // face tapers to nothing.
                        b.y = j == 3 ? s.pos.y + kTubeHeight : cx.ground.Height(t.x, t.z) - 1.0;
                        return b;
                    };
                    V3 b0 = bottom(t0), b1 = bottom(t1);
                    gen::Rgb col = (j >= 2 && j <= 4) ? Hex(0xc8c0b0) : th.rock;
                    // Texture laid across the face: u along it, v down it.
                    auto C = [&](const V3& q) {
                        return Corner{q, gen::Dot(q - s.pos, s.RightFlat()) / 8.0, -q.y / 8.0};
                    };
                    AddFacing(mb, C(b0), C(b1), C(t1), C(t0), out, col, j >= 2 && j <= 4 ? kTexTunnel : kTexRock);
                }
            }
            prev = cur;
        }
    }
}

// A gantry over the lap line: two towers and a chequered banner.
void AddStartGate(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Sample s = cx.line.samples.front();
    const double hw = s.halfWidth + 1.6;
    const double top = 7.0;
    for (int side = -1; side <= 1; side += 2) {
        V3 base = s.pos + s.RightFlat() * (side * hw);
        // The foot goes 0.3 below the lower of road and ground, so a tower on lower land does not
        // hang in the air.
        base.y = std::min(base.y, cx.ground.Height(base.x, base.z)) - 0.3;
        AddBox(mb, base, s.heading, 1.2, 1.2, top + 1.6 - base.y, Hex(0xe0e0e0), Hex(0xc02020));
    }
    // Banner: front and back faces, chequered, over the road.
    V3 l = s.pos + s.RightFlat() * -hw, r = s.pos + s.RightFlat() * hw;
    double u = 2 * hw / 2.0;
    for (int face = -1; face <= 1; face += 2) {
        V3 off = s.Forward() * (0.3 * face);
        AddFacing(mb, {l + kUp * top + off, 0, 1}, {r + kUp * top + off, u, 1},
                  {r + kUp * (top + 1.6) + off, u, 0}, {l + kUp * (top + 1.6) + off, 0, 0},
                  s.Forward() * double(face), Hex(0xffffff), kTexChecker);
    }
    AddFacing(mb, {l + kUp * (top + 1.6) + s.Forward() * -0.3}, {r + kUp * (top + 1.6) + s.Forward() * -0.3},
              {r + kUp * (top + 1.6) + s.Forward() * 0.3}, {l + kUp * (top + 1.6) + s.Forward() * 0.3}, kUp,
              Hex(0xc02020));
    AddFacing(mb, {l + kUp * top + s.Forward() * -0.3}, {r + kUp * top + s.Forward() * -0.3},
              {r + kUp * top + s.Forward() * 0.3}, {l + kUp * top + s.Forward() * 0.3}, kUp * -1.0,
              Hex(0x404040));
}

// Grandstands on the left of kGrandstand stretches; buildings both sides of kTown.
void AddStandsAndTown(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    for (auto [from, to] : Stretches(cx.line, kGrandstand)) {
        // Stands are 14 long and start 16 apart, and one is built just where it fits whole: a
        // stretch from 100 to 140 gets stands at 104 and 120, as a third at 136 would end at 150.
        for (double s0 = from + 4; s0 + 14 <= to; s0 += 16) {
            const Sample s = cx.line.At(s0 + 7);
            const double hw = s.halfWidth;
            V3 inner = s.pos + s.RightFlat() * -(hw + 3.0);
            // Nothing is built under a bridge.
            bool underBridge = false;
            // A bridge may cross here at quite another lap distance, so the plan distance to the
            // bridge samples of the whole lap is checked, not just to those near s0.
            for (const Sample& b : cx.line.samples)
                if ((b.flags & kBridge) && std::hypot(b.pos.x - inner.x, b.pos.z - inner.z) < 26) underBridge = true;
            if (underBridge) continue;
            // Stepped rows of seats rising away from the road, each a riser and a tread.
            const int steps = 5;
            for (int k = 0; k < steps; ++k) {
                double o0 = hw + 3.0 + k * 1.6, o1 = o0 + 1.6;
                double y0 = s.pos.y + k * 1.2, y1 = y0 + 1.2;
                auto P = [&](double o, double along, double y) {
                    V3 p = s.pos + s.RightFlat() * -o + s.Forward() * along;
                    // This replaces the height that came from the slope of the road, so the rows
                    // stay level on a hill.
                    p.y = y;
                    return p;
                };
                V3 toRoad = s.RightFlat();
                AddFacing(mb, {P(o0, -7, y0), 0, 1}, {P(o0, 7, y0), 4, 1}, {P(o0, 7, y1), 4, 0},
                          {P(o0, -7, y1), 0, 0}, toRoad, Hex(0xffffff), kTexCrowd);
                AddFacing(mb, {P(o0, -7, y1)}, {P(o0, 7, y1)}, {P(o1, 7, y1)}, {P(o1, -7, y1)}, kUp,
                          Hex(0x8a8a90));
            }
            double back = hw + 3.0 + steps * 1.6;
            auto Q = [&](double o, double along, double y) {
                V3 p = s.pos + s.RightFlat() * -o + s.Forward() * along;
                p.y = y;
                return p;
            };
            double yTop = s.pos.y + steps * 1.2;
            double g = cx.ground.Height(inner.x, inner.z) - 0.5;
            AddFacing(mb, {Q(back, -7, g)}, {Q(back, 7, g)}, {Q(back, 7, yTop + 3)}, {Q(back, -7, yTop + 3)},
                      s.RightFlat() * -1.0, th.railB * 0.8);
            for (int e = -1; e <= 1; e += 2)
                AddFacing(mb, {Q(hw + 3.0, 7 * e, g)}, {Q(back, 7 * e, g)}, {Q(back, 7 * e, yTop + 3)},
                          {Q(hw + 3.0, 7 * e, s.pos.y + 1.2)}, s.Forward() * double(e), th.railB * 0.7);
            // Roof on the back wall, overhanging the seats.
            AddFacing(mb, {Q(hw + 3.5, -7.5, yTop + 3.6)}, {Q(hw + 3.5, 7.5, yTop + 3.6)},
                      {Q(back + 0.3, 7.5, yTop + 3)}, {Q(back + 0.3, -7.5, yTop + 3)}, kUp, Hex(0xe8e8e8));
            AddFacing(mb, {Q(hw + 3.5, -7.5, yTop + 3.6)}, {Q(hw + 3.5, 7.5, yTop + 3.6)},
                      {Q(back + 0.3, 7.5, yTop + 3)}, {Q(back + 0.3, -7.5, yTop + 3)}, kUp * -1.0, Hex(0x707070));
        }
    }
    const gen::Rgb walls[] = {Hex(0xe8d8b8), Hex(0xd8c0a0), Hex(0xf0f0e8), Hex(0xc8b8a8), Hex(0xe0c8c0)};
    const gen::Rgb roofs[] = {Hex(0xa04030), Hex(0x705040), Hex(0x506070), Hex(0x909090)};
    // Counts the houses built, not the plots tried. It picks the wall and roof colours, a pairing
    // that repeats after 20 houses, and feeds the size hashes; a rejected plot leaves it
    // unchanged.
    int n = 0;
    std::vector<V3> placed;
    for (auto [from, to] : Stretches(cx.line, kTown)) {
        for (double s0 = from; s0 + 10 <= to; s0 += 13) {
            for (int side = -1; side <= 1; side += 2) {
                const Sample s = cx.line.At(s0 + 5);
                double h = 8 + 10 * gen::Hash01(n, side, 77);
                double depth = 10 + 6 * gen::Hash01(n, side, 78);
                V3 c = s.pos + s.RightFlat() * (side * (s.halfWidth + 3.5 + depth / 2));
                // Keep clear of any other part of the road.
                double ry;
                // Beside its own straight road the centre lies at halfWidth + depth / 2 + 3.5,
                // just 0.5 over this limit, so a plot fails as soon as another part of the lap
                // comes nearer than that.
                if (cx.ground.RoadDistance(c.x, c.z, &ry) < s.halfWidth + depth / 2 + 3) continue;
                bool crowded = false;
                for (const V3& q : placed)
                    if (std::hypot(q.x - c.x, q.z - c.z) < 14) crowded = true;
                if (crowded) continue;
                placed.push_back(c);
                // The base sinks 0.5 below the lower of ground and road, and the box is made 0.5
                // taller to keep the full height h above that level.
                c.y = std::min(cx.ground.Height(c.x, c.z), s.pos.y) - 0.5;
                AddBox(mb, c, s.heading, 11, depth, h + 0.5, walls[n % 5], roofs[n % 4], kTexWindows, 4.0);
                ++n;
            }
        }
    }
}

// Trees scattered off the road, thicker where the theme says so.
void AddTrees(gen::MeshBuilder& mb, const SceneryContext& cx) {
    const Theme& th = cx.def.theme;
    const Ground& g = cx.ground;
    const double cell = 12.0;
    const double reach = g.courseRadius + 140;
    const bool pines = th.hillHeight > 20;
    for (double x = g.centreX - reach; x < g.centreX + reach; x += cell)
        for (double z = g.centreZ - reach; z < g.centreZ + reach; z += cell) {
            // The hashes are keyed by the cell, and each trait adds its own number to the theme's
            // seed, so place, size, turn and leaf shade vary independently.
            int ix = int(std::floor(x / cell)), iz = int(std::floor(z / cell));
            double px = x + cell * (gen::Hash01(ix, iz, th.seed + 1) - 0.5);
            double pz = z + cell * (gen::Hash01(ix, iz, th.seed + 2) - 0.5);
            double ry;
            uint32_t fl;
            double d = g.RoadDistance(px, pz, &ry, &fl);
            // The flags come back from RoadDistance along with the distance, so trees keep clear
            // of the stands, the houses and the tunnel's cover.
            if (d < 13 || d > 150 || (fl & (kNoTrees | kGrandstand | kTown | kTunnel))) continue;
            if (std::hypot(px, pz) < 30) continue;  // the start area stays open
            double clump = gen::Fbm(px / 60.0, pz / 60.0, 2, th.seed + 5);
            // The density counts trees per 1000 square units, scaled here to the cell's 144. At
            // density 2 and clump 0.5, p is 0.288 * 1.1, about 0.32, within 40 of the road and
            // about 0.19 farther off.
            double p = th.treeDensity * cell * cell / 1000.0 * (0.3 + 1.6 * clump) * (d < 40 ? 1.0 : 0.6);
            if (gen::Hash01(ix, iz, th.seed + 3) > p) continue;
            double gy = g.Height(px, pz);
            if (gy > 140 || g.InWater(px, pz)) continue;
            double size = 0.8 + 0.6 * gen::Hash01(ix, iz, th.seed + 4);
            double trunkH = (pines ? 1.2 : 1.8) * size, crownH = (pines ? 8.0 : 5.5) * size;
            double crownR = (pines ? 2.2 : 2.8) * size;
            V3 base{px, gy - 0.2, pz};
            double rot = gen::Hash01(ix, iz, th.seed + 6) * gen::kPi;
            // Trunk: three sides.
            for (int k = 0; k < 3; ++k) {
                double a0 = rot + k * 2 * gen::kPi / 3, a1 = rot + (k + 1) * 2 * gen::kPi / 3;
                V3 p0 = base + V3{std::cos(a0) * 0.35, 0, std::sin(a0) * 0.35};
                V3 p1 = base + V3{std::cos(a1) * 0.35, 0, std::sin(a1) * 0.35};
                V3 mid = (p0 + p1) * 0.5 - base;
                AddFacing(mb, {p0}, {p1}, {p1 + kUp * (trunkH + 0.4)}, {p0 + kUp * (trunkH + 0.4)}, mid,
                          th.treeTrunk);
            }
            // Crown: a cone of six sides (two tiers for pines), or a squat double cone.
            gen::Rgb leaf = th.treeLeaf * (0.85 + 0.3 * gen::Hash01(ix, iz, th.seed + 8));
            // A ring of radius r at height y0, joined to a tip h above it. A yBottom below y0 adds
            // a second cone hanging down to that height; the pines pass 1e9 to leave it out.
            auto cone = [&](double y0, double r, double h, double yBottom) {
                V3 tip = base + kUp * (y0 + h);
                for (int k = 0; k < 6; ++k) {
                    double a0 = rot + k * gen::kPi / 3, a1 = rot + (k + 1) * gen::kPi / 3;
                    V3 p0 = base + V3{std::cos(a0) * r, y0, std::sin(a0) * r};
                    V3 p1 = base + V3{std::cos(a1) * r, y0, std::sin(a1) * r};
                    V3 out = (p0 + p1) * 0.5 - base;
                    out.y = 0;
                    V3 n = gen::FaceNormal(p0, tip, p1);
                    // The corner order must give a normal that points away from the trunk. The
                    // underside uses the same pair in reverse, which turns it outward too, so the
                    // swap has to come before both triangles.
                    if (gen::Dot(n, out) < 0) std::swap(p0, p1);
                    gen::AddShadedTriangle(mb, {p0}, {tip}, {p1}, leaf);
                    if (yBottom < y0) {  // underside of a round crown
                        V3 bot = base + kUp * yBottom;
                        gen::AddShadedTriangle(mb, {p1}, {bot}, {p0}, leaf * 0.8);
                    }
                }
            };
            if (pines) {
                // The tiers overlap, so no gap shows between them: at size 1 the lower runs from
                // 1.2 to 6.0 and the upper from 4.8 to 9.2.
                cone(trunkH, crownR, crownH * 0.6, 1e9);
                cone(trunkH + crownH * 0.45, crownR * 0.7, crownH * 0.55, 1e9);
            } else {
                cone(trunkH + crownH * 0.35, crownR, crownH * 0.65, trunkH);
            }
        }
}

// Advertising boards behind the barriers of the straights, facing the road.
void AddBoards(gen::MeshBuilder& mb, const SceneryContext& cx) {
    // Counts board places over the whole course, and moves on for places skipped near another road
    // too. Even places are on the left and odd ones on the right; with four pictures in turn, each
    // picture keeps to one side.
    int n = 0;
    for (size_t k = 0; k < cx.def.segments.size(); ++k) {
        const Segment& g = cx.def.segments[k];
        const double from = cx.line.segmentStart[k];
        const double len = (k + 1 < cx.line.segmentStart.size() ? cx.line.segmentStart[k + 1] : cx.line.length) - from;
        if (g.turn != 0 || len < 24 || (g.flags & (kTunnel | kBridge | kGrandstand | kTown))) continue;
        for (double s0 = from + 10; s0 + 8 < from + len; s0 += 32, ++n) {
            const Sample s = cx.line.At(s0);
            const int side = (n % 2) ? 1 : -1;
            V3 c = s.pos + s.RightFlat() * (side * (s.halfWidth + 3.2));
            double ry;
            if (cx.ground.RoadDistance(c.x, c.z, &ry) < s.halfWidth + 2.5) continue;  // another road
            const double gy = cx.ground.Height(c.x, c.z);
            // The lower edge is at least 1.4 above the ground and, where the land falls away,
            // still 1.0 above the road.
            const double base = std::max(gy, s.pos.y - 0.4) + 1.4, top = base + 1.9;
            // Turned 35 degrees toward the oncoming cars, lettering left to right as they see it.
            const V3 fwd{std::sin(s.heading), 0, std::cos(s.heading)};
            // 0.82 and 0.57 are the cosine and sine of 35 degrees; the minus on `fwd` turns the
            // face back toward cars coming along the lap.
            const V3 toRoad = gen::Normalize(s.RightFlat() * (double(-side) * 0.82) + fwd * -0.57);
            const V3 view = toRoad * -1.0;
            const V3 right{view.z, 0, -view.x};
            const V3 l = c - right * 4.0, r = c + right * 4.0;
            const V3 along = right;
            // The map stacks four boards, each a quarter of v: place 6 takes the third, from 0.5
            // to 0.75.
            const double v0 = (n % 4) * 0.25, v1 = v0 + 0.25;
            AddFacing(mb, {l + kUp * (base - l.y), 0, v1}, {r + kUp * (base - r.y), 1, v1},
                      {r + kUp * (top - r.y), 1, v0}, {l + kUp * (top - l.y), 0, v0}, toRoad, Hex(0xffffff),
                      kTexBoards);
            AddFacing(mb, {l + kUp * (base - l.y)}, {r + kUp * (base - r.y)}, {r + kUp * (top - r.y)},
                      {l + kUp * (top - l.y)}, view, Hex(0x6a6a6a));
            for (const V3& p : {l + along * 0.6, r - along * 0.6})
                AddBox(mb, {p.x, gy - 0.3, p.z}, s.heading, 0.25, 0.25, base - gy + 0.3, Hex(0x9a9a9a), Hex(0x9a9a9a));
        }
    }
}

}  // namespace course
