// models_test.cpp - the generated cars, title, backdrop and garage: each
// loads through the game's mesh loader with its textures and no failure line;
// the cars are the size, place and facing the race expects and bright under the
// game's ambient light alone; the title stands upright before the title
// camera while its unturned copy at the origin stays out of view; the backdrop
// faces inward around the camera; the turntable sits just below the car with a
// wall behind it all the way round.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "testing/test_host.h"
#include "game/data_files.h"
#include "platform/render3d/mesh_builder.h"
#include "scene/scene3d.h"

namespace {

const std::string kBin = KORRIN_BIN_DIR;
const auto& kCars = kCarModels;

struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(V a) { return std::sqrt(Dot(a, a)); }

struct Tri {
    V p[3];
    V n;        // unit, toward the drawn side
    V centre;
    double area;
    const plat::r3d::Material* material;
};

struct Loaded {
    plat::r3d::Mesh mesh;
    std::vector<Tri> tris;
    std::set<std::string> textures;
    int missingTextures = 0;
    V lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
};

Loaded Load(const std::string& name) {
    Loaded out;
    plat::r3d::MeshBuilder mb;
    const bool ok = mb.LoadFile((kBin + "/" + name).c_str(), [&](const std::string& tex) {
        out.textures.insert(tex);
        auto t = plat::r3d::LoadBmpTexture((kBin + "/" + tex).c_str());
        if (!t) ++out.missingTextures;
        return t;
    });
    EXPECT_TRUE(ok) << name << ": " << mb.LastError();
    out.mesh = mb.Peek();
    const auto& pos = out.mesh.positions;
    for (const auto& f : out.mesh.faces) {
        Tri t;
        for (int k = 0; k < 3; ++k) t.p[k] = {pos[f.v[k]].x, pos[f.v[k]].y, pos[f.v[k]].z};
        // Our files' fronts see their corners clockwise: Cross(b - a, c - a)
        // points out of the front in the game's left-handed axes.
        const V c = Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        t.area = Len(c) / 2;
        t.n = {c.x / Len(c), c.y / Len(c), c.z / Len(c)};
        t.centre = {(t.p[0].x + t.p[1].x + t.p[2].x) / 3, (t.p[0].y + t.p[1].y + t.p[2].y) / 3,
                    (t.p[0].z + t.p[1].z + t.p[2].z) / 3};
        t.material = &out.mesh.materials[f.material];
        out.tris.push_back(t);
        for (const V& p : t.p) {
            out.lo = {std::min(out.lo.x, p.x), std::min(out.lo.y, p.y), std::min(out.lo.z, p.z)};
            out.hi = {std::max(out.hi.x, p.x), std::max(out.hi.y, p.y), std::max(out.hi.z, p.z)};
        }
    }
    return out;
}

double Red(uint32_t argb) { return ((argb >> 16) & 255) / 255.0; }
double Green(uint32_t argb) { return ((argb >> 8) & 255) / 255.0; }
double Blue(uint32_t argb) { return (argb & 255) / 255.0; }

TEST(AssetsModels, EveryMeshTheGameNamesLoadsWithItsTexturesAndNoFailureLine) {
    struct Case {
        const char* file;
        float scale;
        int quality;
    };
    std::vector<Case> cases = {{kTitleModel, 4.0f, kRenderFlat}, {kTitleShellModel, 10.0f, kRenderCurrentQuality},
                               {kTitleShellModel, 13.0f, kRenderCurrentQuality},
                               {kGarageModel, 1.0f, kRenderFlat}};
    for (const char* car : kCars) {
        cases.push_back({car, 0.5f, kRenderFlat});
        cases.push_back({car, 1.0f, kRenderFlat});
    }
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(kBin.c_str()), 0);
    ASSERT_EQ(StartLibraryForTests(), 1);
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const int loaded = LoadMesh(0, c.file, c.scale, c.quality, 1);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, 1) << c.file;
        EXPECT_EQ(log.find("失敗"), std::string::npos) << c.file << ": " << log;
        LoadMesh(0, "", 1.0f, kRenderEmptySlot, 1);
        UnloadTextures();
    }
    StopLibraryForTests();
    ASSERT_EQ(chdir(old), 0);
    for (const char* f : {kTitleModel, kTitleShellModel, kGarageModel}) EXPECT_EQ(Load(f).missingTextures, 0) << f;
}

