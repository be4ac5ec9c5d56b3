// wave_loader_test.cpp - the two WAVE readers on small images built here: the
// layouts each accepts, non-PCM sounds, and truncated or lying chunk sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio/wave_loader.h"
#include "support/audio_fixtures.h"

namespace {

using namespace fixtures;

// Builds WAVE images byte by byte and feeds the same bytes to the resource reader in memory and to
// the file reader through a temporary file. Layouts lists each image with the result expected from
// either reader, since the two do not accept the same layouts. Where both accept an image, their
// sound data and rate must agree. The remaining tests cover exact field values, missing input,
// every shortened form of a good image, and a folder of stored bad inputs.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("korrin-audio-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// Each call reuses one file name and removes the file afterwards, so calls within a process must
// not overlap. The process id in the name keeps parallel runs apart.
WaveLoad ViaFile(const std::vector<uint8_t>& image, WaveSound& out) {
    const std::string path = TempPath("loader.wav");
    EXPECT_TRUE(WriteFile(path, image));
    const WaveLoad r = ReadWaveFile(path.c_str(), out);
    std::remove(path.c_str());
    return r;
}

// Includes both 16-bit extremes. Six samples are 12 bytes, which also divide evenly into three
// stereo frames.
const std::vector<uint8_t> kData = Samples16({0, 1000, -1000, 32767, -32768, 5});

std::vector<uint8_t> WithChunkBeforeData(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16));
    PutChunk(c, id, body);
    PutChunk(c, "data", kData);
    return Riff(c);
}

// Two expected results, because the resource reader is stricter than the file reader.
struct LayoutCase {
    const char* what;
    std::vector<uint8_t> image;
    WaveLoad fromResource, fromFile;
};

std::vector<LayoutCase> Layouts() {
    std::vector<LayoutCase> v;
    v.push_back({"16-bit mono", PcmWave(1, 22050, 16, kData), WaveLoad::Ok, WaveLoad::Ok});
    v.push_back({"8-bit stereo", PcmWave(2, 11025, 8, {0x80, 0x80, 0xFF, 0x00}), WaveLoad::Ok, WaveLoad::Ok});
    v.push_back({"16-bit stereo", PcmWave(2, 44100, 16, kData), WaveLoad::Ok, WaveLoad::Ok});
    v.push_back({"8-bit mono", PcmWave(1, 8000, 8, {1, 2, 3}), WaveLoad::Ok, WaveLoad::Ok});
    // Five bytes make an odd chunk size, for which RIFF places a pad byte before the next chunk.
    v.push_back({"LIST before data", WithChunkBeforeData("LIST", {'I', 'N', 'F', 'O', 'x'}), WaveLoad::Malformed,
                 WaveLoad::Ok});
    // The resource reader does allow this chunk ahead of the data, unlike LIST.
    v.push_back({"fact before data", WithChunkBeforeData("fact", {6, 0, 0, 0}), WaveLoad::Ok, WaveLoad::Ok});
    {
        std::vector<uint8_t> c;
        PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16, false));  // the common 16-byte record
        PutChunk(c, "data", kData);
        v.push_back({"16-byte fmt", Riff(c), WaveLoad::Ok, WaveLoad::Ok});
    }
    {
        std::vector<uint8_t> c;
        PutChunk(c, "fmt ", FormatBody(3, 1, 22050, 32));  // IEEE float
        PutChunk(c, "data", kData);
        v.push_back({"not PCM", Riff(c), WaveLoad::NotPcm, WaveLoad::NotPcm});
    }
    {
        std::vector<uint8_t> c;
        PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16));
        PutChunk(c, "data", kData, 100000);  // says more than there is
        v.push_back({"data size lies", Riff(c), WaveLoad::Malformed, WaveLoad::Malformed});
    }
    {
        std::vector<uint8_t> c;
        // The format body starts at byte 20. In 32-bit arithmetic 20 + 0xFFFFFFF0 wraps round to
        // 4, so a careless bounds check would take this size for a valid one.
        PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16), 0xFFFFFFF0u);
        PutChunk(c, "data", kData);
        v.push_back({"fmt size lies", Riff(c), WaveLoad::Malformed, WaveLoad::Malformed});
    }
    {
        std::vector<uint8_t> c;
        PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16));
        PutChunk(c, "LIST", {1, 2, 3, 4}, 0x7FFFFFFF);  // the search must not jump off the end
        PutChunk(c, "data", kData);
        v.push_back({"skipped chunk lies", Riff(c), WaveLoad::Malformed, WaveLoad::Malformed});
    }
    {
        std::vector<uint8_t> img = PcmWave(1, 22050, 16, kData);
        // Neither reader rejects a sound for this field: both still answer Ok.
        img[4] = img[5] = img[6] = img[7] = 0xFF;  // RIFF size far past the end
        v.push_back({"RIFF size lies", img, WaveLoad::Ok, WaveLoad::Ok});
    }
    {
        std::vector<uint8_t> img = PcmWave(1, 22050, 16, kData);
        // With the body starting at byte 20, ten bytes of it are left.
        img.resize(30);  // cut inside the format record
        v.push_back({"cut in fmt", img, WaveLoad::Malformed, WaveLoad::Malformed});
    }
    {
        std::vector<uint8_t> img = PcmWave(1, 22050, 16, kData);
        // Nine of the twelve data bytes remain while the chunk still announces twelve.
        img.resize(img.size() - 3);  // cut inside the data
        v.push_back({"cut in data", img, WaveLoad::Malformed, WaveLoad::Malformed});
    }
    {
        std::vector<uint8_t> img = PcmWave(1, 22050, 16, kData);
        // Bytes 8 to 11 hold the form type, so this is a proper RIFF file of another kind.
        std::memcpy(img.data() + 8, "AVI ", 4);
        v.push_back({"not WAVE", img, WaveLoad::Malformed, WaveLoad::Malformed});
    }
    v.push_back({"empty", {}, WaveLoad::Malformed, WaveLoad::Malformed});
    return v;
}

