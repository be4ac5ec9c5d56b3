// playtest_fixture.h - what the tests that run the playtest tool share: the tool
// found in the build (the test skipped when it is not built), one run of it on a
// data folder with what it says kept in the test's folder, and the lines of a
// file it wrote.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/data_files.h"
#include "support/race_fixture.h"

namespace racefix {

class PlaytestTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        tool = std::string(KORRIN_TOOLS_DIR) + "/playtest";
        struct stat st;
        if (stat(tool.c_str(), &st) != 0) GTEST_SKIP() << "playtest is not built";
    }
    // Runs playtest on data folder `data`; what it says lands in log.txt (after
    // the command line has been read) or err.txt (before). Its exit code, or -1.
    int Run(const std::string& data, const std::string& arguments) {
        const std::string cmd = "'" + tool + "' --data '" + data + "' --log '" + dir + "/log.txt' " + arguments +
                                " > /dev/null 2> '" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The lines of a file in the test's folder.
    std::vector<std::string> Lines(const std::string& name) {
        std::istringstream in(ReadFile(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string tool;
};

// Course 2 as a flat square with a box for its scenery and car 2 a box: enough
// to drive a race on with playtest.
class FlatCoursePlaytest : public PlaytestTest {
protected:
    void SetUp() override {
        PlaytestTest::SetUp();
        if (IsSkipped()) return;
        WriteXMesh(kCourseTrackModels[1], Rectangle(-7.5f, -7.5f, 7.5f, 7.5f));
        WriteXMesh(kCourseSceneryModels[1], CarBox());
        WriteXMesh(kCarModels[1], CarBox());
    }
};

}  // namespace racefix
