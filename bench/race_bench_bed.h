// race_bench_bed.h - what the race benches share: a rolling 25,088-triangle
// terrain and a wedge of a car written as .x into a temporary folder, the library
// started headless there once for the program, the course in slots 1 and 2 as a
// race sets it up (with KORRIN_BENCH_DATA=<bin folder>, the real course 1), and
// the drive that sends a car back to its start after a wall.
#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/display.h"
#include "platform/backend.h"
#include "platform/frame_loop.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "testing/test_host.h"
#include "game/data_files.h"
#include "game/mesh_slots.h"
#include "game/race/flying_car.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace race_bench {

// A rolling terrain of 2 x 112 x 112 = 25,088 triangles over 400 x 400 units.
inline void WriteTerrain(const std::string& path) {
    const int n = 112;
    const float step = 400.0f / n;
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh terrain {\n" << (n + 1) * (n + 1) << ";\n";
    char buf[96];
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float fx = x * step - 200, fz = z * step - 200;
            const float fy = 3.0f * std::sin(fx * 0.05f) * std::cos(fz * 0.04f);
            std::snprintf(buf, sizeof buf, "%.5f;%.5f;%.5f;%s\n", fx, fy, fz,
                          (z == n && x == n) ? ";" : ",");
            out << buf;
        }
    out << 2 * n * n << ";\n";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int i = z * (n + 1) + x;
            const bool last = z == n - 1 && x == n - 1;
            out << "3;" << i << "," << i + n + 1 << "," << i + 1 << ";,\n";
            out << "3;" << i + 1 << "," << i + n + 1 << "," << i + n + 2 << (last ? ";;\n" : ";,\n");
        }
    out << "}\n";
}

inline void WriteCar(const std::string& path) {
    // A wedge of eight triangles, enough to be drawn.
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh car {\n6;\n-1;0;-2;,\n1;0;-2;,\n1;0;2;,\n-1;0;2;,\n-1;1;-2;,\n1;1;-2;;\n"
           "8;\n3;0,4,5;,\n3;0,5,1;,\n3;3,4,0;,\n3;1,5,2;,\n3;4,3,2;,\n3;4,2,5;,\n3;0,1,2;,\n3;0,2,3;;\n}\n";
}

// The library started headless in a temporary data folder /tmp/<name>_XXXXXX
// holding terrain.x and car.x. A bench keeps one for the program.
struct Bed {
    std::string folder;
    explicit Bed(const char* name) {
        std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
        folder = pattern;
        WriteTerrain("terrain.x");
        WriteCar("car.x");
        if (!StartLibraryForTests()) std::abort();
    }
};

// The course in slots 1 and 2: the terrain of the bed, or with real course 1 and
// its scenery at the race's scale from KORRIN_BENCH_DATA. The cars' files are
// read from the folder Load leaves current.
struct Course {
    Object3D track, scenery;

    // False when KORRIN_BENCH_DATA is not there or the track does not load.
    bool Load(const std::string& bedFolder, bool real) {
        if (chdir(bedFolder.c_str()) != 0) return false;
        std::string trackFile = "terrain.x", sceneryFile;
        float scale = 1.0f;
        if (real) {
            const char* data = std::getenv("KORRIN_BENCH_DATA");
            if (data == nullptr || chdir(data) != 0) return false;
            trackFile = kCourseTrackModels[0];
            sceneryFile = kCourseSceneryModels[0];
            scale = 40.0f;
        }
        if (!LoadMesh(kTrackSlot, trackFile.c_str(), scale, kRenderUnlitFlat, 1)) return false;
        track.Create(kTrackSlot, 0, 0, 0, nullptr);
        if (!sceneryFile.empty() && LoadMesh(kScenerySlot, sceneryFile.c_str(), scale, kRenderUnlitFlat, 1)) {
            scenery.Create(kScenerySlot, 0, 0, 0, nullptr);
        }
        return true;
    }
    // As a race ends: both objects hidden, the meshes and textures unloaded, the
    // objects released.
    void Unload() {
        track.Hide();
        scenery.Hide();
        LoadMesh(kTrackSlot, "", 1.0f, kRenderEmptySlot, 1);
        LoadMesh(kScenerySlot, "", 1.0f, kRenderEmptySlot, 1);
        UnloadTextures();
        track.Release();
        scenery.Release();
    }
};

// While one lives, the display is the modern one at w x h with the display's
// refresh at hz (20: one picture a step); the classic 640 x 480 one again after.
struct ModernDisplay {
    ModernDisplay(int w, int h, int hz) {
        plat::MutableSettings().video = plat::VideoMode::Modern;
        plat::headless::SetOutputSize(w, h);
        plat::headless::SetDisplayRefreshRate(hz);
        Reset();
    }
    ~ModernDisplay() {
        plat::MutableSettings().video = plat::VideoMode::Classic;
        plat::headless::SetOutputSize(0, 0);
        plat::headless::SetDisplayRefreshRate(0);
        Reset();
    }
    static void Reset() {
        display->ReleaseSurfaces();
        if (!display->Setup()) std::abort();
    }
};

// False, with the benchmark skipped, when the course was not set up (ok false).
inline bool Ready(benchmark::State& state, bool ok) {
    if (!ok) state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
    return ok;
}

// Throttle and a little right. After a wall contact the car starts again from
// (startX, 0, startZ), so that nearly every step is a grounded one (three ray
// picks), the dearer kind. True when it started again.
inline bool Drive(FlyingCar& car, int i, float startX, float startZ, int& lastDurability) {
    const bool restart = car.durability < lastDurability;
    if (restart) {
        car.body.SetOrientation(0, 0, 1, 0, 1, 0);
        car.body.SetPosition(startX, 0.0f, startZ);
        car.velocity = Vec3{};
        car.speed = 0;
        car.accel = 0;
        car.pitchRate = car.rollRate = car.steer = 0;
    }
    lastDurability = car.durability;
    // The bench's driver: throttle on, a touch of right steering every fourth step.
    car.controls = CarControls{.throttle = true, .right = (i % 4) == 0};
    return restart;
}

}  // namespace race_bench
