// xwriter.cpp - the .x text writer: one Frame per mesh, each with its Mesh,
// per-face material list, one normal per face and per-corner texture coordinates.
#include "xwriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace gen {

namespace {

// Collects triangles with their materials and writes them out as text. MeshBuilder stores each
// face with its own three corners, a normal and an index into a material list that AddMaterial
// keeps free of repeats, using Q to build the lookup key. WriteXFile walks the finished builders
// in turn; its position, index, normal and texture lists follow the same face order, so the
// indices are computed from the face number instead of being stored.
int Q(double v) {  // colour channel quantised to 1/256
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    return int(std::lround(v * 255.0));
}

std::string Num(double v) {
    // Without this a value such as -0.0000003 would be printed as "-0.000000".
    if (std::fabs(v) < 5e-7) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

std::string SafeName(const std::string& s) {
    std::string out;
    for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    // A name must not be empty or start with a digit: "2-door" becomes "M2_door" and "" becomes
    // "M".
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out = "M" + out;
    return out;
}

}  // namespace

int MeshBuilder::AddMaterial(const Material& m) {
    // Channels are compared after rounding, so 0.5 and 0.501 both count as 128 and share one
    // material.
    auto key = std::make_tuple(Q(m.color.r), Q(m.color.g), Q(m.color.b), Q(m.alpha),
                               Q(m.emissive.r), Q(m.emissive.g), Q(m.emissive.b),
                               int(std::lround(m.power * 10)), m.texture);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    Material q = m;
    // The stored colours are rounded like the key, so they do not depend on which of several
    // near-equal materials came first.
    q.color = {Q(m.color.r) / 255.0, Q(m.color.g) / 255.0, Q(m.color.b) / 255.0};
    q.emissive = {Q(m.emissive.r) / 255.0, Q(m.emissive.g) / 255.0, Q(m.emissive.b) / 255.0};
    // The index is the position in materials_. Faces keep this number, so entries must not be
    // removed or reordered.
    int id = int(materials_.size());
    materials_.push_back(q);
    index_.emplace(key, id);
    return id;
}

void MeshBuilder::AddTriangle(const Corner& a, const Corner& b, const Corner& c, int material) {
    V3 n = Cross(b.p - a.p, c.p - a.p);
    if (Length(n) < 1e-12) return;  // degenerate: nothing to draw or pick
    faces_.push_back({{a, b, c}, material, Normalize(n)});
}

void MeshBuilder::AddQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d,
                          int material) {
    AddTriangle(a, b, c, material);
    // The quad is split along a-c, and both halves keep the winding of the whole.
    AddTriangle(a, c, d, material);
}

void MeshBuilder::Append(const MeshBuilder& other) {
    std::vector<int> remap;
    // Material numbers of the other builder mean nothing here. Each one is looked up or added
    // first, and the copied faces are then renumbered: its material 0 may become 5.
    for (const Material& m : other.materials_) remap.push_back(AddMaterial(m));
    for (const Face& f : other.faces_) {
        Face g = f;
        g.material = remap[f.material];
        faces_.push_back(g);
    }
}

void MeshBuilder::ScalePositions(double s) {
    // Uniform scaling changes no direction, so the stored normals stay valid.
    for (Face& f : faces_)
        for (Corner& c : f.c) c.p = c.p * s;
}

