// course_mesh.h - turning a course description and its centre line into the two
// meshes the race loads: the driving surface (the only thing the car's rays
// see: road and kerbs, ending where the barriers stand) and the scenery (barriers,
// embankments, ground, trees, buildings, stands, the start gate, bridge and tunnel).
#pragma once
#include <string>

#include "centerline.h"
#include "xwriter.h"

namespace course {

struct CourseStats {
    size_t trackTriangles = 0;
    size_t sceneryTriangles = 0;
};

// Texture file names the course meshes use (those of data_files.h).
// Each course's own road and ground textures.
const char* RoadTexture(const CourseDef& def);
const char* GroundTexture(const CourseDef& def);
extern const char* const kTexRock;
extern const char* const kTexChecker;
extern const char* const kTexWindows;
extern const char* const kTexCrowd;
extern const char* const kTexTunnel;
extern const char* const kTexBarrier;
extern const char* const kTexBoards;  // four advertising boards, one above the other

bool WriteCourseTextures(const std::string& dir);

// The road's strips (kerbs, lines, lanes) along the whole lap, sunk by `drop`
// and with its two edges reaching out by `widen`: the driving surface itself,
// or the copy of it that the scenery lays under it.
void AddRoad(gen::MeshBuilder& mb, const CourseDef& def, const CenterLine& line, double drop, double widen);

// The meshes in race units (the writer scales them by 1/kFileScale).
gen::MeshBuilder BuildTrack(const CourseDef& def, const CenterLine& line);
gen::MeshBuilder BuildScenery(const CourseDef& def, const CenterLine& line);

bool WriteCourse(const CourseDef& def, const CenterLine& line, const std::string& dir,
                 CourseStats* stats);

// Rows of the road mesh: distances along the line where the surface is cut
// across, denser in curves and over changes of slope.
std::vector<double> RoadRows(const CenterLine& line);

}  // namespace course
