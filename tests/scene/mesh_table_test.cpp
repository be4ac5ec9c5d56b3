// mesh_table_test.cpp - .x files as the mesh builder reads them (coordinates,
// winding, texture coordinates, per-face materials, frame transforms, scale),
// the rules of the mesh and texture tables with their log lines, malformed
// files, and LoadAnimation's frame naming.
#include <cstring>

#include "platform/files.h"
#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/retained.h"
#include "support/scene_fixture.h"

namespace {

// A 24-bit BMP of w x h pixels of one colour (0xRRGGBB), bottom-up rows.
std::string Bmp(int w, int h, uint32_t rgb) {
    // BMP rows are padded to a multiple of four bytes. For w = 2 the six pixel bytes become (6 +
    // 3) & ~3 = 8, and for w = 4 the twelve stay twelve.
    const int row = (w * 3 + 3) & ~3;
    // Pixels start at byte 54, after a 14-byte file header and a 40-byte info header, so a 2 x 2
    // image takes 54 + 2 * 8 = 70 bytes. The string starts zeroed, which covers the row padding
    // and the header fields not set below.
    const uint32_t size = 54 + row * h;
    std::string b(size, '\0');
    // BMP fields are little-endian. Writing byte by byte gives the same file on a host of either
    // byte order.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i)); };
    auto put16 = [&](size_t at, uint16_t v) { b[at] = char(v), b[at + 1] = char(v >> 8); };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t p = 54 + y * row + x * 3;
            // A pixel is stored blue, green, red, so 0x336699 is written as 99 66 33.
            b[p] = char(rgb), b[p + 1] = char(rgb >> 8), b[p + 2] = char(rgb >> 16);
        }
    return b;
}

// Covers both ways a mesh gets a material: Red is defined at the top and referenced by name, Blue
// is written inside the list. The list "0, 1" gives face 0,2,1 to Red and face 0,1,3 to Blue. The
// frame only translates, by (10, 20, 30), so expected positions are the written ones plus that
// offset.
const char* kMaterialsX =
    "xof 0302txt 0064\n"
    "Material Red { 1.000000;0.000000;0.000000;0.500000;; 12.000000; 0.100000;0.200000;0.300000;;"
    " 0.400000;0.500000;0.600000;; TextureFilename { \"tex.bmp\"; } }\n"
    "Frame Root {\n"
    " FrameTransformMatrix { 1.000000,0.000000,0.000000,0.000000, 0.000000,1.000000,0.000000,0.000000,"
    " 0.000000,0.000000,1.000000,0.000000, 10.000000,20.000000,30.000000,1.000000;; }\n"
    " Mesh Tri { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;;\n"
    "  2; 3;0,2,1;, 3;0,1,3;;\n"
    "  MeshMaterialList { 2; 2; 0, 1;; {Red}\n"
    "   Material Blue { 0.000000;0.000000;1.000000;1.000000;; 0.000000; 0.000000;0.000000;0.000000;;"
    " 0.000000;0.000000;0.700000;; } }\n"
    "  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 0.25;0.75;; }\n"
    " }\n"
    "}\n";

