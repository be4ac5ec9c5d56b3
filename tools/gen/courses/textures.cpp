// textures.cpp - the course textures: near-white detail maps that the baked face
// colours tint (each course's road and ground, rock, tunnel tiles, barrier
// panels) and a few with colours of their own (chequers, windows, crowd).
#include <cmath>
#include <string>

#include "course_mesh.h"
#include "data_files.h"
#include "texture.h"

namespace course {

// Paints the course bitmaps in code, texel by texel, and writes them out as 24-bit BMP files. Each
// painter returns a finished image and shares no changing state with the others;
// WriteCourseTextures runs them in turn and gives up at the first write that fails. The mesh code
// names its textures through the constants and the two lookup functions here, which draw on the
// same names as the writer, so a face and its bitmap agree.
const char* const kTexRock = kCourseTextureRock;
const char* const kTexChecker = kCourseTextureChecker;
const char* const kTexWindows = kCourseTextureWindows;
const char* const kTexCrowd = kCourseTextureCrowd;
const char* const kTexTunnel = kCourseTextureTunnel;
const char* const kTexBarrier = kCourseTextureBarrier;
const char* const kTexBoards = kCourseTextureBoards;

namespace {

using gen::Image;
using gen::Rgb;

// Roads, one a course: fresh fine asphalt; patched town tarmac; the speedway's
// concrete slabs; coarse park tarmac; the pass's dark, chipped mountain road.
Image Road(int course) {
    Image img = gen::NoiseTexture(64, {0.93, 0.93, 0.93}, course == 3 ? 0.05 : 0.10, 8, 101 + course);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Rgb& c = img.At(x, y);
            const double h = gen::Hash01(x, y, 7 + course);
            switch (course) {
                case 2: {
                    // Repairs: darker patches with a seam round them, and a crack.
                    const double patch = gen::TileFbm(x / 16.0, y / 16.0, 4, 3, 77);
                    // Noise between 0.60 and 0.62 forms a thin contour round each patch, which
                    // becomes the seam: 0.61 scales the colour by 0.74, while 0.65 lies inside the
                    // patch and scales it by 0.84.
                    if (patch > 0.62) c = c * 0.84;
                    else if (patch > 0.6) c = c * 0.74;
                    // The crack wanders round x = 20, one texel to a row: at y = 40 the sine term
                    // gives 5, so x is 25. It keeps to rows 11 to 49, clear of the edges where the
                    // repeat would cut it.
                    if (std::abs(x - 20 - int(6 * std::sin(y * 0.2))) == 0 && y > 10 && y < 50) c = c * 0.7;
                    break;
                }
                case 3:
                    // Slabs two units square: a dark joint between them.
                    if (x % 32 == 0 || y % 32 == 0) c = c * 0.72;
                    if (h > 0.97) c = c * 0.9;
                    break;
                case 4:
                    if (h > 0.85) c = c * 1.1;
                    if (h < 0.12) c = c * 0.85;
                    break;
                case 5:
                    if (h > 0.9) c = c * 1.22;
                    if (h < 0.1) c = c * 0.75;
                    break;
                default:
                    // Both tests read the same hash at opposite ends, so no texel is both a light
                    // and a dark chip.
                    if (h > 0.93) c = c * 1.12;  // light chips
                    if (h < 0.05) c = c * 0.82;  // dark chips
                    break;
            }
        }
    return img;
}

// Ground, one a course: meadow grass; trodden grass with bare earth; dry
// straw-coloured grass; a mown lawn in stripes; alpine turf strewn with stones.
Image Ground(int course) {
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The noise repeats after 8 cells of 8 texels, the full 64 of the map, so neighbouring
            // repeats join.
            double n = gen::TileFbm(x / 8.0, y / 8.0, 8, 4, 202 + course);
            double blade = gen::Hash01(x, y, 9 + course);
            // n sets the broad shade and `blade` varies single texels: n = 0.7 with blade = 0.5
            // gives 0.90.
            double l = 0.80 + 0.25 * (n - 0.5) * 2 + (blade - 0.5) * 0.12;
            Rgb c{l * 0.98, l * 1.02, l * 0.92};
            switch (course) {
                case 2:
                    if (n > 0.66) c = Rgb{l * 1.05, l * 0.95, l * 0.8};  // bare earth
                    break;
                case 3:
                    l = 0.78 + 0.3 * (blade - 0.5) + 0.15 * (n - 0.5);
                    c = Rgb{l * 1.04, l * 1.0, l * 0.86};  // straw, blade by blade
                    break;
                case 4:
                    // Four stripes of 16 rows fill the map; the even count lets light meet dark
                    // where it repeats.
                    c = c * ((y / 16) % 2 ? 0.92 : 1.04);  // mowing stripes
                    break;
                case 5:
                    if (gen::Hash01(x / 3, y / 3, 505) > 0.93) c = Rgb{0.86, 0.86, 0.88};  // stones
                    break;
                default: break;
            }
            img.At(x, y) = c;
        }
    return img;
}

