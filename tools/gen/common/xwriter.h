// xwriter.h - meshes with per-face materials, written as DirectX .x text files
// (xof 0303txt 0032) that the game's mesh loader reads: Frame / Mesh /
// MeshMaterialList / Material (faceColor RGBA, power, specular, emissive,
// TextureFilename) / MeshNormals / MeshTextureCoords.
//
// Winding: callers give every face so that Cross(b - a, c - a) points out of its
// front side (in our left-handed axes the front then sees a, b, c clockwise, as
// Direct3D draws it). kWriteClockwise is the one switch should the loader ever
// want the other order.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "geom.h"

namespace gen {

constexpr bool kWriteClockwise = true;

struct Material {
    Rgb color;              // faceColor RGB, 0..1
    double alpha = 1.0;     // faceColor A; below 1 the face is blended
    double power = 0.0;
    Rgb specular{0, 0, 0};
    Rgb emissive{0, 0, 0};
    std::string texture;    // TextureFilename, empty for none
};

struct Corner {
    V3 p;
    double u = 0, v = 0;
};

// One mesh: a soup of triangles (corners are not shared, so every face keeps
// its own texture coordinates) and a deduplicated material list. Material
// colours are quantised to 1/256 so that equal-looking faces share a material.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name = "Mesh") : name_(std::move(name)) {}

    int AddMaterial(const Material& m);
    // a, b, c with Cross(b - a, c - a) toward the front side.
    void AddTriangle(const Corner& a, const Corner& b, const Corner& c, int material);
    // A convex quad a, b, c, d in the same winding as AddTriangle.
    void AddQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, int material);
    // Appends all faces of another builder (materials merged).
    void Append(const MeshBuilder& other);
    // Multiplies every position by s (models built in game units, written in file units).
    void ScalePositions(double s);

    size_t TriangleCount() const { return faces_.size(); }
    const std::string& Name() const { return name_; }

    struct Face {
        Corner c[3];
        int material;
        V3 normal;
    };
    const std::vector<Face>& Faces() const { return faces_; }
    const std::vector<Material>& Materials() const { return materials_; }

private:
    std::string name_;
    std::vector<Face> faces_;
    std::vector<Material> materials_;
    std::map<std::tuple<int, int, int, int, int, int, int, int, std::string>, int> index_;
};

// Writes the meshes as frames of one .x text file; false when the file cannot be
// written. Coordinates are written as given (scaling is the loader's business).
bool WriteXFile(const std::string& path, const std::vector<const MeshBuilder*>& meshes);

}  // namespace gen