bool WriteXFile(const std::string& path, const std::vector<const MeshBuilder*>& meshes) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "xof 0303txt 0032\n\n");
    for (const MeshBuilder* mb : meshes) {
        const auto& faces = mb->Faces();
        // The lists below put their closing semicolon on the last entry, which an empty mesh would
        // never reach, so it gets no frame at all.
        if (faces.empty()) continue;
        std::string name = SafeName(mb->Name());
        std::fprintf(f, "Frame %s_Frame {\n", name.c_str());
        std::fprintf(f, "  FrameTransformMatrix {\n    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,"
                        "0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n");
        std::fprintf(f, "  Mesh %s {\n", name.c_str());
        // Corners are not shared, so face i owns vertices 3i to 3i + 2; face 2 uses 6, 7 and 8.
        size_t nv = faces.size() * 3;
        // Corner order as written: our winding, or reversed if the loader wants it.
        const int order[3] = {0, kWriteClockwise ? 1 : 2, kWriteClockwise ? 2 : 1};
        std::fprintf(f, "    %zu;\n", nv);
        for (size_t i = 0; i < faces.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                // The winding is settled here, which lets the index triples below simply count up.
                // The texture coordinates must go through the same order table or they would land
                // on the wrong corners.
                const V3& p = faces[i].c[order[k]].p;
                // Only the very last corner ends the list with ";;"; the others are separated by
                // ";,".
                bool last = i + 1 == faces.size() && k == 2;
                std::fprintf(f, "    %s;%s;%s;%s\n", Num(p.x).c_str(), Num(p.y).c_str(),
                             Num(p.z).c_str(), last ? ";" : ",");
            }
        std::fprintf(f, "    %zu;\n", faces.size());
        for (size_t i = 0; i < faces.size(); ++i)
            std::fprintf(f, "    3;%zu,%zu,%zu;%s\n", 3 * i, 3 * i + 1, 3 * i + 2,
                         i + 1 == faces.size() ? ";" : ",");

        const auto& mats = mb->Materials();
        std::fprintf(f, "    MeshMaterialList {\n      %zu;\n      %zu;\n", mats.size(), faces.size());
        for (size_t i = 0; i < faces.size(); ++i)
            std::fprintf(f, "      %d%s\n", faces[i].material, i + 1 == faces.size() ? ";" : ",");
        for (const Material& m : mats) {
            std::fprintf(f, "      Material {\n");
            std::fprintf(f, "        %s;%s;%s;%s;;\n", Num(m.color.r).c_str(), Num(m.color.g).c_str(),
                         Num(m.color.b).c_str(), Num(m.alpha).c_str());
            std::fprintf(f, "        %s;\n", Num(m.power).c_str());
            std::fprintf(f, "        %s;%s;%s;;\n", Num(m.specular.r).c_str(),
                         Num(m.specular.g).c_str(), Num(m.specular.b).c_str());
            std::fprintf(f, "        %s;%s;%s;;\n", Num(m.emissive.r).c_str(),
                         Num(m.emissive.g).c_str(), Num(m.emissive.b).c_str());
            if (!m.texture.empty())
                std::fprintf(f, "        TextureFilename {\n          \"%s\";\n        }\n",
                             m.texture.c_str());
            std::fprintf(f, "      }\n");
        }
        std::fprintf(f, "    }\n");

        std::fprintf(f, "    MeshNormals {\n      %zu;\n", faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            const V3& n = faces[i].normal;
            std::fprintf(f, "      %s;%s;%s;%s\n", Num(n.x).c_str(), Num(n.y).c_str(),
                         Num(n.z).c_str(), i + 1 == faces.size() ? ";" : ",");
        }
        std::fprintf(f, "      %zu;\n", faces.size());
        // All three corners of a face name the same normal, which gives flat shading.
        for (size_t i = 0; i < faces.size(); ++i)
            std::fprintf(f, "      3;%zu,%zu,%zu;%s\n", i, i, i, i + 1 == faces.size() ? ";" : ",");
        std::fprintf(f, "    }\n");

        std::fprintf(f, "    MeshTextureCoords {\n      %zu;\n", nv);
        for (size_t i = 0; i < faces.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const Corner& c = faces[i].c[order[k]];
                bool last = i + 1 == faces.size() && k == 2;
                std::fprintf(f, "      %s;%s;%s\n", Num(c.u).c_str(), Num(c.v).c_str(),
                             last ? ";" : ",");
            }
        std::fprintf(f, "    }\n");
        std::fprintf(f, "  }\n}\n\n");
    }
    // The error flag stays set once a print fails, so one check after all the output is enough.
    // Closing flushes the rest and can fail as well.
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace gen
