// race_fixture.h - what the race tests share: the library started headless, a
// temporary data folder with tiny course meshes written as .x text, and a game
// thread released frame by frame in lock-step.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_loop.h"
#include "app/shell.h"
#include "testing/test_host.h"
#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "platform/input.h"
#include "platform/types.h"

namespace racefix {

struct Triangle {
    Vec3 a, b, c;
};

// Writes a mesh as .x text. Every triangle is written with both windings, so the
// surface is hit and drawn from either side whatever the renderer culls.
inline void WriteXMesh(const std::string& path, const std::vector<Triangle>& triangles) {
    std::ofstream out(path);
    out << "xof 0303txt 0032\n\nMesh fixture {\n" << triangles.size() * 3 << ";\n";
    char buf[128];
    for (size_t i = 0; i < triangles.size(); ++i) {
        for (const Vec3* v : {&triangles[i].a, &triangles[i].b, &triangles[i].c}) {
            std::snprintf(buf, sizeof buf, "%.6f;%.6f;%.6f;", v->x, v->y, v->z);
            out << buf << ((i + 1 == triangles.size() && v == &triangles[i].c) ? ";\n" : ",\n");
        }
    }
    out << triangles.size() * 2 << ";\n";
    for (size_t i = 0; i < triangles.size(); ++i) {
        const size_t b = i * 3;
        out << "3;" << b << "," << b + 1 << "," << b + 2 << ";,\n";
        out << "3;" << b << "," << b + 2 << "," << b + 1 << (i + 1 == triangles.size() ? ";;\n" : ";,\n");
    }
    out << "}\n";
}

// An axis-aligned rectangle at height y from (x0, z0) to (x1, z1).
inline std::vector<Triangle> Rectangle(float x0, float z0, float x1, float z1, float y = 0.0f) {
    return {{{x0, y, z0}, {x0, y, z1}, {x1, y, z1}}, {{x0, y, z0}, {x1, y, z1}, {x1, y, z0}}};
}

// A quad through four corners (in order around it).
inline std::vector<Triangle> Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) { return {{a, b, c}, {a, c, d}}; }

inline void Append(std::vector<Triangle>& to, const std::vector<Triangle>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A small car mesh: a box 1 wide, 0.5 high, 2 long around its origin (scaled by
// 0.5 at load).
inline std::vector<Triangle> CarBox() {
    std::vector<Triangle> t;
    const float x = 1.0f, y0 = 0.0f, y1 = 1.0f, z = 2.0f;
    Append(t, Quad({-x, y1, -z}, {-x, y1, z}, {x, y1, z}, {x, y1, -z}));
    Append(t, Quad({-x, y0, -z}, {-x, y1, -z}, {x, y1, -z}, {x, y0, -z}));
    Append(t, Quad({-x, y0, z}, {x, y0, z}, {x, y1, z}, {-x, y1, z}));
    Append(t, Quad({-x, y0, -z}, {-x, y0, z}, {-x, y1, z}, {-x, y1, -z}));
    Append(t, Quad({x, y0, -z}, {x, y1, -z}, {x, y1, z}, {x, y0, z}));
    return t;
}

// The library started headless, the working directory a fresh temporary folder
// (the data folder), left again at the end.
class RaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        char pattern[] = "/tmp/korrin_race_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(StartLibraryForTests(), 1);
        ResetGameThreadForTests();
    }
    void TearDown() override {
        ResetGameThreadForTests();
        StopLibraryForTests();
        [[maybe_unused]] int rc = chdir(oldDir.c_str());
        std::string cmd = "rm -rf '" + dir + "'";
        rc = std::system(cmd.c_str());
    }

    std::string ReadFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs body on a game thread, released one frame at a time. Before the
    // release that lets game frame n through, beforeFrame(n) may set the keys
    // that frame reads (n from 3; frames 1 and 2 read what was set before).
    void RunOnGameThread(const std::function<void()>& body,
                         const std::function<void(uint64_t)>& beforeFrame = nullptr) {
        ResetGameThreadForTests();
        plat::NoteGameThreadRunning(true);
        std::atomic<bool> done{false};
        std::thread game([&] {
            body();
            done.store(true);
            plat::NoteGameThreadRunning(false);
        });
        for (uint64_t pass = 1; !done.load(); ++pass) {
            plat::headless::AwaitGameFrameWaits(pass + 1);
            if (done.load()) break;
            if (beforeFrame) beforeFrame(pass + 2);
            GameFrameTick();
        }
        game.join();
    }

    std::string oldDir, dir;
};

}  // namespace racefix
