// xfile_reader_test.cpp - the .x reader over small files in the shapes real
// exporters write (text, binary and compressed twins of one file among them)
// and over malformed ones: what the mesh builder makes of each, or the refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/data_files.h"
#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/retained.h"
#include "platform/render3d/xfile.h"
#include "xfile_cases.h"

namespace {

TEST(XFileReader, ExporterShapesLoadAndMalformedFilesAreRefused) {
    // Each case goes through both loaders, which must agree on whether the file is acceptable,
    // even where the details of the mesh are not checked.
    for (const xcases::Case& c : xcases::All()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> asked;
        // Records each name the builder asks for and hands back an empty texture, so no image file
        // is needed.
        plat::r3d::TextureLoader textures = [&](const std::string& name) {
            asked.push_back(name);
            return std::make_shared<plat::r3d::Texture>();
        };
        plat::r3d::MeshBuilder b;
        const bool loaded = b.LoadMemory(c.data.data(), c.data.size(), textures);
        plat::Frame* root = plat::Frame::Create(nullptr);
        plat::AnimationSet* set = plat::AnimationSet::Create();
        std::string error;
        // No texture loader is passed here, so asked holds the builder's requests alone.
        const bool framesLoaded = plat::r3d::LoadFrameHierarchy(c.data.data(), c.data.size(), root, set, nullptr,
                                                                0x88, &error);
        EXPECT_EQ(framesLoaded, loaded);
        if (!c.loads) {
            EXPECT_FALSE(loaded);
            EXPECT_FALSE(b.LastError().empty());
        } else {
            ASSERT_TRUE(loaded) << b.LastError();
            const plat::r3d::Mesh& m = b.Peek();
            EXPECT_EQ(m.positions.size(), c.vertices);
            EXPECT_EQ(m.faces.size(), c.faces);
            EXPECT_EQ(m.materials.size(), c.materials);
            // Fatal, because the next lines index positions with probe.
            ASSERT_LT(c.probe, m.positions.size());
            // Compared exactly, without a tolerance, since rounding to the nearest float is one of
            // the things tested.
            EXPECT_EQ(m.positions[c.probe].x, c.x);
            EXPECT_EQ(m.positions[c.probe].y, c.y);
            EXPECT_EQ(m.positions[c.probe].z, c.z);
            // Comparing whole lists also catches a texture asked for twice, or one asked for when
            // none is named.
            EXPECT_EQ(asked, c.texture.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.texture});
            size_t keys = 0;
            for (const auto& t : set->Tracks()) keys += t.keys.size();
            EXPECT_EQ(keys, c.keys);
        }
        set->Release();
        root->Release();
    }
}

TEST(XFileReader, FramesNestedTooDeepNameTheLimit) {
    // The frames are never closed, so the file is wrong in two ways. The depth limit must be hit
    // first, before the end of the data is noticed.
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 2000; ++i) deep += "Frame {";
    plat::r3d::MeshBuilder b;
    EXPECT_FALSE(b.LoadMemory(deep.data(), deep.size(), nullptr));
    EXPECT_NE(b.LastError().find("nested deeper than 1024 levels"), std::string::npos) << b.LastError();
}

TEST(XFileReader, ARefusalQuotesNamesFromTheFilePrintableAndShort) {
    // A binary object type holding a line break and a long name, neither opened.
    xforms::Binary bin;
    // A close token follows the name where an open one is needed, which makes the reader quote the
    // name in its error.
    bin.Name("Mesh\nX[fake]\x01" + std::string(500, 'n')).Close();
    const std::string data = bin.File();
    plat::r3d::MeshBuilder b;
    ASSERT_FALSE(b.LoadMemory(data.data(), data.size(), nullptr));
    // The line break and the control byte each become '?'. The first 13 characters and 27 of the
    // n's make 40, where the quote is cut and "..." added.
    EXPECT_EQ(b.LastError(), "the object Mesh?X[fake]?" + std::string(27, 'n') + "... has no '{'");
}

TEST(XFileReader, CompressedTwinOfAGeneratedCarGivesTheSameMesh) {
    // Many blocks, each inflated with the one before as its dictionary.
    std::ifstream in(std::string(KORRIN_BIN_DIR) + "/" + kCarModels[0], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // Guarantees at least four blocks of 32 KiB. It also stops the test here if the model could
    // not be opened, as text is then empty.
    ASSERT_GT(text.size(), 4 * 32768u);
    // The 16-byte header is cut off because Compress writes its own.
    const std::string packed = xforms::Compress(std::string_view(text).substr(16), "tzip");
    plat::r3d::MeshBuilder a, b;
    ASSERT_TRUE(a.LoadMemory(text.data(), text.size(), nullptr)) << a.LastError();
    ASSERT_TRUE(b.LoadMemory(packed.data(), packed.size(), nullptr)) << b.LastError();
    // The sizes must match before the memcmp below, which reads as many bytes from b as a holds.
    ASSERT_EQ(a.Peek().positions.size(), b.Peek().positions.size());
    ASSERT_EQ(a.Peek().faces.size(), b.Peek().faces.size());
    EXPECT_EQ(std::memcmp(a.Peek().positions.data(), b.Peek().positions.data(),
                          a.Peek().positions.size() * sizeof(Vec3)), 0);
}

}  // namespace
