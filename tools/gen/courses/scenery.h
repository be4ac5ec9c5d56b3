// scenery.h - the pieces of a course's scenery mesh, each added by its own
// builder: barriers and embankments along both edges, bridge decks, the tunnel,
// the start gate, grandstands, town buildings, trees, the sky's band, the
// course's landmark and the copy of the road under the driving surface.
#pragma once
#include "ground.h"
#include "xwriter.h"

namespace course {

struct SceneryContext {
    const CourseDef& def;
    const CenterLine& line;
    const Ground& ground;
    std::vector<double> rows;  // RoadRows of the line
};

// How far below the driving surface the scenery's copy of the road lies: deep
// enough that from the surface itself it fills the lower half of the view
// (a front plane at 1 and a view 0.375 high there), above the ground under it.
constexpr double kUnderlayDrop = 0.4;

void AddSky(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddLandmark(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddEdges(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddTunnel(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddStartGate(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddStandsAndTown(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddTrees(gen::MeshBuilder& mb, const SceneryContext& cx);
void AddBoards(gen::MeshBuilder& mb, const SceneryContext& cx);

// A quad whose front is turned toward `facing` whatever order the corners come in.
void AddFacing(gen::MeshBuilder& mb, gen::Corner a, gen::Corner b, gen::Corner c, gen::Corner d,
               gen::V3 facing, gen::Rgb base, const std::string& texture = "");
// An axis-aligned-in-heading box: centre of its floor, heading (radians), size.
void AddBox(gen::MeshBuilder& mb, gen::V3 floorCentre, double heading, double width, double depth,
            double height, gen::Rgb walls, gen::Rgb roof, const std::string& wallTexture = "",
            double storey = 0);

}  // namespace course