TEST(WaveLoader, LayoutsFromResourceAndFile) {
    for (const LayoutCase& c : Layouts()) {
        WaveSound fromImage, fromFile;
        // data() of an empty vector may be null, and ReadWaveImage answers NotFound for null. A
        // real pointer with size 0 brings out the Malformed that the table expects.
        const uint8_t* p = c.image.empty() ? reinterpret_cast<const uint8_t*>("") : c.image.data();
        EXPECT_EQ(ReadWaveImage(p, c.image.size(), fromImage), c.fromResource) << c.what;
        EXPECT_EQ(ViaFile(c.image, fromFile), c.fromFile) << c.what;
        if (c.fromResource == WaveLoad::Ok && c.fromFile == WaveLoad::Ok) {
            EXPECT_EQ(fromImage.data, fromFile.data) << c.what;
            EXPECT_EQ(fromImage.format.samplesPerSec, fromFile.format.samplesPerSec) << c.what;
        }
    }
}

TEST(WaveLoader, ReadsFormatAndDataExactly) {
    WaveSound s;
    ASSERT_EQ(ViaFile(PcmWave(2, 44100, 16, kData), s), WaveLoad::Ok);
    EXPECT_EQ(s.format.formatTag, 1);
    EXPECT_EQ(s.format.channels, 2);
    EXPECT_EQ(s.format.samplesPerSec, 44100u);
    // Two channels of two bytes each.
    EXPECT_EQ(s.format.blockAlign, 4);
    EXPECT_EQ(s.format.bitsPerSample, 16);
    EXPECT_EQ(s.data, kData);
}

TEST(WaveLoader, MissingFileIsNotFound) {
    WaveSound s;
    EXPECT_EQ(ReadWaveFile(TempPath("does-not-exist.wav").c_str(), s), WaveLoad::NotFound);
    EXPECT_EQ(ReadWaveImage(nullptr, 0, s), WaveLoad::NotFound);
}

TEST(WaveLoader, EveryCutOfAGoodImageIsHandled) {
    // Every prefix of a valid image: the readers must refuse or accept, never read past it.
    const std::vector<uint8_t> full = WithChunkBeforeData("fact", {6, 0, 0, 0});
    // Stops one short of the full size, because the whole image is valid and would be accepted.
    for (size_t n = 0; n < full.size(); ++n) {
        // Each prefix gets a vector of its own with exactly n bytes, so a memory checker can
        // notice a read past the cut.
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        WaveSound s;
        EXPECT_NE(ReadWaveImage(cut.data(), cut.size(), s), WaveLoad::Ok) << n;
    }
}

}  // namespace

namespace {

// Inputs that once broke a reader (found by the fuzz targets) stay refused.
TEST(WaveLoader, KnownBadInputsAreRefused) {
    const std::filesystem::path dir = std::filesystem::path(KORRIN_TEST_DATA_DIR) / "audio";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // rfind with position 0 tests only the start of the name, so other files in the folder are
        // passed over.
        if (entry.path().filename().string().rfind("wave-", 0) != 0) continue;
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The extra byte keeps the buffer from having size zero for an empty file; the resize then
        // cuts it to what was really read.
        std::vector<uint8_t> bytes(size_t(entry.file_size()) + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        WaveSound a, b;
        EXPECT_NE(ReadWaveImage(bytes.data(), bytes.size(), a), WaveLoad::Ok) << entry.path();
        EXPECT_NE(ParseWaveFile(bytes.data(), bytes.size(), b), WaveLoad::Ok) << entry.path();
        ++seen;
    }
    // Without this the test would pass even if no stored input were found.
    EXPECT_GT(seen, 0);
}

}  // namespace
