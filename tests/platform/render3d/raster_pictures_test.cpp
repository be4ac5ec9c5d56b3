// raster_pictures_test.cpp - small scenes through the software rasterizer,
// checked at chosen pixels: a lit cube, an unlit course strip, colour-keyed and
// filtered textures, perspective-correct mapping, blended faces, fog, the front
// plane cutting a floor, the qualities and a 16-bit target.
#include <gtest/gtest.h>

#include "support/raster_scenes.h"

using namespace rastertest;
using plat::Surface;

namespace {

constexpr int kW = 160, kH = 120;  // pixels per unit x/z: (kW/2)/0.5 = 160

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tol) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
        if (std::abs(a - b) > tol) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "got %06X, want %06X (tolerance %d)", got, want, tol);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

uint32_t Rgb(float r, float g, float b) {
    auto c = [](float v) { return static_cast<uint32_t>(std::lround(std::min(255.0f, std::max(0.0f, v)))); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

void Project(const RenderView& v, Vec3 p, int& x, int& y) {
    float fx, fy;
    ASSERT_TRUE(plat::r3d::ProjectPoint(v, p, &fx, &fy));
    x = static_cast<int>(fx);
    y = static_cast<int>(fy);
}

Vec3 RotateDir(const Mat4& m, Vec3 d) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

Vec3 Apply(const Mat4& m, Vec3 p) {
    Vec3 d = RotateDir(m, p);
    return {d.x + m.m[3][0], d.y + m.m[3][1], d.z + m.m[3][2]};
}

}  // namespace

// Flat lit cube under ambient plus one directional light: each visible side has
// ambient x colour + emissive + N.L x colour, from its own normal.
TEST(RasterPictures, FlatLitCube) {
    Mesh cube;
    const uint32_t colours[6] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0xFFFFFF40, 0xFFFF40FF, 0xFF40FFFF};
    uint16_t mats[6];
    for (int i = 0; i < 6; ++i) mats[i] = AddMaterial(cube, colours[i]);
    cube.materials[mats[4]].emissive[0] = 0.2f;  // top: a little emissive red
    AddCube(cube, 1.0f, mats);
    cube.quality = 0x88;

    const Mat4 rot = Mul(RotateY(-30.0f), RotateX(-25.0f));
    const Mat4 world = Mul(rot, Translate(0, 0, 5));
    Light sun;
    sun.type = LightType::Directional;
    sun.direction = Unit({0.3f, -0.5f, 1.0f});
    sun.r = sun.g = sun.b = 0.6f;
    const std::vector<Light> lights = {Ambient(0.4f), sun};
    const RenderView view = View(kW, kH, 0xFF202020);
    const Surface s = RenderNew(view, {{&cube, world}}, lights);
    MaybeWritePng(s, "flat_lit_cube");

    const Vec3 normals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    int visible = 0;
    for (int i = 0; i < 6; ++i) {
        const Vec3 n = RotateDir(rot, normals[i]);
        const Vec3 c = Apply(world, normals[i]);  // centre of the side
        if (n.x * c.x + n.y * c.y + n.z * c.z >= 0) continue;  // facing away
        ++visible;
        int x, y;
        Project(view, c, x, y);
        const float ndl = std::max(0.0f, -(n.x * sun.direction.x + n.y * sun.direction.y + n.z * sun.direction.z));
        const Material& m = cube.materials[mats[i]];
        float ch[3];
        for (int k = 0; k < 3; ++k) {
            const float d = ((m.faceArgb >> (16 - 8 * k)) & 0xFF) / 255.0f;
            ch[k] = std::min(1.0f, m.emissive[k] + 0.4f * d + 0.6f * ndl * d) * 255.0f;
        }
        EXPECT_TRUE(Near(Px(s, x, y), Rgb(ch[0], ch[1], ch[2]), 2)) << "side " << i;
    }
    EXPECT_EQ(visible, 3);
    EXPECT_EQ(Px(s, 2, 2), 0x202020u);  // background
}

