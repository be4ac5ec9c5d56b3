// raster_safety_test.cpp - the rasterizer's guarantees: it never writes outside
// its view whatever the geometry (huge, degenerate, NaN, behind the camera),
// culls back faces, keeps Z order, fills shared edges exactly once, counts
// triangles and gives the same bytes for the same scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "support/raster_scenes.h"
#include "support/test_random.h"

using namespace rastertest;
using plat::Surface;

namespace {

// A small deterministic generator, so the "random" scenes are the same on
// every run and every machine.
// Every quality, textured or not, keyed, blended, with perspective or not, and
// vertices from tiny to enormous, behind the camera, NaN and infinite.
std::vector<Mesh> WildMeshes(uint64_t seed) {
    Lcg rng{seed};
    auto tex = MakeTexture(8, 8, [](int x, int y) { return ((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; });
    tex->transparencyOn = true;
    auto odd = MakeTexture(3, 5, [](int x, int y) { return 0xFF000000u | (x * 80u << 16) | (y * 50u); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int qualities[] = {0x80, 0x88, 0x89, 0x40, 0x00, 0xC8, -1};
    std::vector<Mesh> meshes;
    for (int mi = 0; mi < 14; ++mi) {
        Mesh m;
        m.quality = qualities[mi % 7];
        m.perspective = (mi & 1) != 0;
        AddMaterial(m, 0xFFFF8000u);
        AddMaterial(m, 0x80FFFFFFu, tex);
        AddMaterial(m, 0xFF00FF80u, odd);
        AddMaterial(m, 0x00FFFFFFu);
        for (int t = 0; t < 200; ++t) {
            const float scale = std::pow(10.0f, rng.Range(-3.0f, 7.0f));
            Vec3 p[3];
            for (Vec3& v : p) v = {rng.Range(-1, 1) * scale, rng.Range(-1, 1) * scale, rng.Range(-0.5f, 1) * scale};
            switch (rng.Next() % 12) {
            case 0: p[1].x = nan; break;
            case 1: p[2].z = inf; break;
            case 2: p[1] = p[0]; break;                                  // degenerate
            case 3: p[2] = {(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, (p[0].z + p[1].z) / 2}; break;
            case 4: for (Vec3& v : p) v.z = -std::fabs(v.z) - 1; break;  // behind the camera
            case 5: p[0].z = 0; break;                                   // in the eye plane
            default: break;
            }
            const float uvs[6] = {rng.Range(-1e4f, 1e4f), rng.Range(-3, 3), rng.Range(-3, 3),
                                  (t % 17 == 0) ? nan : rng.Range(-3, 3), rng.Range(-3, 3), rng.Range(-3, 3)};
            AddTri(m, p[0], p[1], p[2], static_cast<uint16_t>(rng.Next() % 4), uvs);
            if (t % 2) std::swap(m.faces.back().v[1], m.faces.back().v[2]);
        }
        // Broken references: out-of-range vertex and material indices.
        Face bad;
        bad.v[0] = 0;
        bad.v[1] = 1;
        bad.v[2] = 100000;
        m.faces.push_back(bad);
        Face badMat = m.faces.front();
        badMat.material = 999;
        m.faces.push_back(badMat);
        meshes.push_back(std::move(m));
    }
    return meshes;
}

std::vector<Light> AllLights() {
    std::vector<Light> l = {Ambient(0.3f)};
    Light d;
    d.type = LightType::Directional;
    d.direction = {0.2f, -1, 0.5f};
    l.push_back(d);
    Light p;
    p.type = LightType::Point;
    p.position = {0, 2, 3};
    p.linearAttenuation = 0.1f;
    l.push_back(p);
    Light s = p;
    s.type = LightType::Spot;
    s.direction = {0, -1, 0};
    s.umbra = 0.4f;
    s.penumbra = 0.8f;
    l.push_back(s);
    Light pp = p;
    pp.type = LightType::ParallelPoint;
    l.push_back(pp);
    return l;
}

// A rolling textured terrain of 2 x 48 x 48 faces, some of them blended.
Mesh RollingTerrain() {
    auto tex = MakeTexture(16, 16, [](int x, int y) { return 0xFF000000u | ((x * 16u) << 16) | (y * 16u); });
    Mesh terrain;
    const uint16_t grass = AddMaterial(terrain, 0xFFFFFFFFu, tex), glass = AddMaterial(terrain, 0x80FFFFFFu);
    const int n = 48;
    auto height = [](float x, float z) { return 1.5f * std::sin(x * 0.3f) * std::cos(z * 0.25f); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float x0 = x - n / 2.0f, z0 = z - n / 2.0f, x1 = x0 + 1, z1 = z0 + 1;
            AddQuad(terrain, {x0, height(x0, z1), z1}, {x1, height(x1, z1), z1}, {x1, height(x1, z0), z0},
                    {x0, height(x0, z0), z0}, (x * 7 + z * 3) % 11 == 0 ? glass : grass, 2.0f);
        }
    terrain.quality = 0x89;
    return terrain;
}

void RenderWild(plat::r3d::Rasterizer& r, Surface& s, const RenderView& view, uint64_t seed) {
    const std::vector<Mesh> meshes = WildMeshes(seed);
    const std::vector<Light> lights = AllLights();
    r.Begin(s, view, lights);
    for (size_t i = 0; i < meshes.size(); ++i) {
        Mat4 world = Mul(RotateY(float(i) * 37.0f), RotateX(float(i) * 11.0f));
        world.m[3][2] = 3.0f;
        r.Draw(meshes[i], world);
    }
    r.End();
}

}  // namespace

// The view is smaller than the surface: every pixel beyond it must keep its
// canary value, whatever is thrown at the rasterizer.
TEST(RasterSafety, NeverWritesOutsideTheView) {
    const uint32_t canary = 0x00A5C3E1u;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Surface s(200, 150, plat::PixelFormat::Xrgb8888);
        s.Fill(canary);
        RenderView view = View(160, 120, 0xFF102030);
        if (seed % 2 == 0) view.filter = plat::r3d::TextureFilter::Linear;
        view.fogOn = seed % 3 == 0;
        view.fogEnd = 50;
        view.view = Mul(RotateY(float(seed) * 50.0f), Translate(0, 0, float(seed) - 3.0f));
        plat::r3d::Rasterizer r;
        RenderWild(r, s, view, seed);
        MaybeWritePng(s, "wild_" + std::to_string(seed));
        int changed = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                if (x < 160 && y < 120) {
                    changed += s.GetPixel(x, y) != 0x102030u;
                } else {
                    ASSERT_EQ(s.GetPixel(x, y), canary) << "pixel " << x << "," << y << " seed " << seed;
                }
            }
        EXPECT_GT(changed, 100) << "seed " << seed;  // something was drawn
    }
}

// A view larger than the target is cut to the target; a zero-sized one draws nothing.
TEST(RasterSafety, ViewLargerThanTargetOrEmpty) {
    Surface small(50, 40, plat::PixelFormat::Xrgb8888);
    plat::r3d::Rasterizer r;
    RenderWild(r, small, View(160, 120), 9);
    Surface none(10, 10, plat::PixelFormat::Xrgb8888);
    none.Fill(0x123456u);
    RenderWild(r, none, View(0, 0), 9);
    EXPECT_EQ(none.GetPixel(5, 5), 0x123456u);
    RenderWild(r, none, View(-5, 10), 9);
    RenderWild(r, none, View(2000000000, 2000000000), 9);  // beyond any sane view: nothing
    EXPECT_EQ(none.GetPixel(5, 5), 0x123456u);
}

TEST(RasterSafety, SameSceneSameBytes) {
    RenderView view = View(160, 120);
    view.filter = plat::r3d::TextureFilter::Linear;
    view.fogOn = true;
    view.fogEnd = 40;
    Surface a(160, 120, plat::PixelFormat::Xrgb8888), b(160, 120, plat::PixelFormat::Xrgb8888);
    plat::r3d::Rasterizer r1, r2;
    RenderWild(r1, a, view, 42);
    RenderWild(r2, b, view, 7);  // a different frame first: nothing may carry over
    RenderWild(r2, b, view, 42);
    ASSERT_EQ(0, std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.Pitch()) * a.Height()));
}

// Faces are one-sided: the reversed winding, or the camera turned round to the
// back, shows nothing.
TEST(RasterSafety, BackFacesAreCulled) {
    Mesh front, reversed;
    AddFacingQuad(front, 0, 0, 4, 1, AddMaterial(front, 0xFFFFFFFF));
    reversed = front;
    for (Face& f : reversed.faces) std::swap(f.v[1], f.v[2]);
    front.quality = reversed.quality = 0x80;
    const RenderView view = View(160, 120);
    plat::r3d::Rasterizer r;
    Surface s(160, 120, plat::PixelFormat::Xrgb8888);

    Render(r, s, view, {{&front, Mat4{}}});
    EXPECT_EQ(Px(s, 80, 60), 0xFFFFFFu);
    EXPECT_EQ(r.TrianglesDrawn(), 2u);

    Render(r, s, view, {{&reversed, Mat4{}}});
    EXPECT_EQ(Px(s, 80, 60), 0u);
    EXPECT_EQ(r.TrianglesDrawn(), 2u);  // culled faces are not counted

    // Camera at z = 8 looking back along -z sees the quad's back.
    RenderView back = view;
    back.view = Mul(Translate(0, 0, -8), RotateY(180.0f));
    Render(r, s, back, {{&front, Mat4{}}});
    EXPECT_EQ(Px(s, 80, 60), 0u);
    Render(r, s, back, {{&reversed, Mat4{}}});
    EXPECT_EQ(Px(s, 80, 60), 0xFFFFFFu);
    EXPECT_EQ(r.TrianglesDrawn(), 4u);
}

// The nearer face wins whichever is drawn first, including faces that cross.
TEST(RasterSafety, DepthOrder) {
    Mesh nearQuad, farQuad, slanted;
    AddFacingQuad(nearQuad, 0, 0, 3, 1, AddMaterial(nearQuad, 0xFFFF0000));
    AddFacingQuad(farQuad, 0, 0, 5, 3, AddMaterial(farQuad, 0xFF00FF00));
    // Leans from depth 2 on the left to depth 6 on the right: in front of the
    // far quad on the left, behind it on the right of x = 0.
    AddQuad(slanted, {-2, 1, 2}, {2, 1, 6}, {2, -1, 6}, {-2, -1, 2}, AddMaterial(slanted, 0xFF0000FF));
    for (Mesh* m : {&nearQuad, &farQuad, &slanted}) m->quality = 0x80;
    const RenderView view = View(160, 120);
    const Surface ab = RenderNew(view, {{&nearQuad, Mat4{}}, {&farQuad, Mat4{}}});
    const Surface ba = RenderNew(view, {{&farQuad, Mat4{}}, {&nearQuad, Mat4{}}});
    EXPECT_EQ(Px(ab, 80, 60), 0xFF0000u);
    EXPECT_EQ(Px(ba, 80, 60), 0xFF0000u);
    EXPECT_EQ(Px(ba, 10, 60), 0x00FF00u);

    const Surface cross = RenderNew(view, {{&farQuad, Mat4{}}, {&slanted, Mat4{}}});
    MaybeWritePng(cross, "depth_cross");
    // The slanted quad meets z = 5 at x = 1 (screen x 80 + 160 / 5 = 112).
    EXPECT_EQ(Px(cross, 70, 60), 0x0000FFu);
    EXPECT_EQ(Px(cross, 100, 60), 0x0000FFu);
    EXPECT_EQ(Px(cross, 120, 60), 0x00FF00u);
}

// A jittered grid and a fan of blended triangles over black: with the top-left
// rule every inside pixel is covered exactly once, so it holds exactly one
// blend of white (no crack = black, no double = brighter).
TEST(RasterSafety, SharedEdgesFilledExactlyOnce) {
    Mesh grid;
    const uint16_t m = AddMaterial(grid, 0x80FFFFFF);
    Lcg rng{3};
    constexpr int n = 8;
    Vec3 p[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool border = i == 0 || j == 0 || i == n || j == n;
            const float jx = border ? 0 : rng.Range(-0.04f, 0.04f), jy = border ? 0 : rng.Range(-0.04f, 0.04f);
            p[j][i] = {-1.3f + 2.6f * i / n + jx, 1.0f - 2.0f * j / n + jy, 4.0f};
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if ((i + j) % 2) AddQuad(grid, p[j][i], p[j][i + 1], p[j + 1][i + 1], p[j + 1][i], m);
            else {  // the other diagonal
                AddTri(grid, p[j][i], p[j][i + 1], p[j + 1][i], m);
                AddTri(grid, p[j][i + 1], p[j + 1][i + 1], p[j + 1][i], m);
            }
        }
    // A fan of 13 thin triangles meeting at one off-grid point.
    Mesh fan;
    const uint16_t fm = AddMaterial(fan, 0x80FFFFFF);
    const Vec3 c{0.0137f, -0.0091f, 3.0f};
    for (int k = 0; k < 13; ++k) {
        const float a0 = -2 * 3.14159265f * k / 13, a1 = -2 * 3.14159265f * (k + 1) / 13;
        AddTri(fan, c, {c.x + 0.5f * std::cos(a0), c.y + 0.5f * std::sin(a0), 3.0f},
               {c.x + 0.5f * std::cos(a1), c.y + 0.5f * std::sin(a1), 3.0f}, fm);
    }
    grid.quality = fan.quality = 0x80;
    const RenderView view = View(160, 120);
    const uint32_t once = 0x808080u;  // 255 x 129 / 256, rounded down

    const Surface g = RenderNew(view, {{&grid, Mat4{}}});
    MaybeWritePng(g, "shared_edges");
    // The grid spans x 80 +- 52, y 60 +- 40.
    for (int y = 22; y < 98; ++y)
        for (int x = 30; x < 130; ++x) ASSERT_EQ(Px(g, x, y), once) << x << "," << y;

    const Surface f = RenderNew(view, {{&fan, Mat4{}}});
    // The fan covers a disc of radius ~26 px around (80.7, 60.5).
    for (int y = 45; y < 76; ++y)
        for (int x = 65; x < 96; ++x) ASSERT_EQ(Px(f, x, y), once) << x << "," << y;

    // A floor grid from behind the camera into the view: faces crossing the
    // front plane are cut, and where two cut faces meet they still meet exactly.
    Mesh floor;
    const uint16_t flm = AddMaterial(floor, 0x80FFFFFF);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 6; ++i) {
            const float x0 = -3.0f + i, z0 = -2.0f + j * 1.1f + 0.013f * i;
            AddQuad(floor, {x0, -1, z0 + 1.1f}, {x0 + 1, -1, z0 + 1.1f}, {x0 + 1, -1, z0}, {x0, -1, z0}, flm);
        }
    floor.quality = 0x80;
    const Surface fl = RenderNew(view, {{&floor, Mat4{}}});
    MaybeWritePng(fl, "shared_edges_cut");
    // Rows from the bottom (front plane, z 1) up to z ~ 6.5; columns inside x +-3.
    for (int y = 86; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const float z = 160.0f / (y + 0.5f - 60.0f);
            if (std::fabs((x + 0.5f - 80.0f) / 160.0f * z) > 2.9f) continue;
            ASSERT_EQ(Px(fl, x, y), once) << x << "," << y;
        }
}

