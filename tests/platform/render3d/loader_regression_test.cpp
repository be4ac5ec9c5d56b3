// loader_regression_test.cpp - inputs that once broke the .x or BMP loaders (found
// by the fuzz targets beside these tests), replayed: each must fail or load cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render3d/mesh_builder.h"
#include "platform/render3d/retained.h"

namespace {

// Feeds kept and hand-damaged inputs to the BMP and .x loaders, where returning at all matters
// more than the result. The first test reads each file of the scene directory through Slurp and
// picks the loader by the file name's prefix, skipping other names. The second builds a small
// valid BMP in memory and overwrites one header field at a time.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(LoaderRegression, KeptInputsNeitherCrashNorClaimHugeMemory) {
    const std::filesystem::path dir = std::filesystem::path(KORRIN_TEST_DATA_DIR) / "scene";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const std::string data = Slurp(e.path());
        SCOPED_TRACE(name);
        if (name.rfind("bmp-", 0) == 0) {
            // No texture is a fine answer. If there is one, its pixel array must match the sides
            // it claims, as readers index by them.
            auto tex = plat::r3d::LoadBmpTextureFromMemory(data.data(), data.size());
            if (tex) {
                EXPECT_EQ(tex->argb.size(), size_t(tex->width) * tex->height);
            }
            ++seen;
        } else if (name.rfind("x-", 0) == 0) {
            // The same bytes go through both .x paths, the mesh builder and then the frame
            // hierarchy, whether or not the first succeeds.
            plat::r3d::MeshBuilder b;
            if (b.LoadMemory(data.data(), data.size(), nullptr)) {
                auto mesh = b.CreateMesh();
                if (mesh) {
                    plat::r3d::PickHit hit;
                    // The hit is ignored; the query is there to walk the tree of whatever odd mesh
                    // was accepted.
                    mesh->tree.Nearest({0, 10, 0}, {0, -1, 0}, &hit);
                }
            }
            plat::Frame* root = plat::Frame::Create(nullptr);
            std::string error;
            plat::r3d::LoadFrameHierarchy(data.data(), data.size(), root, nullptr, nullptr, 0x88, &error);
            // The test owns the root and releases it even if the load failed.
            root->Release();
            ++seen;
        }
    }
    // Guards against passing without replaying anything, for instance when the directory is empty
    // or its files are renamed.
    EXPECT_GE(seen, 2);
}

TEST(LoaderRegression, BmpHeadersBeyondTheFileAreRefusedBeforeDecoding) {
    // A 24-bit 2 x 2 picture, then the same header claiming sides the file cannot hold.
    std::string ok = std::string("BM") + std::string(8, '\0') + std::string("\x36\0\0\0\x28\0\0\0", 8) +
                     std::string("\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 12) + std::string(24, '\0') + std::string(16, '\x7f');
    // The headers take 54 bytes (0x36, the stored data offset). A row is 2 * 3 = 6 bytes padded to
    // 8, so two rows need the 16 bytes that follow.
    auto tex = plat::r3d::LoadBmpTextureFromMemory(ok.data(), ok.size());
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, 2);
    // A 24-bit pixel has no alpha, so the loader supplies FF.
    EXPECT_EQ(tex->argb[0], 0xFF7F7F7Fu);
    // Offsets in the file: 18 is the width, 22 the height and 28 the bits per pixel. Width 65537
    // would pass for 1 if cut to 16 bits, and -2^31 has no positive counterpart in 32 bits, so it
    // cannot simply be negated as a top-down height.
    struct Case { size_t at; std::string bytes; } cases[] = {
        {18, std::string("\x00\x20\0\0", 4)},          // width 8192: rows the file does not hold
        {22, std::string("\xff\xff\xff\x7f", 4)},      // height 2^31 - 1
        {18, std::string("\x01\x00\x01\x00", 4)},      // width 65537
        {22, std::string("\x00\x00\x00\x80", 4)},      // height -2^31
        {28, std::string("\x40\0", 2)},                // 64 bits per pixel
    };
    for (const auto& c : cases) {
        std::string bad = ok;
        // Replaces as many bytes as it inserts, so the file keeps its 70 bytes and only the claim
        // changes.
        bad.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_FALSE(plat::r3d::LoadBmpTextureFromMemory(bad.data(), bad.size())) << c.at;
    }
}