// Unlit flat course strip: colours straight from the faces whatever the
// lights, alternating every 2 units, narrowing to the horizon.
TEST(RasterPictures, UnlitCourseStrip) {
    Mesh strip;
    const uint16_t a = AddMaterial(strip, 0xFFC0C0C0), b = AddMaterial(strip, 0xFF606060);
    for (int k = 0; k < 50; ++k) {
        const float z0 = 1.5f + 2.0f * k, z1 = z0 + 2.0f;
        AddQuad(strip, {-2, -1, z1}, {2, -1, z1}, {2, -1, z0}, {-2, -1, z0}, (k % 2) ? b : a);
    }
    strip.quality = 0x80;
    const RenderView view = View(kW, kH, 0xFF3060A0);
    const Surface s = RenderNew(view, {{&strip, Mat4{}}}, {Ambient(0.2f)});
    MaybeWritePng(s, "unlit_strip");

    EXPECT_EQ(Px(s, 0, kH - 1), 0xC0C0C0u);   // nearest segment fills the bottom row
    EXPECT_EQ(Px(s, kW - 1, kH - 1), 0xC0C0C0u);
    EXPECT_EQ(Px(s, kW / 2, 10), 0x3060A0u);  // sky above the horizon
    for (int k = 1; k < 7; ++k) {
        const float z = 2.5f + 2.0f * k;  // middle of segment k
        const int y = static_cast<int>(60.0f + 160.0f / z);
        EXPECT_EQ(Px(s, kW / 2, y), (k % 2) ? 0x606060u : 0xC0C0C0u) << "segment " << k;
    }
    // Far down the strip it is narrow: at z = 50 it spans x 80 +- 6.4.
    const int yFar = static_cast<int>(60.0f + 160.0f / 50.0f);
    EXPECT_NE(Px(s, kW / 2, yFar), 0x3060A0u);
    EXPECT_EQ(Px(s, 20, yFar), 0x3060A0u);
}

// Decal transparency: keyed texels let the red wall behind show through.
TEST(RasterPictures, ColourKeyedTexture) {
    auto tex = MakeTexture(4, 4, [](int x, int) { return x < 2 ? 0xFF000000u : 0xFFFFFFFFu; });
    Mesh front, back;
    AddFacingQuad(front, 0, 0, 4, 1, AddMaterial(front, 0xFFFFFFFF, tex));
    AddFacingQuad(back, 0, 0, 6, 3, AddMaterial(back, 0xFFFF0000));
    front.quality = back.quality = 0x80;
    const RenderView view = View(kW, kH);

    tex->transparencyOn = true;
    tex->transparentArgb = 0xFF000000;
    Surface keyed = RenderNew(view, {{&front, Mat4{}}, {&back, Mat4{}}});
    MaybeWritePng(keyed, "colour_key");
    // The quad spans x 40..120; its left half is keyed.
    EXPECT_EQ(Px(keyed, 55, 60), 0xFF0000u);
    EXPECT_EQ(Px(keyed, 105, 60), 0xFFFFFFu);
    EXPECT_EQ(Px(keyed, 10, 60), 0xFF0000u);  // the wall around it

    tex->transparencyOn = false;
    Surface plain = RenderNew(view, {{&front, Mat4{}}, {&back, Mat4{}}});
    EXPECT_EQ(Px(plain, 55, 60), 0x000000u);
    EXPECT_EQ(Px(plain, 105, 60), 0xFFFFFFu);
}

// A floor quad with v running from far (white) to near (black): v = 0.5 lies
// at depth 8 (row 80) when perspective-correct, at the quad's screen middle
// (row ~86.7) when affine. Row 83 tells them apart.
TEST(RasterPictures, PerspectiveCorrectTexture) {
    auto tex = MakeTexture(2, 2, [](int, int y) { return y == 0 ? 0xFFFFFFFFu : 0xFF000000u; });
    Mesh floor;
    AddQuad(floor, {-1, -1, 12}, {1, -1, 12}, {1, -1, 4}, {-1, -1, 4}, AddMaterial(floor, 0xFFFFFFFF, tex));
    floor.quality = 0x80;
    const RenderView view = View(kW, kH, 0xFF0000FF);

    floor.perspective = true;
    Surface persp = RenderNew(view, {{&floor, Mat4{}}});
    MaybeWritePng(persp, "perspective_on");
    floor.perspective = false;
    Surface affine = RenderNew(view, {{&floor, Mat4{}}});
    MaybeWritePng(affine, "perspective_off");

    EXPECT_EQ(Px(persp, 80, 83), 0x000000u);
    EXPECT_EQ(Px(affine, 80, 83), 0xFFFFFFu);
    EXPECT_EQ(Px(persp, 80, 78), 0xFFFFFFu);
    EXPECT_EQ(Px(persp, 80, 95), 0x000000u);
}

