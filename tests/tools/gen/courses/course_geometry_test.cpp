// course_geometry_test.cpp - the five courses as the generator builds them: the
// loop closes at the lap line, the road meets the race's fixed start and lap
// line, the meshes stay in the triangle budget and load back with their
// materials and winding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "bmp.h"
#include "centerline.h"
#include "course_mesh.h"
#include "platform/render3d/xfile.h"

namespace {

TEST(CourseGeometry, EveryLoopClosesAtTheLapLineHeadingForward) {
    for (const course::CourseDef& def : course::Courses()) {
        SCOPED_TRACE(def.title);
        const course::CenterLine line = course::BuildCenterLine(def);
        EXPECT_LT(line.closureError, 1e-3);
        const course::Sample& start = line.samples.front();
        EXPECT_NEAR(start.pos.x, 0, 1e-9);
        EXPECT_NEAR(start.pos.y, 0, 1e-9);
        EXPECT_NEAR(start.heading, 0, 1e-9);
        // The lap line counts only |x| < 5: the road there is no wider than 10.
        EXPECT_LE(start.halfWidth, 5.0);
        // The car is created at z = 3, 0.6 up, and must land on level road.
        const course::Sample atCar = line.At(3.0);
        EXPECT_NEAR(atCar.pos.y, 0, 0.05);
        EXPECT_NEAR(atCar.slope, 0, 0.01);
        EXPECT_GT(line.length, 400);
        EXPECT_LT(line.length, 700);
    }
}

TEST(CourseGeometry, NoOtherStretchCrossesTheLapLine) {
    for (const course::CourseDef& def : course::Courses()) {
        SCOPED_TRACE(def.title);
        const course::CenterLine line = course::BuildCenterLine(def);
        for (size_t i = 1; i + 1 < line.samples.size(); ++i) {
            const auto& a = line.samples[i - 1].pos;
            const auto& b = line.samples[i].pos;
            const bool crosses = (a.z < 0) != (b.z < 0);
            if (crosses && line.samples[i].s > 20 && line.samples[i].s < line.length - 20) {
                EXPECT_FALSE(std::fabs(b.x) < 5 && std::fabs(b.y) < 5) << "at s = " << line.samples[i].s;
            }
        }
    }
}

TEST(CourseGeometry, SlopesAndBankingStayWithinWhatTheProbesFollow) {
    for (const course::CourseDef& def : course::Courses()) {
        SCOPED_TRACE(def.title);
        const course::CenterLine line = course::BuildCenterLine(def);
        for (const course::Sample& s : line.samples) {
            const bool jump = def.segments[size_t(s.segment)].profile != course::Profile::Smooth;
            EXPECT_LT(std::fabs(s.slope), jump ? 0.6 : 0.25) << "at s = " << s.s;
            EXPECT_LT(std::fabs(s.bank), 15.0 * 3.14159265 / 180.0) << "at s = " << s.s;
        }
    }
}

TEST(CourseGeometry, MeshesStayInBudgetAndLoadBack) {
    char tmpl[] = "/tmp/korrin_courses_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_TRUE(course::WriteCourseTextures(dir));
    for (const course::CourseDef& def : course::Courses()) {
        SCOPED_TRACE(def.title);
        const course::CenterLine line = course::BuildCenterLine(def);
        course::CourseStats stats;
        ASSERT_TRUE(course::WriteCourse(def, line, dir, &stats));
        EXPECT_LT(stats.trackTriangles + stats.sceneryTriangles, 30000u);

        auto read = [&](const std::string& name, plat::r3d::xfile::File* out) {
            std::ifstream in(dir + "/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const std::string data = text.str();
            std::string error;
            EXPECT_TRUE(plat::r3d::xfile::Read(data.data(), data.size(), out, &error)) << name << ": " << error;
        };
        plat::r3d::xfile::File track, scenery;
        read(def.trackFile, &track);
        read(def.sceneryFile, &scenery);
        size_t faces = 0, upward = 0;
        for (const plat::r3d::xfile::Mesh& mesh : track.meshes) {
            for (size_t f = 0; f < mesh.faceSizes.size(); ++f) {
                ASSERT_EQ(mesh.faceSizes[f], 3u);
                const Vec3 a = mesh.positions[mesh.corners[3 * f]];
                const Vec3 b = mesh.positions[mesh.corners[3 * f + 1]];
                const Vec3 c = mesh.positions[mesh.corners[3 * f + 2]];
                // Front faces are clockwise seen from above: (b - a) x (c - a) points up.
                const float ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
                ++faces;
                if (ny > 0) ++upward;
                // File units: the race scales by 40.
                EXPECT_LT(std::fabs(a.x), 400.0 / 40.0);
            }
        }
        EXPECT_EQ(faces, stats.trackTriangles);
        EXPECT_EQ(upward, faces);  // the surface is seen (and probed) from above

        // Every texture either mesh names was written beside it, and every
        // material looks the same lit (0.4 ambient x colour + emissive) as unlit.
        for (const plat::r3d::xfile::File* sc : {&track, &scenery})
            for (const plat::r3d::xfile::Material& m : sc->materials) {
                if (!m.texture.empty()) {
                    EXPECT_EQ(access((dir + "/" + m.texture).c_str(), R_OK), 0) << m.texture;
                }
                EXPECT_NEAR(0.4 * m.diffuse[0] + m.emissive[0], m.diffuse[0], 3.0 / 255);
                EXPECT_NEAR(0.4 * m.diffuse[1] + m.emissive[1], m.diffuse[1], 3.0 / 255);
            }
    }
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

TEST(CourseGeometry, BmpHeaderAndRowPadding) {
    gen::Image img(3, 2, {1, 0, 0});
    img.At(0, 0) = {0, 0, 1};
    const std::vector<uint8_t> b = gen::EncodeBmp24(img);
    ASSERT_EQ(b.size(), 54u + 2 * 12);  // 3 pixels = 9 bytes, padded to 12
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[10], 54);
    EXPECT_EQ(b[28], 24);
    // Bottom-up: the top-left pixel (blue) starts the second stored row, as B, G, R.
    EXPECT_EQ(b[54 + 12 + 0], 255);
    EXPECT_EQ(b[54 + 12 + 2], 0);
    EXPECT_EQ(b[54 + 2], 255);  // bottom row is red
}

}  // namespace
