// temp_folder.h - a test fixture for tests that work on files: a fresh folder
// /tmp/<prefix>XXXXXX for each test, removed with everything in it at the end.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

    std::string dir;

private:
    std::string prefix_;
};