Image Rock() {
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            double n = gen::TileFbm(x / 16.0, y / 6.0, 4, 5, 303);
            // Bands of about 10 rows, bent by the noise: a change of 0.5 in n moves the phase by 3
            // radians, nearly half a band.
            double strata = 0.5 + 0.5 * std::sin(y * 0.6 + n * 6.0);
            double l = 0.72 + 0.22 * n + 0.08 * strata;
            img.At(x, y) = Rgb{l, l * 0.98, l * 0.95};
        }
    return img;
}

Image Checker() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Two squares each way to a repeat, so the 2.5-unit repeat in AddRoad gives squares of
            // 1.25 on the lap line.
            bool w = ((x / 16) + (y / 16)) % 2 == 0;
            img.At(x, y) = w ? Rgb{0.95, 0.95, 0.95} : Rgb{0.08, 0.08, 0.08};
        }
    return img;
}

// One storey and two window bays per repeat, so walls tile by floors.
Image Windows() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int bx = x % 16, by = y;
            // The opening keeps clear of the tile's edges, so repeats join on plain wall.
            bool window = bx >= 3 && bx <= 12 && by >= 8 && by <= 24;
            double n = gen::Hash01(x, y, 404) * 0.06;
            Rgb wall{0.92 - n, 0.90 - n, 0.86 - n};
            Rgb glass = (x / 16) % 2 ? Rgb{0.35, 0.45, 0.6} : Rgb{0.45, 0.55, 0.68};
            if (window && by < 12) glass = glass * 1.25;  // sky reflected at the top
            img.At(x, y) = window ? glass : wall;
            if (window && (bx == 7 || bx == 8)) img.At(x, y) = Rgb{0.8, 0.8, 0.78};  // mullion
        }
    return img;
}

Image Crowd() {
    Image img(64, 32);
    const Rgb shirts[] = {{0.9, 0.2, 0.2}, {0.95, 0.95, 0.95}, {0.2, 0.35, 0.9},
                          {0.95, 0.8, 0.2}, {0.25, 0.7, 0.3},   {0.6, 0.3, 0.7}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            int row = y / 8, seat = x / 4;
            int yy = y % 8, xx = x % 4;
            Rgb c{0.35, 0.35, 0.38};  // seats
            if (yy >= 1 && yy <= 6 && xx >= 1 && xx <= 2) {
                // Hashed by seat and row, not by texel, so one draw decides the whole figure. At
                // 0.15 or less the seat stays empty; 0.52 gives int(31.2) % 6 = 1, the second
                // shirt.
                double h = gen::Hash01(seat, row, 505);
                if (h > 0.15) {
                    c = yy <= 2 ? Rgb{0.85, 0.66, 0.5} : shirts[int(h * 60) % 6];
                }
            }
            img.At(x, y) = c;
        }
    return img;
}

Image Tunnel() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool joint = (x % 16) == 0 || (y % 8) == 0;
            double n = gen::Hash01(x / 16, y / 8, 606) * 0.08;
            double l = joint ? 0.62 : 0.92 - n;
            img.At(x, y) = Rgb{l, l, l * 0.97};
        }
    return img;
}

