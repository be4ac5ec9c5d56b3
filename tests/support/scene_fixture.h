// scene_fixture.h - a headless display and 3D scene for the scene tests, a
// scratch folder to write .x and BMP files into (it becomes the current
// directory, which is the data folder), and capture of the debug log.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/engine.h"
#include "display/display.h"
#include "platform/backend.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        BuildEngine();
        appState.Reset();
        sceneEnabled = 1;
        ASSERT_EQ(display->Setup(), 1);
        ASSERT_EQ(scene3D->Create(), 1);
        char tmpl[] = "/tmp/korrin-scene-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        for (int i = 0; i < 256; ++i) LoadMesh(i, "", 1.0f, kRenderEmptySlot, 1);
        UnloadTextures();
        scene3D->Destroy();
        std::filesystem::current_path(oldDir_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    static void StartLog() { ::testing::internal::CaptureStderr(); }
    static std::string StopLog() { return ::testing::internal::GetCapturedStderr(); }

    std::filesystem::path dir_, oldDir_;
};

// A .x text file of one mesh: the vertices and triangles given, one material.
inline std::string XMesh(const std::string& verts, int nverts, const std::string& faces, int nfaces,
                         const std::string& extra = "") {
    return "xof 0302txt 0064\nMesh M {\n" + std::to_string(nverts) + ";\n" + verts + ";\n" +
           std::to_string(nfaces) + ";\n" + faces + ";\n" + extra + "}\n";
}

// A unit cube from (-1,-1,-1) to (1,1,1), faces wound clockwise seen from outside.
inline std::string CubeX(const std::string& material = "") {
    return "xof 0302txt 0064\n" + material +
           "Mesh Cube {\n8;\n"
           "-1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,\n"
           "-1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;\n"
           "12;\n"
           "3;0,3,2;, 3;0,2,1;,\n"   // front (z = -1)
           "3;5,6,7;, 3;5,7,4;,\n"   // back (z = +1)
           "3;4,7,3;, 3;4,3,0;,\n"   // left
           "3;1,2,6;, 3;1,6,5;,\n"   // right
           "3;3,7,6;, 3;3,6,2;,\n"   // top
           "3;4,0,1;, 3;4,1,5;;\n"   // bottom
           "}\n";
}

// A flat square floor y = 0 from -s..s in x and z.
inline std::string FloorX(float s) {
    std::string v = std::to_string(s);
    return XMesh("-" + v + ";0.0;-" + v + ";, -" + v + ";0.0;" + v + ";, " + v + ";0.0;" + v + ";, " + v +
                     ";0.0;-" + v + ";",
                 4, "3;0,1,2;, 3;0,2,3;", 2);
}

inline void ExpectVec(const Vec3& v, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}
