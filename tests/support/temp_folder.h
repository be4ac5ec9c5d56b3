// temp_folder.h - a test fixture for tests that work on files: a fresh folder
// /tmp/<prefix>XXXXXX for each test, removed with everything in it at the end.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

class TempFolderTest : public ::testing::Test {
protected:
    explicit TempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        std::string pattern = "/tmp/" + prefix_ + "XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (dir.empty()) return;
        [[maybe_unused]] int rc = std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A file of the folder (rel may name a subfolder made before) holding text.
    void WriteFile(const std::string& rel, const std::string& text = "") {
        std::ofstream(dir + "/" + rel) << text;
    }
    // An executable shell script of the folder.
    void WriteScript(const std::string& rel, const std::string& text) {
        WriteFile(rel, text);
        chmod((dir + "/" + rel).c_str(), 0755);
    }
    // The first line of a file of the folder that another process is to write,
    // looked for every 50 ms for five seconds; "" when it has not come.
    std::string AwaitFirstLine(const std::string& rel) {
        std::string line;
        for (int i = 0; i < 100 && line.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(dir + "/" + rel);
            std::getline(in, line);
        }
        return line;
    }

    std::string dir;

private:
    std::string prefix_;
};
