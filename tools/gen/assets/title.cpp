// title.cpp - kTitleModel, the game's name VELGRANE as bevelled block letters,
// and kTitleShellModel, the star-and-grid shell that spins behind it.
//
// The title scene pitches the title model by -90 degrees about its own x axis,
// which turns its +y axis toward the camera and its +z axis up. So the letters
// lie in the file's x-z plane (reading along +x, tops toward +z) and stand out
// toward +y; the sun that bakes them is placed in the on-screen axes.
//
// The scene also shows the same mesh unturned at the origin, 8 units ahead of
// the camera (its reference "anchor"). The letters therefore sit 1.6 units below
// the file's origin along y: turned, that only moves the title 6.4 scene units
// further away; unturned, it drops the anchor's copy below the bottom of the view.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bmp.h"
#include "data_files.h"
#include "model_kit.h"
#include "texture.h"
#include "titles.h"

namespace assets {
namespace {

using gen::Hex;
using Poly = std::vector<std::pair<double, double>>;  // (u, v) on a 5 x 7 letter cell

Poly Rect(double u0, double v0, double u1, double v1) { return {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}; }

// Block letters as convex strokes, counter-clockwise in (u, v), v up.
std::vector<Poly> Glyph(char c) {
    switch (c) {
        case 'V': return {{{0, 7}, {2.0, 0}, {3.0, 0}, {1.25, 7}}, {{3.75, 7}, {2.0, 0}, {3.0, 0}, {5, 7}}};
        case 'E': return {Rect(0, 0, 1.25, 7), Rect(0, 5.75, 5, 7), Rect(0, 2.9, 4.2, 4.1), Rect(0, 0, 5, 1.25)};
        case 'L': return {Rect(0, 0, 1.25, 7), Rect(0, 0, 5, 1.25)};
        case 'G': return {Rect(0, 0, 1.25, 7), Rect(0, 5.75, 5, 7), Rect(0, 0, 5, 1.25), Rect(3.75, 0, 5, 3.7),
                          Rect(2.6, 2.45, 5, 3.7), Rect(3.75, 5.0, 5, 7)};
        case 'R': return {Rect(0, 0, 1.25, 7), Rect(0, 5.75, 5, 7), Rect(3.75, 2.9, 5, 7), Rect(0, 2.9, 5, 4.15),
                          {{3.5, 0}, {5, 0}, {3.6, 2.9}, {2.2, 2.9}}};
        case 'A': return {{{0, 0}, {1.35, 0}, {3.0, 7}, {2.0, 7}}, {{3.65, 0}, {5, 0}, {3.0, 7}, {2.0, 7}}, Rect(1.05, 1.9, 3.95, 3.1)};
        case 'N': return {Rect(0, 0, 1.25, 7), Rect(3.75, 0, 5, 7), {{0, 7}, {3.6, 0}, {5, 0}, {1.4, 7}}};
    }
    return {};
}

// The polygon moved inward by d (convex, counter-clockwise).
Poly Inset(const Poly& p, double d) {
    const size_t n = p.size();
    Poly out;
    for (size_t i = 0; i < n; ++i) {
        // Offset lines of the edges into and out of corner i, intersected.
        auto line = [&](size_t a, size_t b) {
            const double ex = p[b].first - p[a].first, ey = p[b].second - p[a].second, l = std::hypot(ex, ey);
            const double nx = -ey / l, ny = ex / l;  // inward for counter-clockwise
            return std::array<double, 4>{p[a].first + nx * d, p[a].second + ny * d, ex, ey};
        };
        const auto l0 = line((i + n - 1) % n, i), l1 = line(i, (i + 1) % n);
        const double det = l0[2] * l1[3] - l0[3] * l1[2];
        if (std::fabs(det) < 1e-9) {
            out.push_back({l1[0], l1[1]});
            continue;
        }
        const double t = ((l1[0] - l0[0]) * l1[3] - (l1[1] - l0[1]) * l1[2]) / det;
        out.push_back({l0[0] + l0[2] * t, l0[1] + l0[3] * t});
    }
    return out;
}

// Makes a polygon counter-clockwise.
Poly Ccw(Poly p) {
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        area += a.first * b.second - b.first * a.second;
    }
    if (area < 0) std::reverse(p.begin(), p.end());
    return p;
}

gen::MeshBuilder TitleMesh() {
    gen::MeshBuilder mesh("Title");
    Canvas cv{mesh, gen::Sun{}};
    // On-screen axes: file +y faces the camera (screen -z), file +z is up.
    cv.toView = [](V3 n) { return V3{n.x, n.z, -n.y}; };
    cv.sun.toSun = gen::Normalize(V3{-0.35, 0.75, -0.6});
    cv.sun.ambient = 0.3;  // low fill and a strong sun: the bevels read as light and shade
    cv.sun.direct = 0.85;
    const std::string word = "VELGRANE";
    const double advance = 6.2, slant = 0.3;           // cell units; an italic lean for speed
    const double unit = 2.9 / (advance * 8 - 1.2);     // file units per cell unit: ~2.9 wide
    const double depth = 0.1, bevel = 0.028;           // extrusion toward the camera, bevel width
    const double lift = 0.5;                           // raise the word above the menu text
    const double base = -1.6;                          // see the anchor above
    const Rgb face = Hex(0xFFC23A), side = Hex(0xC8501E);
    const double width = (advance * 8 - 1.2) * unit;
    auto place = [&](double u, double v, double y) {
        return V3{(u + slant * v) * unit - width / 2 - slant * 3.5 * unit, base + y, v * unit + lift - 3.5 * unit};
    };
    for (size_t i = 0; i < word.size(); ++i) {
        const double u0 = i * advance;
        for (Poly stroke : Glyph(word[i])) {
            stroke = Ccw(stroke);
            for (auto& q : stroke) q.first += u0;
            const Poly in = Inset(stroke, bevel / unit);
            const size_t n = stroke.size();
            double cu = 0, cvv = 0;
            for (auto& q : stroke) cu += q.first, cvv += q.second;
            const V3 centre = place(cu / n, cvv / n, depth * 0.5);
            for (size_t k = 0; k < n; ++k) {
                const size_t j = (k + 1) % n;
                const V3 o0 = place(stroke[k].first, stroke[k].second, depth - bevel);
                const V3 o1 = place(stroke[j].first, stroke[j].second, depth - bevel);
                const V3 i0 = place(in[k].first, in[k].second, depth), i1 = place(in[j].first, in[j].second, depth);
                const V3 b0 = place(stroke[k].first, stroke[k].second, 0), b1 = place(stroke[j].first, stroke[j].second, 0);
                Tri(cv, o0, o1, i1, centre, Solid(face));  // bevel
                Tri(cv, o0, i1, i0, centre, Solid(face));
                Tri(cv, b0, b1, o1, centre, Solid(side));  // side wall
                Tri(cv, b0, o1, o0, centre, Solid(side));
            }
            for (size_t k = 1; k + 1 < n; ++k) {
                Tri(cv, place(in[0].first, in[0].second, depth), place(in[k].first, in[k].second, depth),
                    place(in[k + 1].first, in[k + 1].second, depth), centre, Solid(face));
                Tri(cv, place(stroke[0].first, stroke[0].second, 0), place(stroke[k].first, stroke[k].second, 0),
                    place(stroke[k + 1].first, stroke[k + 1].second, 0), centre, Solid(side));
            }
        }
    }
    // A glowing speed bar under the word, thinning to the right.
    cv.glow = true;
    const double barV = -1.6, barH = 0.55;
    const Poly bar = {{-1.0, barV}, {advance * 8 - 1.2 + 1.5, barV}, {advance * 8 - 1.2 + 1.5, barV + barH * 0.35}, {-1.0, barV + barH}};
    const V3 bc = place(20, barV + 0.2, depth * 0.3);
    for (size_t k = 1; k + 1 < bar.size(); ++k)
        Tri(cv, place(bar[0].first, bar[0].second, depth * 0.6), place(bar[k].first, bar[k].second, depth * 0.6),
            place(bar[k + 1].first, bar[k + 1].second, depth * 0.6), bc, Solid(Hex(0x38D8FF)));
    return mesh;
}

// --- the backdrop shell -------------------------------------------------------

// Glowing grid lines and stars on black; black is the transparent colour, so
// the inner shell shows the outer one between its lines. Tiles across u.
gen::Image ShellTexture() {
    const int width = 512, height = 256;  // once round the sphere, pole to pole
    gen::Image img(width, height, {0, 0, 0});
    auto glowAt = [&](int x, int y, Rgb c, double a) {
        x = (x % width + width) % width;
        if (y < 0 || y >= height) return;
        Rgb& p = img.At(x, y);
        p = {std::min(1.0, p.r + c.r * a), std::min(1.0, p.g + c.g * a), std::min(1.0, p.b + c.b * a)};
    };
    const Rgb line = Hex(0x1C4FB8), halo = Hex(0x0A1E58);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const int gx = x % 32, gy = y % 32;
            if (gx == 0 || gy == 0) glowAt(x, y, line, 1.0);
            else if (gx == 1 || gy == 1) glowAt(x, y, halo, 1.0);
        }
    uint32_t seed = 0xB0A7D;
    for (int s = 0; s < 360; ++s) {
        const int x = int(gen::Hash01(s, 1, seed) * width), y = int(gen::Hash01(s, 2, seed) * height);
        const double b = 0.35 + 0.6 * gen::Hash01(s, 3, seed);
        const Rgb c = gen::Hash01(s, 4, seed) < 0.3 ? Hex(0xFFD8A0) : Hex(0xD8E8FF);
        glowAt(x, y, c, b);
        if (b > 0.9) {
            glowAt(x + 1, y, c, b * 0.4), glowAt(x - 1, y, c, b * 0.4);
            glowAt(x, y + 1, c, b * 0.4), glowAt(x, y - 1, c, b * 0.4);
        }
    }
    return img;
}