TEST(AssetsModels, CarsAreRaceSizedHoverJustAboveTheRoadAndFacePlusZ) {
    for (const char* file : kCars) {
        SCOPED_TRACE(file);
        const Loaded m = Load(file);
        EXPECT_GE(m.tris.size(), 200u);
        EXPECT_LE(m.tris.size(), 2000u);
        // About 2 units long (1 scene unit at the race's scale 0.5), symmetric.
        EXPECT_GE(m.hi.z - m.lo.z, 1.8);
        EXPECT_LE(m.hi.z - m.lo.z, 2.3);
        EXPECT_LE(m.hi.x - m.lo.x, 1.3);
        EXPECT_NEAR((m.hi.x + m.lo.x) / 2, 0.0, 0.02);
        EXPECT_NEAR((m.hi.z + m.lo.z) / 2, 0.0, 0.1);
        // The origin rides on the road: nothing below it, the body just above.
        EXPECT_GE(m.lo.y, 0.0);
        EXPECT_LE(m.lo.y, 0.15);
        EXPECT_LE(m.hi.y, 1.2);
        // Thrusters glow at the back (-z), facing the chase camera.
        double glowingRear = 0;
        for (const Tri& t : m.tris) {
            const auto& e = t.material->emissive;
            if (t.n.z < -0.9 && t.centre.z < m.lo.z + 0.4 && std::max({e[0], e[1], e[2]}) > 0.45) glowingRear += t.area;
        }
        EXPECT_GT(glowingRear, 0.005);
    }
}

TEST(AssetsModels, UnderTheAmbientLightAloneEveryMaterialShowsItsBakedColour) {
    // Lit colour = 0.4 (ambient 0x666666) x face colour + emissive.
    for (const char* file : kCars) {
        SCOPED_TRACE(file);
        const Loaded m = Load(file);
        ASSERT_FALSE(m.mesh.materials.empty());
        for (const auto& mat : m.mesh.materials) {
            const double face[3] = {Red(mat.faceArgb), Green(mat.faceArgb), Blue(mat.faceArgb)};
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(0.4 * face[c] + mat.emissive[c], face[c], 0.02);
        }
    }
}

TEST(AssetsModels, TheElevenCarsLookDifferent) {
    struct Look {
        double r, g, b, width, height;
    };
    std::vector<Look> looks;
    for (const char* file : kCars) {
        const Loaded m = Load(file);
        Look l{0, 0, 0, m.hi.x - m.lo.x, m.hi.y - m.lo.y};
        double area = 0;
        for (const Tri& t : m.tris) {
            l.r += Red(t.material->faceArgb) * t.area, l.g += Green(t.material->faceArgb) * t.area;
            l.b += Blue(t.material->faceArgb) * t.area, area += t.area;
        }
        l.r /= area, l.g /= area, l.b /= area;
        looks.push_back(l);
    }
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const Look &a = looks[i], &b = looks[j];
            const double d = std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b) +
                                       (a.width - b.width) * (a.width - b.width) + (a.height - b.height) * (a.height - b.height));
            EXPECT_GT(d, 0.06) << kCars[i] << " and " << kCars[j];
        }
}

// The title camera: at (0, 0, -8) looking along +z, 640 x 480, half the view
// width 0.5 at distance 1.
bool OnScreen(V world, double* sx, double* sy) {
    const double depth = world.z + 8.0;
    if (depth <= 1.0) return false;
    *sx = 320.0 + 640.0 * world.x / depth;
    *sy = 240.0 - 640.0 * world.y / depth;
    return *sx >= 0 && *sx < 640 && *sy >= 0 && *sy < 480;
}