// Linear filtering blends neighbouring texels; nearest does not.
TEST(RasterPictures, TextureFilters) {
    auto tex = MakeTexture(2, 1, [](int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    Mesh quad;
    AddFacingQuad(quad, 0, 0, 4, 1, AddMaterial(quad, 0xFFFFFFFF, tex));
    quad.quality = 0x80;
    RenderView view = View(kW, kH, 0xFF0000FF);
    // The quad spans x 40..120: u = 0.5 at x 80, u = 0.25 at x 60.
    view.filter = plat::r3d::TextureFilter::Nearest;
    Surface nearest = RenderNew(view, {{&quad, Mat4{}}});
    view.filter = plat::r3d::TextureFilter::Linear;
    Surface linear = RenderNew(view, {{&quad, Mat4{}}});
    MaybeWritePng(linear, "filter_linear");

    EXPECT_EQ(Px(nearest, 79, 50), 0x000000u);
    EXPECT_EQ(Px(nearest, 81, 50), 0xFFFFFFu);
    EXPECT_TRUE(Near(Px(linear, 80, 50), 0x808080u, 6));
    EXPECT_TRUE(Near(Px(linear, 60, 50), 0x000000u, 6));
    EXPECT_TRUE(Near(Px(linear, 100, 50), 0xFFFFFFu, 6));
}

// Blended faces: drawn over the opaque scene, back to front whatever order they
// came in, and hidden by nearer opaque faces.
TEST(RasterPictures, SortedBlendedFaces) {
    Mesh wall, red, green, hider;
    AddFacingQuad(wall, 0, 0, 10, 5, AddMaterial(wall, 0xFF0000FF));
    AddFacingQuad(red, -0.3f, 0, 3, 1, AddMaterial(red, 0x80FF0000));
    AddFacingQuad(green, 0.3f, 0, 4, 1.2f, AddMaterial(green, 0x8000FF00));
    AddFacingQuad(hider, 0, -0.2f, 2, 0.2f, AddMaterial(hider, 0xFFFFFFFF));
    for (Mesh* m : {&wall, &red, &green, &hider}) m->quality = 0x80;
    const RenderView view = View(kW, kH);
    // Red (nearer) submitted first; the opaque parts come last.
    const Surface s = RenderNew(view, {{&red, Mat4{}}, {&green, Mat4{}}, {&wall, Mat4{}}, {&hider, Mat4{}}});
    MaybeWritePng(s, "blended");

    const int a = 128 + 1;  // alpha 0x80 on the 0..256 scale
    auto blend = [&](uint32_t src, uint32_t dst) {
        uint32_t out = 0;
        for (int sh = 0; sh <= 16; sh += 8)
            out |= ((((src >> sh) & 0xFF) * a + ((dst >> sh) & 0xFF) * (256 - a)) >> 8) << sh;
        return out;
    };
    const uint32_t wallOnly = 0x0000FF;
    const uint32_t greenOverWall = blend(0x00FF00, wallOnly);
    const uint32_t redOverGreen = blend(0xFF0000, greenOverWall);
    // Overlap of both at the centre; only green to the right of red.
    EXPECT_TRUE(Near(Px(s, 80, 50), redOverGreen, 1));
    EXPECT_TRUE(Near(Px(s, 125, 50), greenOverWall, 1));
    EXPECT_EQ(Px(s, 5, 5), wallOnly);
    // The opaque strip at z 2 in front of both.
    int hx, hy;
    Project(view, {0, -0.2f, 2}, hx, hy);
    EXPECT_EQ(Px(s, hx, hy), 0xFFFFFFu);
}

// Linear fog by depth: colour x f + fog x (1 - f), f = (end - z) / (end - start).
TEST(RasterPictures, LinearFog) {
    auto tex = MakeTexture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    Mesh plain, textured;
    AddFacingQuad(plain, -6, 0, 50, 5, AddMaterial(plain, 0xFFFFFFFF));
    AddFacingQuad(textured, 6, 0, 50, 5, AddMaterial(textured, 0xFFFFFFFF, tex));
    plain.quality = textured.quality = 0x80;
    RenderView view = View(kW, kH, 0xFF000000);
    view.fogOn = true;
    view.fogArgb = 0xFFFF0000;
    view.fogStart = 0;
    view.fogEnd = 100;
    const Surface s = RenderNew(view, {{&plain, Mat4{}}, {&textured, Mat4{}}});
    MaybeWritePng(s, "fog");
    // f = 0.5 at z = 50.
    int x, y;
    Project(view, {-6, 0, 50}, x, y);
    EXPECT_TRUE(Near(Px(s, x, y), Rgb(255, 127.5f, 127.5f), 3));
    Project(view, {6, 0, 50}, x, y);
    EXPECT_TRUE(Near(Px(s, x, y), Rgb(255, 127.5f, 127.5f), 3));
    EXPECT_EQ(Px(s, 80, 5), 0x000000u);  // the background is not fogged
}

// A floor running from behind the camera to depth 10: the front plane cuts
// it, and what is left fills the bottom of the view edge to edge.
TEST(RasterPictures, FrontPlaneCutsFloor) {
    Mesh floor;
    AddQuad(floor, {-3, -1, 10}, {3, -1, 10}, {3, -1, -5}, {-3, -1, -5}, AddMaterial(floor, 0xFF80FF80));
    floor.quality = 0x80;
    const RenderView view = View(kW, kH, 0xFF000040);
    const Surface s = RenderNew(view, {{&floor, Mat4{}}});
    MaybeWritePng(s, "front_plane_cut");
    EXPECT_EQ(Px(s, 0, kH - 1), 0x80FF80u);
    EXPECT_EQ(Px(s, kW - 1, kH - 1), 0x80FF80u);
    EXPECT_EQ(Px(s, kW / 2, 80), 0x80FF80u);   // z = 160 / 20.5 ~ 7.8
    EXPECT_EQ(Px(s, kW / 2, 70), 0x000040u);   // beyond depth 10 (row 76)

    // Wholly behind the camera: nothing.
    Mesh behind;
    AddFacingQuad(behind, 0, 0, -3, 2, AddMaterial(behind, 0xFFFFFFFF));
    const Surface none = RenderNew(view, {{&behind, Mat4{}}});
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 7) ASSERT_EQ(Px(none, x, y), 0x000040u);
}

// Qualities: unlit ignores lights, lit flat uses them, Gouraud interpolates
// vertex lighting, wireframe draws edges only, points the corners only.
TEST(RasterPictures, Qualities) {
    Mesh quad;
    const uint16_t m = AddMaterial(quad, 0xFFFFFFFF);
    AddFacingQuad(quad, 0, 0, 4, 1, m);
    // Vertex normals: the left corners face the light, the right ones face away.
    for (size_t i = 0; i < quad.positions.size(); ++i)
        quad.normals[i] = quad.positions[i].x < 0 ? Vec3{0, 0, -1} : Vec3{1, 0, 0};
    Light lamp;
    lamp.type = LightType::Directional;
    lamp.direction = {0, 0, 1};  // shining away from the camera onto the quad
    const std::vector<Light> lights = {Ambient(0.2f), lamp};
    const RenderView view = View(kW, kH);

    quad.quality = 0x80;
    Surface unlit = RenderNew(view, {{&quad, Mat4{}}}, {Ambient(0.0f)});
    EXPECT_EQ(Px(unlit, 80, 60), 0xFFFFFFu);

    quad.quality = 0x88;  // lit flat: face normal faces the light
    Surface flat = RenderNew(view, {{&quad, Mat4{}}}, lights);
    EXPECT_EQ(Px(flat, 45, 60), 0xFFFFFFu);
    EXPECT_EQ(Px(flat, 115, 60), 0xFFFFFFu);
    Surface dim = RenderNew(view, {{&quad, Mat4{}}}, {Ambient(0.25f)});
    EXPECT_TRUE(Near(Px(dim, 80, 60), Rgb(63.75f, 63.75f, 63.75f), 1));

    quad.quality = 0x89;  // Gouraud: bright left, ambient only on the right
    Surface gouraud = RenderNew(view, {{&quad, Mat4{}}}, lights);
    MaybeWritePng(gouraud, "gouraud");
    EXPECT_TRUE(Near(Px(gouraud, 41, 60), 0xFFFFFFu, 4));
    EXPECT_TRUE(Near(Px(gouraud, 118, 60), Rgb(51, 51, 51), 6));
    EXPECT_TRUE(Near(Px(gouraud, 80, 60), Rgb(153, 153, 153), 6));

    quad.quality = 0x40;  // wireframe: top edge y 20 and the diagonal y = x - 20; inside empty
    Surface wire = RenderNew(view, {{&quad, Mat4{}}}, lights);
    MaybeWritePng(wire, "wireframe");
    EXPECT_EQ(Px(wire, 80, 20), 0xFFFFFFu);
    EXPECT_EQ(Px(wire, 100, 80), 0xFFFFFFu);
    EXPECT_EQ(Px(wire, 100, 40), 0x000000u);
    EXPECT_EQ(Px(wire, 60, 80), 0x000000u);
    EXPECT_EQ(Px(wire, 100, 60), 0x000000u);

    quad.quality = 0x00;  // points: the four corners only
    Surface points = RenderNew(view, {{&quad, Mat4{}}}, {Ambient(1.0f)});
    EXPECT_EQ(Px(points, 40, 20), 0xFFFFFFu);
    EXPECT_EQ(Px(points, 80, 20), 0x000000u);
}

// A 16-bit target gets the same picture converted on write.
TEST(RasterPictures, SixteenBitTarget) {
    Mesh quad;
    AddFacingQuad(quad, 0, 0, 4, 1, AddMaterial(quad, 0xFFFF8040));
    quad.quality = 0x80;
    const RenderView view = View(kW, kH, 0xFF00FF00);
    for (plat::PixelFormat f : {plat::PixelFormat::Rgb565, plat::PixelFormat::Rgb555}) {
        Surface s(kW, kH, f);
        plat::r3d::Rasterizer r;
        Render(r, s, view, {{&quad, Mat4{}}});
        const COLORREF inside = s.PixelToColour(s.GetPixel(80, 60));
        const COLORREF outside = s.PixelToColour(s.GetPixel(5, 5));
        EXPECT_TRUE(Near(inside, 0x4080FFu, 8));   // COLORREF is 0x00BBGGRR
        EXPECT_TRUE(Near(outside, 0x00FF00u, 8));
    }
}

// Textures of any size repeat: u 0..3 across a 3 x 1 texture of red, green,
// blue shows the three colours three times.
TEST(RasterPictures, TexturesRepeatWhateverTheirSize) {
    const uint32_t texels[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    auto tex = MakeTexture(3, 1, [&](int x, int) { return texels[x]; });
    Mesh quad;
    const uint16_t m = AddMaterial(quad, 0xFFFFFFFF, tex);
    AddQuad(quad, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}, {-1, -1, 4}, m, 3.0f);
    quad.quality = 0x80;
    const Surface s = RenderNew(View(kW, kH), {{&quad, Mat4{}}});
    // The quad spans x 40..120: nine texels of 80/9 pixels.
    for (int k = 0; k < 9; ++k) {
        const int x = static_cast<int>(40 + (k + 0.5f) * 80.0f / 9.0f);
        EXPECT_EQ(Px(s, x, 60), texels[k % 3] & 0xFFFFFFu) << "texel " << k;
    }
}

// Point and spot lights: diffuse falls off with distance and angle; outside
// the spot's cone only ambient light remains; a specular highlight adds to it.
TEST(RasterPictures, PointAndSpotLights) {
    Mesh wall;
    const uint16_t m = AddMaterial(wall, 0xFFFFFFFF);
    // A finely divided wall at z = 6 so flat faces sample the light closely.
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const float x0 = -5 + 0.5f * i, y0 = 5 - 0.5f * j;
            AddQuad(wall, {x0, y0, 6}, {x0 + 0.5f, y0, 6}, {x0 + 0.5f, y0 - 0.5f, 6}, {x0, y0 - 0.5f, 6}, m);
        }
    wall.quality = 0x88;
    const RenderView view = View(kW, kH);

    Light point;
    point.type = LightType::Point;
    point.position = {0, 0, 4};
    point.quadraticAttenuation = 0.25f;  // 1 / (d^2 / 4)
    point.constantAttenuation = 0.0f;
    const Surface lit = RenderNew(view, {{&wall, Mat4{}}}, {Ambient(0.1f), point});
    MaybeWritePng(lit, "point_light");
    // Face centred at (0.25, 0.25): d ~ 2.03, N.L ~ 0.985, atten ~ 0.97.
    const int centre = (Px(lit, 81, 58) >> 8) & 0xFF;
    const int edge = (Px(lit, 20, 58) >> 8) & 0xFF;
    EXPECT_GT(centre, 240);
    EXPECT_LT(edge, centre - 100);
    EXPECT_GT(edge, 26);  // more than ambient alone

    Light spot = point;
    spot.type = LightType::Spot;
    spot.direction = {0, 0, 1};
    spot.umbra = 0.5f;
    spot.penumbra = 0.7f;  // cone edge at 0.35 rad: x = 2 tan 0.35 = 0.73 on the wall
    const Surface cone = RenderNew(view, {{&wall, Mat4{}}}, {Ambient(0.1f), spot});
    MaybeWritePng(cone, "spot_light");
    EXPECT_GT((Px(cone, 81, 58) >> 8) & 0xFF, 240u);
    EXPECT_TRUE(Near(Px(cone, 20, 58), Rgb(25.5f, 25.5f, 25.5f), 1));  // ambient only

    wall.materials[m].power = 20.0f;
    wall.materials[m].specular[0] = wall.materials[m].specular[1] = wall.materials[m].specular[2] = 1.0f;
    wall.materials[m].faceArgb = 0xFF404040;
    const Surface shiny = RenderNew(view, {{&wall, Mat4{}}}, {Ambient(0.1f), point});
    wall.materials[m].power = 0.0f;
    const Surface matte = RenderNew(view, {{&wall, Mat4{}}}, {Ambient(0.1f), point});
    EXPECT_GT((Px(shiny, 81, 58) & 0xFF), (Px(matte, 81, 58) & 0xFF) + 100);
}