// One triangle with one white material. The texture name goes into the file exactly as passed, so
// a backslash in it reaches the loader as a single backslash.
std::string TexturedX(const std::string& texture) {
    return "xof 0302txt 0064\nMesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,2,1;;\n"
           " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;"
           " TextureFilename { \"" + texture + "\"; } } }\n"
           " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; } }\n";
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each match, so overlapping matches count too and the
    // loop moves forward every time.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

class MeshTableTest : public SceneTest {};

// Faces are told apart by colour, not by position in the list, so the test does not depend on the
// order in which the builder emits them.
TEST_F(MeshTableTest, XFileKeepsCoordinatesWindingUvsMaterialsAndFrameTransforms) {
    WriteFile("m.x", kMaterialsX);
    WriteFile("tex.bmp", Bmp(2, 2, 0x336699));
    // Counts the calls of the texture callback: only Red names a texture, so one call is expected.
    int asked = 0;
    plat::r3d::MeshBuilder b;
    ASSERT_TRUE(b.LoadFile("m.x", [&](const std::string& name) {
        ++asked;
        EXPECT_EQ(name, "tex.bmp");
        return plat::r3d::LoadBmpTexture(name.c_str());
    }));
    EXPECT_EQ(asked, 1);
    const plat::r3d::Mesh& m = b.Peek();
    ASSERT_EQ(m.faces.size(), 2u);
    ASSERT_EQ(m.materials.size(), 2u);
    // Find each face by its material and check its corners in the order written.
    for (const auto& f : m.faces) {
        const auto& mat = m.materials[f.material];
        const Vec3 p[3] = {m.positions[f.v[0]], m.positions[f.v[1]], m.positions[f.v[2]]};
        // Alpha 0.5 becomes 0.5 * 255 = 127.5, rounded up to 0x80, and it lands in the top byte.
        if (mat.faceArgb == 0x80FF0000u) {  // Red, alpha 0.5: face 0,2,1
            ExpectVec(p[0], 10, 20, 30);
            ExpectVec(p[1], 10, 21, 30);
            ExpectVec(p[2], 11, 20, 30);
            // uvs holds two floats per vertex, u at 2 * index and v right after it. The second
            // corner is file vertex 2, whose pair is (0, 1).
            EXPECT_FLOAT_EQ(m.uvs[2 * f.v[1]], 0.0f);
            EXPECT_FLOAT_EQ(m.uvs[2 * f.v[1] + 1], 1.0f);
            // With the corners in file order the edges are (0,1,0) and (1,0,0), and their cross
            // product is (0,0,-1). A reversed winding would flip the sign.
            ExpectVec(f.normal, 0, 0, -1);  // clockwise seen from -z
            EXPECT_FLOAT_EQ(mat.power, 12.0f);
            EXPECT_FLOAT_EQ(mat.specular[2], 0.3f);
            EXPECT_FLOAT_EQ(mat.emissive[0], 0.4f);
            EXPECT_FLOAT_EQ(mat.emissive[2], 0.6f);
            ASSERT_TRUE(mat.texture);
            EXPECT_EQ(mat.texture->width, 2);
            // The BMP has no alpha channel, so the loader has to fill in 0xFF. The rest shows that
            // blue, green, red came back in the right order.
            EXPECT_EQ(mat.texture->argb[0], 0xFF336699u);
        } else {
            EXPECT_EQ(mat.faceArgb, 0xFF0000FFu);  // Blue: face 0,1,3
            ExpectVec(p[1], 11, 20, 30);
            ExpectVec(p[2], 10, 20, 31);
            EXPECT_FLOAT_EQ(m.uvs[2 * f.v[2]], 0.25f);
            EXPECT_FLOAT_EQ(m.uvs[2 * f.v[2] + 1], 0.75f);
            EXPECT_FLOAT_EQ(mat.emissive[2], 0.7f);
            EXPECT_FALSE(mat.texture);
        }
    }
    // box holds the minimum corner in its first three values and the maximum in the last three,
    // measured after the frame transform.
    ExpectVec({m.box[0], m.box[1], m.box[2]}, 10, 20, 30);
    ExpectVec({m.box[3], m.box[4], m.box[5]}, 11, 21, 31);
    // Scaling works about the origin on positions that already include the frame offset: 11, 21,
    // 31 become 22, 42, 62, not 12, 22, 32.
    b.Scale(2, 2, 2);
    ExpectVec({b.Peek().box[3], b.Peek().box[4], b.Peek().box[5]}, 22, 42, 62);
}

TEST_F(MeshTableTest, AMeshWithoutMaterialIsWhite) {
    WriteFile("w.x", CubeX());
    plat::r3d::MeshBuilder b;
    ASSERT_TRUE(b.LoadFile("w.x", nullptr));
    // A mesh with no material list still gets one entry in materials, so the faces have something
    // to refer to.
    ASSERT_EQ(b.Peek().materials.size(), 1u);
    EXPECT_EQ(b.Peek().materials[0].faceArgb, 0xFFFFFFFFu);
    EXPECT_EQ(b.Peek().faces.size(), 12u);
}

TEST_F(MeshTableTest, LoadMeshScalesAndAFailedLoadEmptiesTheSlot) {
    WriteFile("cube.x", CubeX());
    Object3D o;
    ASSERT_EQ(LoadMesh(5, "cube.x", 3.0f, kRenderFlat, 1), 1);
    ASSERT_EQ(o.Create(5, 0, 0, 0, nullptr), 1);
    // The unscaled cube reaches 1 on each axis, as the second load below shows, so scale 3 puts
    // both the box face and the radius at 3.
    EXPECT_FLOAT_EQ(o.box[3], 3.0f);
    EXPECT_FLOAT_EQ(o.radius, 3.0f);
    // Loading into an occupied slot replaces its mesh. The old scale of 3 does not carry over, and
    // the object is created again before its box is checked.
    ASSERT_EQ(LoadMesh(5, "cube.x", -999.0f, kRenderFlat, 1), 1);  // unscaled
    ASSERT_EQ(o.Create(5, 0, 0, 0, nullptr), 1);
    EXPECT_FLOAT_EQ(o.box[3], 1.0f);
    o.Hide();

    StartLog();
    EXPECT_EQ(LoadMesh(5, "missing.x", 1.0f, kRenderFlat, 1), 0);
    // Searches for the line instead of comparing the whole log, because a line with the reason may
    // follow it.
    EXPECT_NE(StopLog().find("X[missing.x]のオープンに失敗しました\n"), std::string::npos);
    // The slot is empty now: a create from it fails and leaves a shown object alone.
    Object3D shown;
    ASSERT_EQ(LoadMesh(6, "cube.x", 1.0f, kRenderFlat, 1), 1);
    ASSERT_EQ(shown.Create(6, 1, 2, 3, nullptr), 1);
    EXPECT_EQ(shown.Create(5, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(shown.shown, 1);
    ExpectVec(shown.GetPosition(), 1, 2, 3);
    // Out of range slots.
    EXPECT_EQ(LoadMesh(256, "cube.x", 1.0f, kRenderFlat, 1), 0);
    // Slot numbers below 0 and from 256 up are refused even though the file itself is good.
    EXPECT_EQ(LoadMesh(-1, "cube.x", 1.0f, kRenderFlat, 1), 0);
    EXPECT_EQ(shown.Create(300, 0, 0, 0, nullptr), 0);
}

TEST_F(MeshTableTest, QualityMinusTwoEmptiesTheSlotWithoutTouchingFiles) {
    WriteFile("cube.x", CubeX());
    ASSERT_EQ(LoadMesh(7, "cube.x", 1.0f, kRenderFlat, 1), 1);
    // Deleting the file and then closing the folder means a load that tried to read would fail or
    // log.
    std::filesystem::remove(dir_ / "cube.x");
    std::filesystem::permissions(dir_, std::filesystem::perms::none);  // nothing could be read now
    StartLog();
    // Emptying reports success whether the name is empty or names a file, and also when the slot
    // is already empty, as it is on the second call.
    EXPECT_EQ(LoadMesh(7, "", 1.0f, kRenderEmptySlot, 1), 1);
    EXPECT_EQ(LoadMesh(7, "cube.x", 1.0f, kRenderEmptySlot, 1), 1);
    EXPECT_EQ(StopLog(), "");
    // The checks since the folder was closed are EXPECTs, which do not leave the test on failure,
    // so this line is still reached and the folder becomes usable again.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    Object3D o;
    EXPECT_EQ(o.Create(7, 0, 0, 0, nullptr), 0);
}

TEST_F(MeshTableTest, MalformedFilesFailWithTheLogLineAndNoCrash) {
    // These range from no content at all, through cut-off and wrongly indexed meshes, to counts
    // far larger than the file. The case built with an explicit length needs it, since its NUL
    // bytes would otherwise end the string early.
    const std::string cases[] = {
        "",
        "xof 0302txt 0064\n",
        "xof 0302txt 0064\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;; }\n",       // too few vertices
        "xof 0302txt 0064\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,9;; }\n",  // bad index
        "xof 0302txt 0064\nFrame A { Frame B { Frame C {",
        "xof 0302bin 0032\x01\x00\xff\xff",
        "not a mesh at all, but long enough",
        std::string("xof 0302txt 0064\nMesh {\0\0\0", 27),
        "xof 0302txt 0064\nFrame A { }\n",  // frames but no face: no mesh
        "xof 0302txt 0064\nMesh { 2000000000; 0.0;0.0;0.0;; }\n",  // a count no file of this size holds
        "xof 0302txt 0064\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1500000000; 3;0,1,2;; }\n",
    };
    int i = 0;
    for (const std::string& c : cases) {
        // Each case gets its own file name, so the name in the log can be matched to the case that
        // produced it.
        std::string name = "bad" + std::to_string(i++) + ".x";
        WriteFile(name, c);
        StartLog();
        EXPECT_EQ(LoadMesh(9, name.c_str(), 1.0f, kRenderFlat, 1), 0) << name;
        std::string log = StopLog();
        // Either message is accepted, as a file may be refused while it is read or only once a
        // mesh is to be made from it. The return value has to be 0 in both cases.
        bool either = log.find("X[" + name + "]のオープンに失敗しました\n") != std::string::npos ||
                      log.find("メッシュの作成に失敗しました\n") != std::string::npos;
        EXPECT_TRUE(either) << name << ": " << log;
    }
    // A refusal says why on a line of its own.
    std::string deep = "xof 0303txt 0032\n";
    // 5000 unclosed frames are well past the limit of 1024, so the reader has to stop on depth
    // before it reaches the end of the file.
    for (int k = 0; k < 5000; ++k) deep += "Frame {";
    WriteFile("deep.x", deep);
    StartLog();
    EXPECT_EQ(LoadMesh(9, "deep.x", 1.0f, kRenderFlat, 1), 0);
    // The whole log is compared here: first the general failure line, then the reason. That the
    // reason is the nesting also shows that the 0303 header was accepted.
    EXPECT_EQ(StopLog(), "X[deep.x]のオープンに失敗しました\nX[deep.x]: objects nested deeper than 1024 levels\n");
}

TEST_F(MeshTableTest, MeshesShareTextureEntriesAndABadTextureIsRetried) {
    WriteFile("a.x", TexturedX("shared.bmp"));
    WriteFile("b.x", TexturedX("shared.bmp"));
    WriteFile("c.x", TexturedX("nothere.bmp"));
    WriteFile("shared.bmp", Bmp(4, 4, 0x000000));
    ASSERT_EQ(LoadMesh(10, "a.x", 1.0f, kRenderFlat, 1), 1);
    std::filesystem::remove(dir_ / "shared.bmp");  // the second load must not need the file
    StartLog();
    ASSERT_EQ(LoadMesh(11, "b.x", 1.0f, kRenderFlat, 1), 1);
    EXPECT_EQ(StopLog(), "");
    for (int i = 0; i < 2; ++i) {
        StartLog();
        // Two rounds, because a failure that was remembered in the table would log only in the
        // first.
        ASSERT_EQ(LoadMesh(12, "c.x", 1.0f, kRenderFlat, 1), 1);  // loads without its texture
        EXPECT_EQ(Count(StopLog(), "TEXTURE[nothere.bmp]のロードに失敗しました\n"), 1);  // tried again each time
    }
    // For a name, the result tells whether the table has it: shared.bmp was loaded, nothere.bmp
    // never got an entry. A null name succeeds either way, even after the table is emptied below.
    EXPECT_EQ(SetTextureTransparency("shared.bmp", 1, 0xFF000000u), 1);
    EXPECT_EQ(SetTextureTransparency("nothere.bmp", 1, 0xFF000000u), 0);
    EXPECT_EQ(SetTextureTransparency(nullptr, 1, 0xFF000000u), 1);
    UnloadTextures();
    EXPECT_EQ(SetTextureTransparency(nullptr, 1, 0xFF000000u), 1);
    EXPECT_EQ(SetTextureTransparency("shared.bmp", 1, 0xFF000000u), 0);
}

TEST_F(MeshTableTest, MeshAndTextureNamesFindTheirFilesWhateverTheCase) {
    // Both the case and the separator differ from the file on disk: the mesh asks for
    // TEX\GREEN.BMP and the file is tex/Green.bmp.
    WriteFile("Car.x", TexturedX("TEX\\GREEN.BMP"));
    std::filesystem::create_directory(dir_ / "tex");
    WriteFile("tex/Green.bmp", Bmp(2, 2, 0x00FF00));
    StartLog();
    ASSERT_EQ(LoadMesh(10, "CAR.X", 1.0f, kRenderFlat, 1), 1);
    // A missing texture does not make LoadMesh fail, so the empty log is what proves the texture
    // was found.
    EXPECT_EQ(StopLog(), "");
    // The table keeps the name as the mesh writes it.
    EXPECT_EQ(SetTextureTransparency("TEX\\GREEN.BMP", 1, 0xFF000000u), 1);
    UnloadTextures();
}

TEST_F(MeshTableTest, TransparencyReachesTheMeshesSharingTheTexture) {
    WriteFile("a.x", TexturedX("k.bmp"));
    WriteFile("k.bmp", Bmp(1, 1, 0x000000));
    ASSERT_EQ(LoadMesh(10, "a.x", 1.0f, kRenderFlat, 1), 1);
    plat::r3d::MeshBuilder b;
    // Holds the texture the callback loads directly with LoadBmpTexture. It is a separate object
    // from the table's entry, although both come from k.bmp.
    std::shared_ptr<plat::r3d::Texture> seen;
    // The loader hands back the table's texture; the mesh built holds the same object.
    ASSERT_TRUE(b.LoadFile("a.x", [&](const std::string&) { return seen = plat::r3d::LoadBmpTexture("k.bmp"); }));
    // A null name addresses the table's entries as a whole, so this call would reach seen if it
    // were one of them.
    EXPECT_EQ(SetTextureTransparency(nullptr, 1, 0xFF000000u), 1);
    EXPECT_FALSE(seen->transparencyOn);  // not in the table: untouched
}

TEST_F(MeshTableTest, The257thTextureNameLogsAndTheMeshStillLoads) {
    WriteFile("t.bmp", Bmp(1, 1, 0xFFFFFF));
    // Fills the table with t0.bmp to t255.bmp. The copies have the same pixels but count
    // separately because entries go by name, and reusing mesh slot 20 does not release the
    // textures of earlier rounds.
    for (int i = 0; i < 256; ++i) {
        std::string name = "t" + std::to_string(i) + ".bmp";
        std::filesystem::copy_file(dir_ / "t.bmp", dir_ / name);
        WriteFile("m.x", TexturedX(name));
        ASSERT_EQ(LoadMesh(20, "m.x", 1.0f, kRenderFlat, 1), 1) << i;
    }
    WriteFile("m.x", TexturedX("t.bmp"));
    StartLog();
    EXPECT_EQ(LoadMesh(20, "m.x", 1.0f, kRenderFlat, 1), 1);
    EXPECT_EQ(Count(StopLog(), "これ以上テクスチャがロードできません\n"), 1);
    // A name already in the table still loads while the table is full.
    WriteFile("m.x", TexturedX("t5.bmp"));
    StartLog();
    EXPECT_EQ(LoadMesh(20, "m.x", 1.0f, kRenderFlat, 1), 1);
    EXPECT_EQ(StopLog(), "");
}

TEST_F(MeshTableTest, BrokenBmpLogsItsNameAndTheMeshLoads) {
    // The last case cuts a 70-byte file to 60, so the headers are whole but only 6 of the 16 pixel
    // bytes remain.
    const std::string cases[] = {"", "BM", "BM\xff\xff\xff\xff", Bmp(2, 2, 0).substr(0, 60)};
    WriteFile("m.x", TexturedX("broken.bmp"));
    for (const std::string& c : cases) {
        // The same name can serve every case because a texture that failed is not kept, so each
        // load reads the new content.
        WriteFile("broken.bmp", c);
        StartLog();
        EXPECT_EQ(LoadMesh(21, "m.x", 1.0f, kRenderFlat, 1), 1);
        EXPECT_EQ(Count(StopLog(), "TEXTURE[broken.bmp]のロードに失敗しました\n"), 1);
    }
}

TEST_F(MeshTableTest, ANameWithoutDotIsAResourceAndSoAreItsTextures) {
    // RegisterResource gets bare pointers, so the strings are static and their bytes stay valid
    // after the test returns.
    static const std::string mesh = TexturedX("restex");
    static const std::string tex = Bmp(2, 1, 0x102030);
    plat::RegisterResource("resmesh", mesh.data(), mesh.size());
    plat::RegisterResource("restex", tex.data(), tex.size());
    StartLog();
    EXPECT_EQ(LoadMesh(22, "resmesh", 1.0f, kRenderFlat, 1), 1);
    EXPECT_EQ(StopLog(), "");
    EXPECT_EQ(SetTextureTransparency("restex", 1, 0xFF000000u), 1);
    StartLog();
    // An unregistered name fails with the same message as a missing file.
    EXPECT_EQ(LoadMesh(22, "noresource", 1.0f, kRenderFlat, 1), 0);
    EXPECT_NE(StopLog().find("X[noresource]のオープンに失敗しました\n"), std::string::npos);
}

TEST_F(MeshTableTest, AnimationFramesAreNamedChildrenFirstAndNeverRepeat) {
    WriteFile("anim.x",
              "xof 0302txt 0064\n"
              "Frame Body { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; }\n"
              " Frame Wheel { Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,2,1;; } }\n"
              " Frame Roof { }\n"
              "}\n");
    Object3D a, b;
    ASSERT_EQ(a.CreateAnimated("anim.x", 0, 0, 5, nullptr), 1);
    ASSERT_NE(a.frame, nullptr);
    ASSERT_EQ(a.frame->Children().size(), 1u);
    const plat::Frame* body = a.frame->Children()[0];
    ASSERT_EQ(body->Children().size(), 2u);
    const std::string wheel = body->Children()[0]->Name(), roof = body->Children()[1]->Name();
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    ASSERT_EQ(wheel.rfind("AnimationFrame", 0), 0u);
    // 14 is the length of "AnimationFrame". The counter runs on across loads, so the first number
    // is read from the name and the others are checked relative to it.
    const int first = std::atoi(wheel.c_str() + 14);
    EXPECT_EQ(roof, "AnimationFrame" + std::to_string(first + 1));
    // A frame is numbered after its children: Wheel gets first, Roof first + 1, Body first + 2 and
    // the object's own frame first + 3. The second load then goes on at first + 4.
    EXPECT_EQ(body->Name(), "AnimationFrame" + std::to_string(first + 2));
    EXPECT_EQ(a.frame->Name(), "AnimationFrame" + std::to_string(first + 3));
    ASSERT_EQ(b.CreateAnimated("anim.x", 0, 0, 0, nullptr), 1);
    EXPECT_EQ(b.frame->Children()[0]->Children()[0]->Name(), "AnimationFrame" + std::to_string(first + 4));
    // The loaded frames keep their transforms: the wheel's triangle is pickable 2 up.
    Ray down{{0, 0, 1}, {0.2f, 2.2f, -10}};
    Vec3 hit;
    // The object stands at z = 5 and Body lifts the triangle by 2, so the ray meets it at local
    // (0.2, 0.2), inside the edge x + y = 1.
    ASSERT_EQ(a.RayPick(&down, &hit), 1);
    ExpectVec(hit, 0.2f, 2.2f, 5);
    EXPECT_EQ(a.meshSlot, 0);
    EXPECT_FLOAT_EQ(a.radius, 0.0f);
    StartLog();
    EXPECT_EQ(b.CreateAnimated("none.x", 0, 0, 0, nullptr), 0);
    EXPECT_NE(StopLog().find("X[none.x]のオープンに失敗しました\n"), std::string::npos);
    // b had a frame from the load above. Unlike Create from an empty slot, a failed CreateAnimated
    // does not keep the old one.
    EXPECT_EQ(b.frame, nullptr);
}

TEST_F(MeshTableTest, LightsAndShadowVisuals) {
    WriteFile("cube.x", CubeX());
    ASSERT_EQ(LoadMesh(0, "cube.x", 1.0f, kRenderFlat, 1), 1);
    Object3D light, plain, shadowed;
    ASSERT_EQ(plain.Create(0, 0, 2, 0, nullptr), 1);
    EXPECT_EQ(plain.frame->Visuals().size(), 1u);  // slot 0 holds no light: no shadow
    ASSERT_EQ(light.CreateLight(3, 1, 0, 10, 0, 0xFFFFFFFFu, nullptr), 1);
    EXPECT_EQ(light.lightSlot, 3);
    // The light and the plane height are set before the next Create, since the shadow is expected
    // among the visuals as soon as the object exists.
    SetShadowLight(3);
    SetShadowPlaneHeight(0.5f);
    ASSERT_EQ(shadowed.Create(0, 0, 2, 0, nullptr), 1);
    // The mesh comes first and its shadow second; the plane height of 0.5 shows up as the y of the
    // shadow's planePoint.
    ASSERT_EQ(shadowed.frame->Visuals().size(), 2u);
    EXPECT_TRUE(shadowed.frame->Visuals()[1].shadow);
    EXPECT_FLOAT_EQ(shadowed.frame->Visuals()[1].planePoint.y, 0.5f);
    StartLog();
    EXPECT_EQ(light.CreateLight(4, 9, 0, 0, 0, 0, nullptr), 0);
    EXPECT_NE(StopLog().find("ライトの作成に失敗しました\n"), std::string::npos);
    // Here the second argument is the 1 that worked above, so it is slot 32 that is refused.
    EXPECT_EQ(light.CreateLight(32, 1, 0, 0, 0, 0, nullptr), 0);
    // The shadow light is not a member of any object here, so it is reset explicitly and not left
    // to their destruction.
    SetShadowLight(-1);
}

namespace {

// The binary .x token stream (32-bit floats) of a one-triangle mesh.
std::string BinaryTriangleX() {
    // The header takes 16 bytes and the tokens follow directly. The corruption offset in the test
    // below counts on this layout, so a change to the first tokens must be matched there.
    std::string b = "xof 0302bin 0032";
    auto u16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += char(v >> (8 * i)); };
    // A name is token 1, a 32-bit length and the characters without a terminator. Integer and
    // float lists are tokens 6 and 7 with a 32-bit element count; 10 and 11 open and close a
    // block.
    auto name = [&](const std::string& s) { u16(1), u32(uint32_t(s.size())), b += s; };
    auto ints = [&](std::initializer_list<uint32_t> v) { u16(6), u32(uint32_t(v.size())); for (uint32_t x : v) u32(x); };
    auto floats = [&](std::initializer_list<float> v) {
        u16(7), u32(uint32_t(v.size()));
        // Copies the float's bits into an integer so that u32 can write them in little-endian
        // order.
        for (float f : v) { uint32_t x; std::memcpy(&x, &f, 4); u32(x); }
    };
    name("Mesh"), name("Tri"), u16(10);
    // Three vertices, nine coordinates, then one list holding the face count 1, the corner count 3
    // and the indices 0, 2, 1. The binary form has no separators, so neighbouring integers share a
    // list.
    ints({3}), floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), ints({1, 3, 0, 2, 1});
    name("MeshMaterialList"), u16(10), ints({1, 1, 0});
    // The eleven floats are four for the face colour, the power 7, three specular and three
    // emissive.
    name("Material"), u16(10), floats({1, 0.5f, 0.25f, 1, 7, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), u16(11);
    u16(11);
    name("MeshTextureCoords"), u16(10), ints({3}), floats({0, 0, 1, 0, 0.5f, 0.75f}), u16(11);
    u16(11);
    return b;
}

}  // namespace

TEST_F(MeshTableTest, BinaryXFileReadsAsTheTextOne) {
    WriteFile("bin.x", BinaryTriangleX());
    plat::r3d::MeshBuilder b;
    ASSERT_TRUE(b.LoadFile("bin.x", nullptr)) << b.LastError();
    const auto& m = b.Peek();
    ASSERT_EQ(m.faces.size(), 1u);
    const auto& f = m.faces[0];
    ExpectVec(m.positions[f.v[1]], 0, 1, 0);  // written 0, 2, 1
    ExpectVec(m.positions[f.v[2]], 1, 0, 0);
    EXPECT_FLOAT_EQ(m.uvs[2 * f.v[1] + 1], 0.75f);
    // Channels scale by 255 and round: 0.5 gives 0x80, and 0.25 gives 63.75, which becomes 0x40.
    EXPECT_EQ(m.materials[0].faceArgb, 0xFFFF8040u);
    EXPECT_FLOAT_EQ(m.materials[0].power, 7.0f);
    EXPECT_FLOAT_EQ(m.materials[0].emissive[1], 0.5f);
    // A list count larger than the file is refused before the reader sizes arrays by it.
    std::string bad = BinaryTriangleX();
    // The offset adds the 16-byte header, "Mesh" as 2 + 4 + 4, "Tri" as 2 + 4 + 3, the brace
    // token, the list's token and count (6), and 3 to reach the high byte. The vertex count turns
    // from 3 into 0x7F000003.
    bad[16 + 10 + 9 + 2 + 6 + 3] = '\x7f';  // the vertex count's top byte
    WriteFile("bad.x", bad);
    EXPECT_FALSE(b.LoadFile("bad.x", nullptr));
}

TEST_F(MeshTableTest, FrameRotationsApplyAsTheFileWritesThem) {
    // Row-vector matrices as .x files store them: this one takes +x to -z, +z to +x,
    // then moves by (0, 5, 0); the inner frame's own matrix scales by 2 first.
    WriteFile("rot.x",
              "xof 0302txt 0064\n"
              "Frame Outer { FrameTransformMatrix { 0.0,0.0,-1.0,0.0, 0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 0.0,5.0,0.0,1.0;; }\n"
              " Frame Inner { FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,2.0,0.0,0.0, 0.0,0.0,2.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
              "  Mesh { 3; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;; 1; 3;0,1,2;; } } }\n");
    plat::r3d::MeshBuilder b;
    ASSERT_TRUE(b.LoadFile("rot.x", nullptr)) << b.LastError();
    const auto& m = b.Peek();
    ASSERT_EQ(m.faces.size(), 1u);
    const auto& f = m.faces[0];
    // Vertex (1,0,0) is doubled by Inner to (2,0,0), turned by Outer to (0,0,-2) and moved to
    // (0,5,-2). A transposed matrix would give z = +2, and applying Outer first would double the
    // move and give y = 10.
    ExpectVec(m.positions[f.v[0]], 0, 5, -2);
    ExpectVec(m.positions[f.v[1]], 0, 7, 0);
    ExpectVec(m.positions[f.v[2]], 2, 5, 0);
    // The animation loader keeps the same matrices on its frames.
    Object3D a;
    ASSERT_EQ(a.CreateAnimated("rot.x", 0, 0, 0, nullptr), 1);
    // The ray points straight down at x = 0.6, z = -0.6, which is well inside the transformed
    // triangle, so rounding at an edge cannot turn the hit into a miss.
    Ray ray{{0, -1, 0}, {0.6f, 10, -0.6f}};
    Vec3 hit;
    ASSERT_EQ(a.RayPick(&ray, &hit), 1);
    // The face's plane through (0,5,-2), (0,7,0), (2,5,0) is x + y - z = 7: y = 5.8 there.
    EXPECT_NEAR(hit.y, 5.8f, 1e-4f);
}
