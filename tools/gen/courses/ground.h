// ground.h - the land a course lies in: rolling hills that follow the road's
// heights, a ring of mountains that closes the horizon, verges that sit just
// under the road, and a ridge over the tunnel. Built once as a height grid,
// fine near the road and coarse far out; Height() answers on the same
// triangles the mesh draws, so trees and pillars stand on the drawn ground.
#pragma once
#include <vector>

#include "centerline.h"
#include "xwriter.h"

namespace course {

class Ground {
public:
    Ground(const CourseDef& def, const CenterLine& line);

    double Height(double x, double z) const;
    // Distance in the plane to the nearest road centre sample and its height.
    double RoadDistance(double x, double z, double* roadY = nullptr, uint32_t* flags = nullptr) const;
    void AddMesh(gen::MeshBuilder& mb) const;
    // True where a lake's water covers the ground.
    bool InWater(double x, double z) const;

    double centreX = 0, centreZ = 0, courseRadius = 0;

private:
    double Natural(double x, double z) const;
    double Land(double x, double z) const;  // Natural without the lake basins
    double Shaped(double x, double z) const;
    int Cell(const std::vector<double>& axis, double v) const;

    const CourseDef& def_;
    const CenterLine& line_;
    std::vector<const Sample*> conform_;  // road samples the ground fits under
    std::vector<const Sample*> tunnel_;
    std::vector<double> lakeLevel_;
    std::vector<double> xs_, zs_;
    std::vector<double> h_;  // xs_.size() x zs_.size()
    double fine_ = 9.0;
};

}  // namespace course
