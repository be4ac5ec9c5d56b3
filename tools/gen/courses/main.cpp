// main.cpp - gen_courses: writes the five courses (driving surface and scenery
// meshes, and the textures they name) into the game's data folder.
//   gen_courses OUTDIR            the game data
//   gen_courses OUTDIR --plan     also a top view "plan-N.bmp" of each layout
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
            if (plan)
                gen::WriteBmp24(out + "/plan-" + std::to_string(def.number) + ".bmp",
                                course::PlanView(line, 512));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_courses: %s\n", e.what());
        return 1;
    }
    return 0;
}
