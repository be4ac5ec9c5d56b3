// track_mesh.cpp - the driving surface: the road cut into rows along the centre
// line and strips across it (kerb, edge line, lane, centre line, lane, edge
// line, kerb), with the chequered lap line at the origin. It is all one surface,
// so the car's probes meet no step anywhere on it.
#include <algorithm>
#include <cmath>

#include "course_mesh.h"
#include "shading.h"

namespace course {

using gen::Corner;
using gen::Hex;
using gen::MeshBuilder;
using gen::V3;

std::vector<double> RoadRows(const CenterLine& line) {
    // The chequered band either side of the lap line gets rows of its own.
    const double band = 1.5;
    std::vector<double> rows{0.0, band};
    const auto& sm = line.samples;
    size_t lastI = 0;
    while (lastI + 1 < sm.size() && sm[lastI].s < band) ++lastI;
    for (size_t i = lastI + 1; i + 1 < sm.size() && sm[i].s < line.length - band - 0.8; ++i) {
        double ds = sm[i].s - sm[lastI].s;
        double turn = std::fabs(sm[i].heading - sm[lastI].heading);
        double slope = std::fabs(sm[i].slope - sm[lastI].slope);
        double bank = std::fabs(sm[i].bank - sm[lastI].bank);
        bool boundary = sm[i].flags != sm[i - 1].flags;
        // The jump gets short rows: its stripes and its curve up to the lip.
        const double longest = sm[i].profile == Profile::Smooth ? 3.0 : 1.5;
        if (ds >= longest || turn >= 0.045 || slope >= 0.035 || bank >= 0.03 || boundary) {
            rows.push_back(sm[i].s);
            lastI = i;
        }
    }
    rows.push_back(line.length - band);
    rows.push_back(line.length);
    return rows;
}

namespace {

struct Strip {
    double from, to;  // offsets across the road, left negative
    int kind;         // 0 kerb, 1 edge line, 2 lane, 3 centre line
};

std::vector<Strip> Strips(double hw) {
    const double kerb = 0.9, line = 0.25;
    return {
        {-hw, -hw + kerb, 0},
        {-hw + kerb, -hw + kerb + line, 1},
        {-hw + kerb + line, -line / 2, 2},
        {-line / 2, line / 2, 3},
        {line / 2, hw - kerb - line, 2},
        {hw - kerb - line, hw - kerb, 1},
        {hw - kerb, hw, 0},
    };
}

}  // namespace

void AddRoad(MeshBuilder& mb, const CourseDef& def, const CenterLine& line, double drop, double widen) {
    gen::SunScope light(def.theme.light);
    const Theme& th = def.theme;
    const std::vector<double> rows = RoadRows(line);
    const gen::Rgb asphalt = th.asphalt, shoulder = th.asphalt * 0.88, white = Hex(0xf2f2f2);
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        const Sample a = line.At(rows[r]);
        Sample b = line.At(rows[r + 1]);
        if (r + 2 == rows.size()) b = line.samples.front(), b.s = line.length;
        const double mid = 0.5 * (rows[r] + rows[r + 1]);
        const Sample m = line.At(mid);
        const bool startBand = mid < 1.6 || mid > line.length - 1.6;
        const bool curve = std::fabs(m.curvature) > 1.0 / 90.0;
        const std::vector<Strip> sa = Strips(a.halfWidth), sb = Strips(b.halfWidth);
        for (size_t k = 0; k < sa.size(); ++k) {
            gen::Rgb col = asphalt;
            std::string tex = RoadTexture(def);
            double uScale = 1.0 / 6.0, vScale = 1.0 / 6.0;
            switch (sa[k].kind) {
                case 0:
                    if (curve) {
                        col = (int(std::floor(mid / 2.0)) % 2) ? th.kerbA : th.kerbB;
                        tex.clear();
                    } else {
                        col = shoulder;
                    }
                    break;
                case 1: col = white, tex.clear(); break;
                case 3:
                    if (int(std::floor(mid / 5.0)) % 2 == 0) col = white, tex.clear();
                    break;
                default: break;
            }
            // The jump's ramp is painted in warning stripes.
            if (m.profile == Profile::Kicker && sa[k].kind != 0) {
                col = (int(std::floor(mid / 1.5)) % 2) ? Hex(0xf0c020) : Hex(0x303030);
                tex.clear();
            }
            if (startBand && sa[k].kind != 0) {
                col = white;
                tex = kTexChecker;
                uScale = 1.0 / 2.5;
                vScale = 1.0 / 2.5;
            }
            // The outermost strips reach out by `widen`; everything sinks by `drop`.
            auto corner = [&](const Sample& s, double off, double along) {
                if (std::fabs(off) >= s.halfWidth - 1e-9) off += std::copysign(widen, off);
                return Corner{s.Edge(off) + V3{0, -drop, 0}, off * uScale, along * vScale};
            };
            // Chequers line up across the lap line: v counted from the line.
            double va = startBand ? (rows[r] > line.length / 2 ? rows[r] - line.length : rows[r]) : rows[r];
            double vb = startBand ? (rows[r + 1] > line.length / 2 ? rows[r + 1] - line.length : rows[r + 1])
                                  : rows[r + 1];
            Corner la = corner(a, sa[k].from, va), lb = corner(b, sb[k].from, vb);
            Corner rb = corner(b, sb[k].to, vb), ra = corner(a, sa[k].to, va);
            gen::AddShadedQuad(mb, la, lb, rb, ra, col, tex);
        }
    }
}

gen::MeshBuilder BuildTrack(const CourseDef& def, const CenterLine& line) {
    MeshBuilder mb("Track");
    AddRoad(mb, def, line, 0, 0);
    return mb;
}

bool WriteCourse(const CourseDef& def, const CenterLine& line, const std::string& dir,
                 CourseStats* stats) {
    MeshBuilder track = BuildTrack(def, line);
    MeshBuilder scenery = BuildScenery(def, line);
    if (stats) {
        stats->trackTriangles = track.TriangleCount();
        stats->sceneryTriangles = scenery.TriangleCount();
    }
    track.ScalePositions(1.0 / kFileScale);
    scenery.ScalePositions(1.0 / kFileScale);
    return gen::WriteXFile(dir + "/" + def.trackFile, {&track}) &&
           gen::WriteXFile(dir + "/" + def.sceneryFile, {&scenery});
}

}  // namespace course
