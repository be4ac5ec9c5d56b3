// xfile_cases.h - small .x files in the shapes real exporters write them (and
// malformed ones), with what the mesh builder must make of each. Shared by the
// reader's test and the fuzz target's seeds.
#pragma once
#include <string>
#include <vector>

#include "xfile_forms.h"

namespace xcases {

// One file and its verdict. When loads is false only what and data count, and the fields after it
// are not looked at. When it is true they are all compared, so a field left at its default still
// states an expectation: no texture asked for, no keys kept.
struct Case {
    std::string what;
    std::string data;
    bool loads = true;
    // Faces are triangles after flattening, so one quad counts as 2. Vertices are counted after
    // corners are merged within each material, so the number can exceed the count in the file.
    size_t vertices = 0, faces = 0, materials = 0;  // of the flattened mesh
    // An index in the order the builder emits vertices, which need not be the file's order. It
    // must be below vertices.
    size_t probe = 0;                             // a vertex of the flattened mesh ...
    float x = 0, y = 0, z = 0;                    // ... and where it must be
    std::string texture;                          // the texture asked for ("" none)
    // Summed over the tracks of the animation set.
    size_t keys = 0;                              // animation keys kept by LoadFrameHierarchy
};

inline std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A top-level material and mesh, shown by reference from a moved frame.
inline const char* kReferencedBody =
    "\nMaterial Red {\n 1.000000;0.000000;0.000000;1.000000;;\n 8.000000;\n 1.000000;1.000000;1.000000;;\n"
    " 0.000000;0.000000;0.000000;;\n TextureFilename {\n  \"Green.bmp\";\n }\n}\n"
    "Mesh Box {\n 3;\n 0.000000;0.000000;0.000000;,\n 2.000000;0.000000;0.000000;,\n 0.000000;2.000000;0.000000;;\n"
    " 1;\n 3;0,1,2;;\n MeshMaterialList {\n  1;\n  1;\n  0;;\n  { Red }\n }\n}\n"
    "Frame Root {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,10.0,20.0,30.0,1.0;;\n }\n"
    " { Box }\n}\n";

// The same objects as binary tokens.
inline std::string ReferencedBinaryBody(bool doubles) {
    // The flag changes only the width of the float lists, so the caller has to pair true with a
    // 0064 header and false with 0032.
    xforms::Binary b(doubles);
    // Binary lists carry no separators between members: colour (4), power (1), specular (3) and
    // emissive (3) run together as 11 floats.
    b.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 8, 1, 1, 1, 0, 0, 0});
    b.Name("TextureFilename").Open().String("Green.bmp").Close().Close();
    // The second integer list spans several members too: 1 face, its 3 corners, then the indices
    // 0, 1, 2.
    b.Name("Mesh").Name("Box").Open().Ints({3}).Floats({0, 0, 0, 2, 0, 0, 0, 2, 0}).Ints({1, 3, 0, 1, 2});
    // A reference is a bare name between braces. The three closes end the reference, the material
    // list and the mesh.
    b.Name("MeshMaterialList").Open().Ints({1, 1, 0}).Open().Name("Red").Close().Close().Close();
    b.Name("Frame").Name("Root").Open();
    b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}).Close();
    b.Open().Name("Box").Close().Close();
    return b.Body();
}