TEST(RasterSafety, TriangleCountAccumulates) {
    Mesh cube;
    uint16_t mats[6];
    for (uint16_t& mm : mats) mm = AddMaterial(cube, 0xFF808080);
    AddCube(cube, 1, mats);
    const Mat4 world = Mul(Mul(RotateY(-30), RotateX(-25)), Translate(0, 0, 5));
    plat::r3d::Rasterizer r;
    Surface s(160, 120, plat::PixelFormat::Xrgb8888);
    Render(r, s, View(160, 120), {{&cube, world}});
    EXPECT_EQ(r.TrianglesDrawn(), 6u);  // three sides in view
    Render(r, s, View(160, 120), {{&cube, world}});
    EXPECT_EQ(r.TrianglesDrawn(), 12u);
    Render(r, s, View(160, 120), {{&cube, Translate(0, 0, -10)}});  // behind the camera
    EXPECT_EQ(r.TrianglesDrawn(), 12u);
}

// The projection the renderer and ProjectToScreen share: x right, y up, z
// forward; field 0.5 is half the view's width at depth 1; square pixels.
TEST(RasterSafety, ProjectPoint) {
    RenderView v = View(640, 480);
    struct Case {
        Vec3 p;
        bool ok;
        float x, y;
    };
    const Case cases[] = {
        {{0, 0, 5}, true, 320, 240},
        {{1, 1, 2}, true, 640, -80},       // 320 + (1/2) * 640, 240 - (1/2) * 640
        {{-0.5f, 0, 1}, true, 0, 240},     // left edge at the front plane
        {{0, 0, 0}, false, 0, 0},          // in the eye plane
        {{0, 1, -3}, false, 0, 0},         // behind
        {{std::numeric_limits<float>::quiet_NaN(), 0, 1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        EXPECT_EQ(plat::r3d::ProjectPoint(v, c.p, &x, &y), c.ok);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
    v.view = Translate(0, 0, -4);  // camera at z = 4
    float x, y;
    EXPECT_TRUE(plat::r3d::ProjectPoint(v, {1, 0, 6}, &x, &y));
    EXPECT_FLOAT_EQ(x, 640.0f);  // depth 2: x / z = 0.5
}

// Threads work on chunks of faces and fill bands of rows, but a pixel never
// depends on how many there are: every quality, blended and keyed faces, fog,
// 16-bit targets, a view smaller than its target and meshes culled by their
// boxes give the same bytes and the same triangle count with one, two and
// seven threads, frame after frame on the same rasterizer; with two and seven
// every frame goes to the pool, and seven threads as they come (these small
// frames then on the calling thread alone, the terrain on the pool) give them too.
TEST(RasterSafety, SameBytesWhateverTheThreads) {
    struct Case {
        int w, h, viewW, viewH;
        plat::PixelFormat format;
    };
    const Case cases[] = {{320, 240, 320, 240, plat::PixelFormat::Xrgb8888},
                          {200, 150, 170, 131, plat::PixelFormat::Xrgb8888},
                          {160, 120, 160, 120, plat::PixelFormat::Rgb565}};
    // Coplanar quads, opaque and blended, where only the order of the fills
    // decides the colour of a pixel.
    Mesh ties;
    const uint16_t red = AddMaterial(ties, 0xFFFF0000u), blue = AddMaterial(ties, 0xFF0000FFu);
    const uint16_t glassA = AddMaterial(ties, 0x8000FF00u), glassB = AddMaterial(ties, 0x60FF00FFu);
    for (int i = 0; i < 12; ++i) {
        const float x = -0.6f + 0.1f * i, y = 0.5f - 0.08f * i;
        AddFacingQuad(ties, x, y, 2.0f, 0.45f, (i % 2) ? red : blue);
        AddFacingQuad(ties, -x, y, 1.5f, 0.3f, (i % 2) ? glassA : glassB);
    }
    const Mesh terrain = RollingTerrain();
    plat::r3d::PickTree boxes;
    boxes.Build(terrain);
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> frames[4];
        uint64_t drawn[4];
        const int threads[4] = {1, 2, 7, 7};
        for (int k = 0; k < 4; ++k) {
            plat::r3d::Rasterizer r;
            r.SetThreads(threads[k]);
            if (k == 1 || k == 2) r.SetAloneBelowFaces(0);
            ASSERT_EQ(r.Threads(), threads[k]);
            Surface s(c.w, c.h, c.format);
            for (uint64_t seed = 1; seed <= 6; ++seed) {
                s.Fill(0x00A5C3E1u);
                RenderView view = View(c.viewW, c.viewH, 0xFF102030);
                if (seed % 2 == 0) view.filter = plat::r3d::TextureFilter::Linear;
                view.fogOn = seed >= 3;
                view.fogEnd = 30;
                view.view = Mul(RotateY(float(seed) * 50.0f), Translate(0, 0, float(seed) - 3.0f));
                if (seed == 4) {
                    Render(r, s, View(c.viewW, c.viewH), {{&ties, Mat4{}}});
                } else if (seed >= 5) {
                    // The terrain three times over, from above and at a slant,
                    // its far side out of view: the boxes pass faces over.
                    view.view = Mul(RotateX(seed == 5 ? -25.0f : 10.0f), Translate(0, -3.0f, 2.0f));
                    r.Begin(s, view, AllLights());
                    for (int i = 0; i < 3; ++i)
                        r.Draw(terrain, Mul(RotateY(40.0f * i), Translate(0, -0.5f * i, 0)), &boxes);
                    r.End();
                } else {
                    RenderWild(r, s, view, seed);
                }
                const uint8_t* p = static_cast<const uint8_t*>(s.Pixels());
                frames[k].emplace_back(p, p + static_cast<size_t>(s.Pitch()) * s.Height());
            }
            drawn[k] = r.TrianglesDrawn();
        }
        for (int k = 1; k < 4; ++k) {
            for (size_t f = 0; f < frames[0].size(); ++f)
                ASSERT_TRUE(frames[k][f] == frames[0][f])
                    << threads[k] << " threads, frame " << f << ", " << c.w << "x" << c.h;
            EXPECT_EQ(drawn[k], drawn[0]) << threads[k] << " threads, " << c.w << "x" << c.h;
        }
    }
}

TEST(RasterSafety, RenderThreadsFromTheEnvironment) {
    const char* old = std::getenv("KORRIN_RENDER_THREADS");
    const std::string saved = old ? old : "";
    setenv("KORRIN_RENDER_THREADS", "3", 1);
    EXPECT_EQ(plat::r3d::Rasterizer().Threads(), 3);
    setenv("KORRIN_RENDER_THREADS", "1", 1);
    EXPECT_EQ(plat::r3d::Rasterizer().Threads(), 1);
    for (const char* bad : {"0", "x", "4x", "1000"}) {
        setenv("KORRIN_RENDER_THREADS", bad, 1);
        const int n = plat::r3d::Rasterizer().Threads();
        EXPECT_TRUE(n >= 1 && n <= 8) << bad;
    }
    if (old) setenv("KORRIN_RENDER_THREADS", saved.c_str(), 1);
    else unsetenv("KORRIN_RENDER_THREADS");
}

// The mesh's boxes only spare work: a rolling textured terrain seen from many
// places and headings (cut by the front plane, the sides, the back plane) gives
// the same bytes and the same triangle count with them as without.
TEST(RasterSafety, BoxesOutOfViewChangeNoPixel) {
    const Mesh terrain = RollingTerrain();
    plat::r3d::PickTree boxes;
    boxes.Build(terrain);
    Lcg rng{5};
    plat::r3d::Rasterizer with, without;
    for (int i = 0; i < 40; ++i) {
        RenderView view = View(160, 120, 0xFF203040);
        view.back = rng.Range(8.0f, 60.0f);
        view.front = rng.Range(0.05f, 1.5f);
        view.view = Mul(Translate(rng.Range(-30, 30), rng.Range(-2.5f, 4.0f), rng.Range(-30, 30)),
                        Mul(RotateY(rng.Range(0, 360)), RotateX(rng.Range(-40, 40))));
        // The view matrix takes the scene to the camera: invert the placement.
        plat::r3d::Mat4 inv;
        const auto& m = view.view.m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) inv.m[r][c] = m[c][r];
        for (int c = 0; c < 3; ++c) inv.m[3][c] = -(m[3][0] * m[c][0] + m[3][1] * m[c][1] + m[3][2] * m[c][2]);
        view.view = inv;
        const Mat4 world = i % 3 == 0 ? Mul(RotateY(15.0f), Translate(0.5f, 0, 0)) : Mat4{};
        Surface a(160, 120, plat::PixelFormat::Xrgb8888), b(160, 120, plat::PixelFormat::Xrgb8888);
        const uint64_t before = with.TrianglesDrawn(), beforeAll = without.TrianglesDrawn();
        with.Begin(a, view, {Ambient(1.0f)});
        with.Draw(terrain, world, &boxes);
        with.End();
        without.Begin(b, view, {Ambient(1.0f)});
        without.Draw(terrain, world);
        without.End();
        ASSERT_EQ(0, std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.Pitch()) * a.Height())) << "view " << i;
        ASSERT_EQ(with.TrianglesDrawn() - before, without.TrianglesDrawn() - beforeAll) << "view " << i;
    }
}