// An inward-facing sphere, the texture wrapped once around it.
gen::MeshBuilder ShellMesh() {
    gen::MeshBuilder mesh("Backdrop");
    Canvas cv{mesh, gen::Sun{}};
    const int around = 32, rings = 16;
    const double radius = 1.5;
    auto at = [&](int k, int r) {
        const double lon = 2 * gen::kPi * k / around, lat = gen::kPi * r / rings - gen::kPi / 2;
        return gen::Corner{{radius * std::cos(lat) * std::sin(lon), radius * std::sin(lat), radius * std::cos(lat) * std::cos(lon)},
                           double(k) / around, 1.0 - double(r) / rings};
    };
    const Rgb white{1, 1, 1};
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < around; ++k) {
            const gen::Corner a = at(k, r), b = at(k + 1, r), c = at(k + 1, r + 1), d = at(k, r + 1);
            // Seen from inside: the front faces the centre, so "inside" for the
            // orientation test is a point beyond the face.
            const V3 beyond = (a.p + c.p) * 1.5;
            cv.glow = true;
            TexTri(cv, a, b, c, beyond, white, kTitleShellTexture);
            TexTri(cv, a, c, d, beyond, white, kTitleShellTexture);
        }
    return mesh;
}

}  // namespace

bool WriteTitle(const std::string& dir) {
    const gen::MeshBuilder title = TitleMesh(), shell = ShellMesh();
    bool ok = gen::WriteXFile(dir + "/" + kTitleModel, {&title});
    ok &= gen::WriteXFile(dir + "/" + kTitleShellModel, {&shell});
    ok &= gen::WriteBmp24(dir + "/" + kTitleShellTexture, ShellTexture());
    return ok;
}

}  // namespace assets
