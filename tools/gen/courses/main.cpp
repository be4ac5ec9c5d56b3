// main.cpp - gen_courses: writes the five courses (driving surface and scenery
// meshes, and the textures they name) into the game's data folder.
//   gen_courses OUTDIR            the game data
//   gen_courses OUTDIR --plan     also a top view "plan-N.bmp" of each layout
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "centerline.h"
#include "course_mesh.h"
#include "plan_view.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_courses OUTDIR [--plan]\n");
        return 2;
    }
    const std::string out = argv[1];
    const bool plan = argc > 2 && std::strcmp(argv[2], "--plan") == 0;
    try {
        if (!course::WriteCourseTextures(out)) {
            std::fprintf(stderr, "gen_courses: cannot write the textures into %s\n", out.c_str());
            return 1;
        }
        for (const course::CourseDef& def : course::Courses()) {
            course::CenterLine line = course::BuildCenterLine(def);
            course::CourseStats stats;
            if (!course::WriteCourse(def, line, out, &stats)) {
                std::fprintf(stderr, "gen_courses: cannot write %s\n", def.trackFile.c_str());
                return 1;
            }
            std::printf("course %d %-16s lap %.0f units, %zu + %zu triangles\n", def.number,
                        def.title.c_str(), line.length, stats.trackTriangles, stats.sceneryTriangles);
            if (plan) {
                // The box of the centre line, to place lakes and landmarks by.
                double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9, slope = 0, at = 0;
                for (const course::Sample& s : line.samples) {
                    x0 = std::min(x0, s.pos.x), x1 = std::max(x1, s.pos.x);
                    z0 = std::min(z0, s.pos.z), z1 = std::max(z1, s.pos.z);
                    if (s.profile == course::Profile::Smooth && std::fabs(s.slope) > slope)
                        slope = std::fabs(s.slope), at = s.s;
                }
                std::printf("    x %.0f .. %.0f, z %.0f .. %.0f, steepest %.3f at %.0f\n", x0, x1, z0, z1,
                            slope, at);
                gen::WriteBmp24(out + "/plan-" + std::to_string(def.number) + ".bmp",
                                course::PlanView(line, 512));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_courses: %s\n", e.what());
        return 1;
    }
    return 0;
}
