// xview_test.cpp - the viewer tool as its users call it: a picture of a cube
// written through the scene, and clear refusals of bad options. Skipped when the
// tool has not been built.
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "support/scene_fixture.h"

namespace {

// Runs a command line, returns its exit code and its output (stdout and stderr).
int RunTool(const std::string& cmd, std::string* out) {
    // The command goes through the shell, which is what lets callers pass "cd DIR && tool args".
    // The appended redirection binds to the last command of such a chain, so the tool's stderr is
    // captured but not that of the cd.
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    std::array<char, 512> buf;
    // Cleared only once the pipe is open: a string reused for a second run holds that run's output
    // alone, and after a failed popen it keeps its old text.
    out->clear();
    while (fgets(buf.data(), buf.size(), p) != nullptr) *out += buf.data();
    // The loop above has read to end of file, so the tool cannot stall on a full pipe. pclose
    // yields a wait status, not an exit code: a tool killed by a signal gives -1 below, which
    // matches none of the expected codes.
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class XviewTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        tool_ = std::string(KORRIN_TOOLS_DIR) + "/xview";
        // The skip returns from SetUp at once, so cube.x is not written and the test body does not
        // run.
        if (!std::filesystem::exists(tool_)) GTEST_SKIP() << "xview not built";
        WriteFile("cube.x", CubeX());
    }
    std::string tool_;
};

TEST_F(XviewTest, RendersACubeIntoAPng) {
    std::string out;
    const std::string png = (dir_ / "out.png").string();
    ASSERT_EQ(RunTool(tool_ + " " + (dir_ / "cube.x").string() + " --out " + png + " --ambient 0xFFFFFFFF", &out), 0) << out;
    EXPECT_NE(out.find("box (-1, -1, -1) .. (1, 1, 1)"), std::string::npos) << out;
    ASSERT_TRUE(std::filesystem::exists(png));
    // A PNG's signature, header and end chunk alone take 45 bytes, so a file without image data
    // fails here.
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    // The same with the options spelled out, relative paths and a scale.
    ASSERT_EQ(RunTool("cd " + dir_.string() + " && " + tool_ +
                      " cube.x --out rel.png --scale 2 --quality gouraud --camera 0,0,-10 --look 0,0,0 --background 0xFF203040",
                  &out),
              0)
        << out;
    // The cd happened in the child shell, so rel.png lands in dir_ while the test's own working
    // folder stays unchanged.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "rel.png"));
}

TEST_F(XviewTest, BadOptionsAreRefusedClearly) {
    // Code 2 stands for a refused command line, 1 for a file that cannot be read or written. A
    // message may be just the start of the line, as it is searched for as a substring.
    struct Case {
        std::string args, message;
        int code;
    } cases[] = {
        {"", "no .x file given", 2},
        {"cube.x", "no --out PIC.png given", 2},
        {"cube.x --out a.png --scale zero", "--scale needs a positive number, not 'zero'", 2},
        {"cube.x --out a.png --scale -1", "--scale needs a positive number", 2},
        {"cube.x --out a.png --camera 1,2", "--camera needs X,Y,Z, not '1,2'", 2},
        {"cube.x --out a.png --look 1,2,z", "--look needs X,Y,Z", 2},
        {"cube.x --out a.png --background red", "--background needs a colour 0xAARRGGBB", 2},
        {"cube.x --out a.png --quality best", "--quality needs flat, gouraud, unlit, wireframe or a number", 2},
        {"cube.x --out a.png --frobnicate", "unknown option '--frobnicate'", 2},
        {"cube.x --out", "--out needs a file name", 2},
        {"missing.x --out a.png", "cannot read 'missing.x'", 1},
        {"cube.x --out a.png --camera 0,0,0 --look 0,0,0", "--camera and --look are the same point", 2},
        {"cube.x --out /nonexistent/dir/a.png", "cannot write", 1},
    };
    for (const Case& c : cases) {
        std::string out;
        int code = RunTool("cd " + dir_.string() + " && " + tool_ + " " + c.args, &out);
        EXPECT_EQ(code, c.code) << c.args << "\n" << out;
        EXPECT_NE(out.find("xview: " + c.message), std::string::npos) << c.args << "\n" << out;
    }
    // The header is whole but the mesh stops after its opening brace, so the file can be read yet
    // not loaded: code 1, with both messages below.
    WriteFile("broken.x", "xof 0302txt 0064\nMesh {");
    std::string out;
    EXPECT_EQ(RunTool("cd " + dir_.string() + " && " + tool_ + " broken.x --out b.png", &out), 1);
    EXPECT_NE(out.find("X[broken.x]のオープンに失敗しました"), std::string::npos) << out;
    EXPECT_NE(out.find("xview: 'broken.x' did not load"), std::string::npos) << out;
}
