// modern_playtest_test.cpp - the modern display end to end under playtest: a
// race drawn at the window's size steps exactly as the classic one does.
#include <cstdint>
#include <string>

#include "game/data_files.h"
#include "playtest_fixture.h"

namespace {

// Width and height of a PNG file, from its header; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

using ModernPlaytest = racefix::FlatCoursePlaytest;

TEST_F(ModernPlaytest, ARaceStepsTheSameInBothModesAndIsDrawnAtTheWindowsSize) {
    std::ofstream("script.txt") << "28 +SPACE\n28 +RIGHT\n60 -RIGHT\n88 +A\n";
    const std::string race = "--frames 200 --race 2,2 --script script.txt ";
    ASSERT_EQ(Run(dir, race + "--trace classic.txt --shot 50:classic.png"), 0);
    ASSERT_EQ(Run(dir, race + "--video modern --window 1920x1080 --trace modern.txt --shot 50:modern.png"), 0);
    ASSERT_EQ(Run(dir, race + "--video modern --window 2560x1080 --trace wide.txt --shot 50:wide.png"), 0);
    const std::string classic = ReadFile("classic.txt");
    EXPECT_GT(classic.size(), 1000u);
    EXPECT_EQ(ReadFile("modern.txt"), classic);
    EXPECT_EQ(ReadFile("wide.txt"), classic);
    EXPECT_EQ(PngSize(ReadFile("classic.png")), std::make_pair(640u, 480u));
    EXPECT_EQ(PngSize(ReadFile("modern.png")), std::make_pair(1920u, 1080u));
    EXPECT_EQ(PngSize(ReadFile("wide.png")), std::make_pair(2560u, 1080u));
}

TEST_F(ModernPlaytest, PicturesBetweenStepsLieBetweenTheirNeighboursAndChangeNoStep) {
    std::ofstream("script.txt") << "28 +SPACE\n28 +RIGHT\n88 +A\n";
    const std::string race = "--frames 120 --race 2,2 --script script.txt ";
    ASSERT_EQ(Run(dir, race + "--trace classic.txt"), 0);
    ASSERT_EQ(Run(dir, race + "--video modern --window 320x240 --refresh 60 --trace modern.txt --shot 60:a.png "
                              "--shot 60.1:b.png --shot 60.2:c.png --shot 61:d.png --shot 80:e.png"),
              0);
    EXPECT_EQ(ReadFile("modern.txt"), ReadFile("classic.txt"));
    const std::string a = ReadFile("a.png"), b = ReadFile("b.png"), c = ReadFile("c.png"), d = ReadFile("d.png");
    EXPECT_EQ(PngSize(b), std::make_pair(320u, 240u));
    for (const std::string* p : {&a, &b, &c, &d}) EXPECT_GT(p->size(), 100u);
    EXPECT_NE(b, a);
    EXPECT_NE(b, c);
    EXPECT_NE(c, d);
    // The step's own picture is the same whether pictures were drawn between steps or not.
    ASSERT_EQ(Run(dir, race + "--video modern --window 320x240 --shot 80:e20.png"), 0);
    EXPECT_EQ(ReadFile("e.png"), ReadFile("e20.png"));
}

TEST_F(ModernPlaytest, APictureBetweenStepsThatIsNeverDrawnFailsTheRun) {
    std::ofstream("script.txt") << "28 +SPACE\n";
    // Classic draws one picture a step, whatever the refresh.
    EXPECT_EQ(Run(dir, "--frames 60 --race 2,2 --script script.txt --refresh 60 --shot 40.1:x.png"), 1);
    // Three pictures a step at 60 Hz: the third is the next step's own.
    EXPECT_EQ(Run(dir, "--frames 60 --race 2,2 --script script.txt --video modern --refresh 60 --shot 40.3:x.png"), 1);
}

TEST_F(ModernPlaytest, BadDisplayOptionsAreRefused) {
    for (const char* bad : {"--video wide", "--video", "--window 1920", "--window 1920x", "--window x1080",
                            "--window 0x0", "--window 1920x-1080", "--window 99999x1080", "--window 1920X1080",
                            "--refresh 19", "--refresh 1000", "--refresh 60hz", "--shot 5.0:x.png", "--shot 5.:x.png",
                            "--shot .1:x.png", "--shot 10.1:x.png"})
        EXPECT_EQ(Run(dir, std::string("--frames 10 ") + bad), 2) << bad;
}

}  // namespace