// Barrier panels: a light band with two dark stripes, like a painted guard rail.
Image Barrier() {
    Image img(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            double l = 0.95;
            if (y == 4 || y == 5 || y == 10 || y == 11) l = 0.72;
            // Set last, so the joint also cuts through the stripes.
            if (x == 0) l = 0.6;  // panel joint
            img.At(x, y) = Rgb{l, l, l};
        }
    return img;
}

// Trackside advertising: four boards of 128 x 16 texels, one above the other,
// lettered with a small 5 x 7 pixel font.
const char* const kGlyphs[][8] = {
    {"K", "X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"},
    {"O", ".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."},
    {"R", "XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"},
    {"I", ".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."},
    {"N", "X...X", "XX..X", "X.X.X", "X.X.X", "X..XX", "X...X", "X...X"},
    {"T", "XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."},
    {"U", "X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."},
    {"B", "XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."},
    {"S", ".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."},
    {"P", "XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."},
    {"E", "XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},
    {"D", "XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."},
    {"A", ".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"},
    {"G", ".XXXX", "X....", "X....", "X..XX", "X...X", "X...X", ".XXXX"},
    {"L", "X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"},
    {"F", "XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."},
};

// Draws one character in blocks of 2 x 2 texels, 10 wide and 14 high, with its top left corner at
// x0, y0. The first entry of a glyph is its letter and the other seven are its rows. A character
// without a glyph draws nothing, so new texts need their letters in kGlyphs. The caller must keep
// the whole block inside the image.
void Letter(Image& img, char c, int x0, int y0, Rgb ink) {
    for (const auto& g : kGlyphs) {
        if (g[0][0] != c) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row + 1][col] == 'X')
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) img.At(x0 + col * 2 + dx, y0 + row * 2 + dy) = ink;
    }
}

Image Boards() {
    struct Board {
        const char* text;
        Rgb ground, ink;
    };
    const Board boards[4] = {{"KORRIN", {0.85, 0.1, 0.1}, {1, 1, 1}},
                             {"TURBO", {0.1, 0.2, 0.7}, {1, 0.85, 0.1}},
                             {"SPEED", {1, 0.8, 0.1}, {0.1, 0.1, 0.1}},
                             {"GRIP", {0.1, 0.55, 0.2}, {1, 1, 1}}};
    Image img(128, 64);
    for (int b = 0; b < 4; ++b) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 128; ++x) {
                bool frame = y == 0 || y == 15 || x == 0 || x == 127;
                img.At(x, b * 16 + y) = frame ? Rgb{0.92, 0.92, 0.92} : boards[b].ground;
            }
        const int n = int(std::string(boards[b].text).size());
        // A letter takes 10 texels and a gap of 2, and the last gap does not count: six letters
        // span 70 and start at 29, leaving 29 on both sides. Past ten letters x would turn
        // negative.
        int x = (128 - n * 12 + 2) / 2;
        for (int i = 0; i < n; ++i, x += 12) Letter(img, boards[b].text[i], x, b * 16 + 1, boards[b].ink);
    }
    return img;
}

}  // namespace

// Course numbers start at 1, and those past 5 begin again: 6 takes the first road.
const char* RoadTexture(const CourseDef& def) { return kCourseTextureRoads[(def.number - 1) % 5]; }
const char* GroundTexture(const CourseDef& def) { return kCourseTextureGrounds[(def.number - 1) % 5]; }

bool WriteCourseTextures(const std::string& dir) {
    auto w = [&](const char* name, const Image& img) { return gen::WriteBmp24(dir + "/" + name, img); };
    // The painters take the course number k while the name arrays count from 0, the same shift as
    // in RoadTexture and GroundTexture, so each course gets the maps painted for it.
    for (int k = 1; k <= 5; ++k)
        if (!w(kCourseTextureRoads[k - 1], Road(k)) || !w(kCourseTextureGrounds[k - 1], Ground(k))) return false;
    return w(kTexRock, Rock()) &&
           w(kTexChecker, Checker()) && w(kTexWindows, Windows()) && w(kTexCrowd, Crowd()) &&
           w(kTexTunnel, Tunnel()) && w(kTexBarrier, Barrier()) && w(kTexBoards, Boards());
}

}  // namespace course