inline std::vector<Case> All() {
    std::vector<Case> c;
    // Fills Case by position, so the order here must follow the order of its fields.
    auto add = [&](std::string what, std::string data, size_t v, size_t f, size_t m, size_t probe, float x, float y,
                   float z, std::string tex = "", size_t keys = 0) {
        c.push_back({std::move(what), std::move(data), true, v, f, m, probe, x, y, z, std::move(tex), keys});
    };
    auto refuse = [&](std::string what, std::string data) {
        Case k;
        k.what = std::move(what), k.data = std::move(data), k.loads = false;
        c.push_back(std::move(k));
    };
    // Vertices and one face without the closing brace, so that a case can append child objects,
    // close the mesh, or leave it open on purpose.
    const std::string tri = " 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n";

    // The quad 0,3,2,1 becomes 2 triangles sharing 4 vertices. The file holds no material, yet the
    // flattened mesh must have one.
    add("templates declared before the data, comments, a quad",
        "xof 0303txt 0032\n"
        "// written by an exporter\n"
        "template Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD major;\n WORD minor;\n DWORD flags;\n}\n"
        "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
        "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
        " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
        "template MeshMaterialList {\n <F6F23F42-7686-11cf-8F52-0040333594A3>\n DWORD nMaterials;\n"
        " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]\n}\n"
        "Header {\n 1;\n 0;\n 1;\n}\n"
        "# the model\n"
        "Mesh {\n 4;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,   // corner\n 1.0; 1.0; 0.0;,\n 0.0; 1.0; 0.0;;\n"
        " 1;\n 4; 0, 3, 2, 1;\n}\n",
        4, 2, 1, 2, 1, 1, 0);
    // Vertex 1 of Box is (2,0,0), and the frame's translation of (10,20,30) puts it at (12,20,30).
    // The twins below must give the same result.
    add("top-level material and mesh referenced by name from a frame",
        std::string("xof 0303txt 0032") + kReferencedBody, 3, 1, 1, 1, 12, 20, 30, "Green.bmp");
    // The header is exactly 16 bytes and the tokens start right behind it, so no line break may
    // follow as in the text files.
    add("binary twin", "xof 0303bin 0032" + ReferencedBinaryBody(false), 3, 1, 1, 1, 12, 20, 30, "Green.bmp");
    add("binary twin with 64-bit floats", "xof 0303bin 0064" + ReferencedBinaryBody(true), 3, 1, 1, 1, 12, 20, 30,
        "Green.bmp");
    add("compressed text twin", xforms::Compress(kReferencedBody, "tzip"), 3, 1, 1, 1, 12, 20, 30, "Green.bmp");
    // Each block after the first takes all the body before it, up to 32 KiB, as its dictionary.
    // With blocks this small a match can reach back over several of them, so history has to
    // outlast one block.
    add("compressed text twin in 64-byte blocks", xforms::Compress(kReferencedBody, "tzip", 64), 3, 1, 1, 1, 12, 20, 30,
        "Green.bmp");
    // Blocks of 100 bytes end wherever they fall, even inside a token, so tokens must be read
    // across block borders.
    add("compressed binary twin", xforms::Compress(ReferencedBinaryBody(false), "bzip", 100), 3, 1, 1, 1, 12, 20, 30,
        "Green.bmp");
    // Here the name of an object is also the name of a type. The outer frame scales by 2 and the
    // inner one has no matrix, so vertex 1 goes from (1,0,0) to (2,0,0).
    add("a frame named Mesh, a material referenced by GUID",
        "xof 0302txt 0064\n"
        "Material Blue <11111111-2222-3333-4444-555555555555> { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }\n"
        "Frame Mesh {\n FrameTransformMatrix { 2.0,0,0,0,0,2.0,0,0,0,0,2.0,0,0,0,0,1.0;; }\n"
        " Frame {\n  Mesh Mesh {\n" + tri +
        "   MeshMaterialList { 1; 1; 0; { <11111111-2222-3333-4444-555555555555> } }\n  }\n }\n}\n",
        3, 1, 1, 1, 2, 0, 0);
    // Bone01 is shifted by 5 but the mesh hangs under Body, so vertex 2 stays at (1,0,1). Two
    // rotation and two position entries stand at the same two times, 0 and 4800, and must come out
    // as 2 keys.
    add("skinned mesh with SkinWeights, AnimTicksPerSecond and an AnimationSet",
        "xof 0303txt 0032\n"
        "AnimTicksPerSecond { 4800; }\n"
        "Frame Body {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
        " Frame Bone01 { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,5,0,1;; } }\n"
        " Mesh BodyMesh {\n  4; -1;0;-1;, 1;0;-1;, 1;0;1;, -1;0;1;;\n  2; 3;0,1,2;, 3;0,2,3;;\n"
        "  MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
        "  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n"
        "  VertexDuplicationIndices { 4; 4; 0, 1, 2, 3; }\n"
        "  XSkinMeshHeader { 1; 2; 1; }\n"
        "  SkinWeights { \"Bone01\"; 4; 0, 1, 2, 3; 1.0, 1.0, 1.0, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
        "  MeshMaterialList { 1; 2; 0, 0;; Material Skin { 1;0.8;0.6;1;; 20; 0.2;0.2;0.2;; 0;0;0;;"
        " TextureFilename { \"skin.bmp\"; } } }\n"
        " }\n}\n"
        "AnimationSet Walk {\n Animation {\n  { Bone01 }\n"
        "  AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 4800; 4; 0.7071,0,0.7071,0;;; }\n"
        "  AnimationKey { 2; 2; 0; 3; 0,5,0;;, 4800; 3; 0,6,0;;; }\n"
        "  AnimationOptions { 1; 0; }\n }\n}\n",
        4, 2, 1, 2, 1, 0, 1, "skin.bmp", 2);
    // The only face uses material 1, so material 0 is dropped and 1 remains. After C++ unescaping
    // the file holds two backslashes, and the loader must be asked for a name with one.
    add("vertex colours, DeclData, only the second material used, a doubled backslash",
        "xof 0303txt 0032\n"
        "Mesh Quad {\n 4; 0;0;0;, 1;0;0;, 1;0;1;, 0;0;1;;\n 1; 4;0,1,2,3;;\n"
        " MeshVertexColors { 4; 0;1;0;0;1;;, 1;0;1;0;1;;, 2;0;0;1;1;;, 3;1;1;1;1;;; }\n"
        " DeclData { 1; 2;0;5;0;; 8; 0, 1065353216, 1065353216, 0, 0, 0, 1065353216, 1065353216; }\n"
        " MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;;0;0;0;0;;0;0;0;; }"
        " Material { 0.5;0.5;0.5;0.5;;0;0;0;0;;0;0;0;; TextureFilename { \"sub\\\\Tex.BMP\"; } } }\n}\n",
        4, 2, 1, 3, 0, 0, 1, "sub\\Tex.BMP");
    // The list 2, 1 is extended to 2, 1, 1. Material 1 takes corners 0,2,3 and 1,2,4, which is 5
    // vertices, and material 2 takes 3 more, making 8. Vertices follow first use (0,2,3,1,4), so
    // vertex 3 is the file's vertex 1.
    add("a short material list repeats its last index",
        "xof 0303txt 0032\nMesh {\n 5; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;, 1;1;1;;\n 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,4;;\n"
        " MeshMaterialList { 3; 2; 2, 1;\n  Material A { 1;0;0;1;;0;0;0;0;;0;0;0;; }\n"
        "  Material B { 0;1;0;1;;0;0;0;0;;0;0;0;; }\n  Material C { 0;0;1;1;;0;0;0;0;;0;0;0;; } }\n}\n",
        // material 1 (faces 2 and 3) comes before material 2 (face 1); corners merge per material
        8, 3, 2, 3, 1, 0, 0);
    // Only the first entry belongs to a face. The three 7s name no material but must not cause a
    // refusal, unlike the bad index on a real face further down.
    add("a long material list is cut, out-of-range indices past the faces",
        "xof 0303txt 0032\nMesh {\n" + tri + " MeshMaterialList { 1; 4; 0, 7, 7, 7;; Material { 1;1;1;1;;0;0;0;0;;0;0;0;; } }\n}\n",
        3, 1, 1, 2, 0, 1, 0);
    // A limit that ties counts to the file size must not be applied to coordinates written as
    // integers.
    add("integer coordinates larger than the file",
        "xof 0303txt 0032\nMesh { 3; 1000000;2000000;3000000;, 4000000;0;0;, 0;5000000;0;; 1; 3;0,1,2;; }\n",
        3, 1, 1, 0, 1000000, 2000000, 3000000);
    // The first number lies just above the midpoint between 1 and the next float. Rounding to
    // double first loses the final digit, and the tie would then go to 1.0 instead of 1.00000012.
    add("numbers are the nearest float to the decimal",
        "xof 0303txt 0032\nMesh { 3; 1.00000005960464477539062500001;-0.1;+2.5e1;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n",
        3, 1, 1, 0, 1.00000012f, -0.1f, 25.0f);
    add("no separator after the last value",
        "xof 0303txt 0032\nMesh { 3; 0;0;0, 1;0;0, 0;1;0 1; 3;0,1,2 }\n", 3, 1, 1, 1, 1, 0, 0);
    // Each level moves by 1 in y, so the innermost mesh ends at y = 1000. The depth stays below
    // the reader's limit of 1024.
    const std::string deep = Repeat("Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1;; }\n", 1000);
    add("a thousand nested frames", "xof 0303txt 0032\n" + deep + "Mesh {" + tri + "}" + Repeat("}", 1000), 3, 1, 1, 0,
        0, 1000, 0);
    const std::string longName(100000, 'n');
    add("long names", "xof 0303txt 0032\nFrame " + longName + " { Mesh " + longName + " {" + tri +
                          " MeshMaterialList { 1; 1; 0;; Material " + longName + " { 1;1;1;1;;0;0;0;0;;0;0;0;;"
                          " TextureFilename { \"" + std::string(5000, 't') + ".bmp\"; } } } } }\n",
        3, 1, 1, 0, 0, 0, 0, std::string(5000, 't') + ".bmp");

    refuse("fifty thousand nested frames", "xof 0303txt 0032\n" + Repeat("Frame {", 50000) + Repeat("}", 50000));
    refuse("a vertex count beyond the file", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }\n");
    refuse("a face count beyond the file", "xof 0303txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 2000000000; 3;0,1,2;; }\n");
    refuse("a corner count beyond the file", "xof 0303txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3000000000;0,1,2;; }\n");
    // The largest 32-bit value, so adding even 1 to it in 32 bits would wrap to 0 and slip past a
    // size check.
    refuse("a material list count beyond the file",
           "xof 0303txt 0032\nMesh {" + tri + " MeshMaterialList { 1; 4294967295; 0;; } }\n");
    // The length 18 is given because the data contains zero bytes, where a plain C string would
    // end. The integer list claims 0x0fffffff entries and has none.
    refuse("a binary list longer than the file", "xof 0303bin 0032" + std::string("\x01\x00\x04\x00\x00\x00Mesh\x0a\x00"
                                                                                  "\x06\x00\xff\xff\xff\x0f", 18));
    refuse("a MeshMaterialList without a body", "xof 0303txt 0032\nMesh {" + tri + " MeshMaterialList }\n");
    refuse("a face index beyond the vertices", "xof 0303txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,3;; }\n");
    refuse("a face material beyond the materials",
           "xof 0303txt 0032\nMesh {" + tri + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;;0;0;0;0;;0;0;0;; } } }\n");
    refuse("a reference to a material not in the file",
           "xof 0303txt 0032\nMesh {" + tri + " MeshMaterialList { 1; 1; 0;; { Nowhere } } }\n");
    refuse("normals for other faces", "xof 0303txt 0032\nMesh {" + tri + " MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; } }\n");
    refuse("a file that ends inside an object", "xof 0303txt 0032\nFrame { Mesh {" + tri);
    refuse("a '}' that closes nothing", "xof 0303txt 0032\nMesh {" + tri + "}}\n");
    // The largest float is about 3.4e38, so this would become infinity.
    refuse("a coordinate beyond any float", "xof 0303txt 0032\nMesh { 3; 1e39;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; }\n");
    // Some C runtimes print a NaN this way. Since # also starts a comment, a reader that accepted
    // "-1." would skip the rest of the line.
    refuse("a number in a foreign notation", "xof 0303txt 0032\nMesh { 3; -1.#IND00;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; }\n");
    refuse("floats of 16 bits", "xof 0303txt 0016\nMesh {" + tri + "}\n");
    refuse("an unknown form", "xof 0303zip 0032\nMesh {" + tri + "}\n");
    refuse("not a .x file", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const std::string packed = xforms::Compress(kReferencedBody, "tzip", 128);
    refuse("a compressed block cut short", packed.substr(0, packed.size() - 5));
    std::string noMagic = packed;
    // Offset 24 is the C of the first block's "CK": 16 bytes of header, 4 of total size, 4 of
    // block sizes.
    noMagic[24] = 'X';
    refuse("a compressed block without its CK", noMagic);
    std::string wrongSize = packed;
    // Offset 20 is the low byte of the first block's uncompressed size, which goes from 128 to 129
    // while the data still inflates to 128.
    wrongSize[20] = char(wrongSize[20] + 1);
    refuse("a compressed block that inflates to less than its size", wrongSize);
    std::string unsized = xforms::Compress(kReferencedBody, "tzip");
    // Bytes 16 to 19 hold the total size, low byte first. A total of 20 leaves room for 4 bytes
    // after the header, far fewer than the block gives.
    unsized[16] = 20, unsized[17] = unsized[18] = unsized[19] = 0;
    refuse("more compressed data than the size given", unsized);
    return c;
}

}  // namespace xcases
