// data_files_test.cpp - one list of data files: the generators write exactly
// the names of game/data_files.h (gen_courses the kCourse ones, gen_assets the
// others), and the build's outputs, read from the same header, are those names.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/data_files.h"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

Names CourseFiles() {
    Names n;
    for (int i = 0; i < 5; ++i)
        n.insert({kCourseTrackModels[i], kCourseSceneryModels[i], kCourseTextureRoads[i], kCourseTextureGrounds[i]});
    n.insert({kCourseTextureRock, kCourseTextureChecker,
              kCourseTextureWindows, kCourseTextureCrowd, kCourseTextureTunnel, kCourseTextureBarrier,
              kCourseTextureBoards});
    return n;
}

Names AssetFiles() {
    Names n(std::begin(kCarModels), std::end(kCarModels));
    n.insert({kTitleModel, kTitleShellModel, kTitleShellTexture, kGarageModel, kEngineSound, kSkidSound, kCrashSound});
    n.insert(std::begin(kMenuSounds), std::end(kMenuSounds));
    for (const char* piece : kMusicPieces) n.insert(std::string(kMusicFolder) + "/" + piece);
    return n;
}

// Every file the generator writes into a fresh folder, by its path there.
Names Written(const std::string& generator) {
    char pattern[] = "/tmp/korrin_data_files_XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string cmd = std::string(KORRIN_TOOLS_DIR) + "/" + generator + " '" + dir + "' > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Names n;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) n.insert(fs::relative(e.path(), dir).string());
    fs::remove_all(dir);
    return n;
}

Names BuildOutputs(const std::string& which) {
    std::ifstream in(KORRIN_DATA_FILE_OUTPUTS);
    EXPECT_TRUE(in) << KORRIN_DATA_FILE_OUTPUTS;
    Names n;
    std::string kind, name;
    while (in >> kind >> name)
        if (kind == which) n.insert(name);
    return n;
}

TEST(DataFileList, TheCourseGeneratorWritesTheListedCourseFilesAndTheBuildExpectsThem) {
    EXPECT_EQ(Written("gen_courses"), CourseFiles());
    EXPECT_EQ(BuildOutputs("COURSES"), CourseFiles());
}

TEST(DataFileList, TheAssetGeneratorWritesTheOtherListedFilesAndTheBuildExpectsThem) {
    EXPECT_EQ(Written("gen_assets"), AssetFiles());
    EXPECT_EQ(BuildOutputs("ASSETS"), AssetFiles());
}

}  // namespace