TEST(AssetsModels, TheTitleStandsUprightBeforeTheCameraAndItsAnchorCopyStaysOutOfView) {
    const Loaded m = Load(kTitleModel);
    ASSERT_GT(m.tris.size(), 100u);
    // Loaded at scale 4, moved 2.5 ahead and pitched by -90 degrees: the file's
    // +y turns toward the camera (-z) and its +z up (+y).
    auto turned = [](V p) { return V{4 * p.x, 4 * p.z, 2.5 - 4 * p.y}; };
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    double facingZ = 0, facingArea = 0, awayZ = 0, awayArea = 0, glowY = 0, glowArea = 0, letterY = 0, letterArea = 0;
    for (const Tri& t : m.tris) {
        for (const V& p : t.p) {
            double sx = 0, sy = 0;
            EXPECT_TRUE(OnScreen(turned(p), &sx, &sy));
            minX = std::min(minX, sx), maxX = std::max(maxX, sx), minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
        const V n = turned(V{t.n.x, t.n.y, t.n.z}) - turned(V{0, 0, 0});
        const V c = turned(t.centre);
        if (n.z < -0.5) facingZ += c.z * t.area, facingArea += t.area;
        if (n.z > 0.5) awayZ += c.z * t.area, awayArea += t.area;
        // The speed bar glows cyan under the word.
        const auto& e = t.material->emissive;
        const bool glow = e[2] > 0.5 && e[0] < 0.4;
        (glow ? glowY : letterY) += c.y * t.area;
        (glow ? glowArea : letterArea) += t.area;
    }
    EXPECT_GT(maxX - minX, 0.5 * 640) << "the word fills a good part of the width";
    EXPECT_LT(maxX - minX, 0.95 * 640);
    EXPECT_LT(maxY, 300.0) << "above the main menu's lines (y 300 and down)";
    EXPECT_GT(maxY - minY, 40.0);
    // The letters' faces toward the camera are their fronts (nearer than their
    // backs), and the word is the right way up (its speed bar below it).
    ASSERT_GT(facingArea, 0.0);
    ASSERT_GT(awayArea, 0.0);
    EXPECT_LT(facingZ / facingArea, awayZ / awayArea);
    ASSERT_GT(glowArea, 0.0);
    EXPECT_LT(glowY / glowArea, letterY / letterArea);
    // The same mesh unturned at the origin (the scene's anchor) shows nothing.
    for (const Tri& t : m.tris)
        for (const V& p : t.p) {
            double sx = 0, sy = 0;
            EXPECT_FALSE(OnScreen(V{4 * p.x, 4 * p.y, 4 * p.z}, &sx, &sy));
        }
}

TEST(AssetsModels, TheBackdropFacesInwardAroundTheCameraWithSeeThroughBlack) {
    const Loaded m = Load(kTitleShellModel);
    ASSERT_GT(m.tris.size(), 100u);
    for (const Tri& t : m.tris) EXPECT_LT(Dot(t.n, t.centre), 0.0);
    // The camera stands 8 from the centre: inside both shells (scales 10, 13).
    double nearest = 1e9;
    for (const Tri& t : m.tris)
        for (const V& p : t.p) nearest = std::min(nearest, Len(p));
    EXPECT_GT(nearest * 10.0, 8.0 + 1.0);
    ASSERT_EQ(m.textures, std::set<std::string>{kTitleShellTexture});
    auto tex = plat::r3d::LoadBmpTexture((kBin + "/" + kTitleShellTexture).c_str());
    ASSERT_TRUE(tex);
    size_t black = 0;
    for (uint32_t px : tex->argb) black += (px & 0xFFFFFF) == 0;
    const double share = double(black) / double(tex->argb.size());
    EXPECT_GT(share, 0.5) << "the inner shell shows the outer one";
    EXPECT_LT(share, 0.97) << "and has something to show itself";
}

TEST(AssetsModels, TheTurntableSitsJustBelowTheCarWithAWallBehindItAllRound) {
    const Loaded m = Load(kGarageModel);
    double tableTop = -1e9;
    std::set<int> wallSectors;
    double nearestWall = 1e9;
    for (const Tri& t : m.tris) {
        const double r = std::hypot(t.centre.x, t.centre.z);
        if (r < 1.2 && t.n.y > 0.9) tableTop = std::max(tableTop, t.centre.y);
        if (r > 2.5 && std::fabs(t.n.y) < 0.1 && t.centre.y > 0.3) {
            EXPECT_LT(t.n.x * t.centre.x + t.n.z * t.centre.z, 0.0) << "the wall faces the car";
            wallSectors.insert(int(std::floor((std::atan2(t.centre.x, t.centre.z) + M_PI) / (M_PI / 6))) % 12);
            nearestWall = std::min(nearestWall, r);
        }
    }
    EXPECT_LT(tableTop, 0.0);
    EXPECT_GT(tableTop, -0.06);
    EXPECT_EQ(wallSectors.size(), 12u);
    // The selection camera rests 2.9 from the turntable's axis, inside the wall.
    EXPECT_GT(nearestWall, 3.0);
}

}  // namespace