// A wall far larger than the view, seen through its guard-band clipping: the
// whole view is covered, and a small face in front still wins.
TEST(RasterPictures, HugeFaceClippedToTheView) {
    auto tex = MakeTexture(2, 2, [](int x, int y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF808080u; });
    Mesh huge, small;
    AddQuad(huge, {-1e5f, 1e5f, 50}, {1e5f, 1e5f, 50}, {1e5f, -1e5f, 50}, {-1e5f, -1e5f, 50},
            AddMaterial(huge, 0xFFFFFFFF, tex), 1000.0f);
    huge.perspective = true;
    AddFacingQuad(small, 0, 0, 10, 1, AddMaterial(small, 0xFFFF0000));
    huge.quality = small.quality = 0x80;
    const Surface s = RenderNew(View(kW, kH, 0xFF0000FF), {{&huge, Mat4{}}, {&small, Mat4{}}});
    MaybeWritePng(s, "huge_face");
    for (int y = 0; y < kH; y += 13)
        for (int x = 0; x < kW; x += 13) {
            const uint32_t c = Px(s, x, y);
            if (x >= 64 && x < 96 && y >= 44 && y < 76) EXPECT_EQ(c, 0xFF0000u) << x << "," << y;
            else EXPECT_TRUE(c == 0xFFFFFFu || c == 0x808080u) << x << "," << y;
        }
}
