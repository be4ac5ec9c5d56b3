// Input devices and file calls of the platform: the joystick axis conversion with
// its dead zone, headless keys and joysticks, paths, directory search, resources,
// and starting a program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace {

// Checks the platform layer's input, file, resource and process calls through their public
// functions. Input needs no hardware: the test switches to the headless backend, scripts keys and
// joysticks through plat::headless, then reads them back with the calls under test. The file and
// program tests derive from TempDir and build their paths below its folder. Headless input is
// shared by the process, so keys are released before use and the joystick count goes back to zero
// at the end.
TEST(JoystickAxis, RestingSticksReadCentredAndDeflectionsCrossTheThresholds) {
    struct Case {
        int sdl;
        uint32_t expected;
    } cases[] = {
        {0, 0x7FFF},      {1, 0x7FFF},       {-1, 0x7FFF},       {2999, 0x7FFF},
        {-2999, 0x7FFF},  {3000, 35768},     {-3000, 29768},     {-32768, 0},
        {32767, 65535},
    };
    // Outside the dead zone the result is the input plus 32768, so 3000 gives 35768 and -32768
    // gives 0. Any magnitude below 3000 gives 0x7FFF, which is 32767.
    for (const Case& c : cases) EXPECT_EQ(plat::JoystickAxisFromSigned(c.sdl), c.expected) << c.sdl;
    // A resting stick must read neither down/right (> 0x8000) nor up/left (< 0x7000).
    for (int v = -2999; v <= 2999; v += 97) {
        uint32_t a = plat::JoystickAxisFromSigned(v);
        EXPECT_TRUE(a >= 0x7000 && a <= 0x8000) << v;
    }
}

TEST(HeadlessDevices, ScriptedKeysAndJoysticksAreReadBack) {
    plat::UseHeadlessBackend();
    plat::headless::ReleaseAllKeys();
    plat::headless::SetKeyDown(0x41, true);
    EXPECT_TRUE(plat::AsyncKeyDown(0x41));
    EXPECT_FALSE(plat::AsyncKeyDown(0x42));
    // 300 does not fit in a byte; a code that large must read as not pressed.
    EXPECT_FALSE(plat::AsyncKeyDown(300));
    plat::headless::ReleaseAllKeys();
    EXPECT_FALSE(plat::AsyncKeyDown(0x41));

    plat::headless::SetJoystickCount(1);
    plat::JoystickReading r;
    r.x = 100;
    r.buttons = 0x05;
    plat::headless::SetJoystick(0, r);
    plat::JoystickReading out;
    EXPECT_EQ(plat::JoystickDeviceCount(), 1);
    EXPECT_TRUE(plat::JoystickPresent(0));
    EXPECT_FALSE(plat::JoystickPresent(1));
    ASSERT_TRUE(plat::ReadJoystick(0, out));
    EXPECT_EQ(out.x, 100u);
    EXPECT_EQ(out.buttons, 0x05u);
    // With a count of one only index 0 exists, so reading index 1 must report failure.
    EXPECT_FALSE(plat::ReadJoystick(1, out));
    plat::headless::SetJoystickCount(0);
}

class TempDir : public TempFolderTest {
protected:
    TempDir() : TempFolderTest("korrin-core-") {}
};

TEST_F(TempDir, FindFilesTakesWindowsPatternsAndListsOnlyMatchingFiles) {
    mkdir((dir + "/midi").c_str(), 0755);
    mkdir((dir + "/midi/sub.mid").c_str(), 0755);  // a folder, not a file
    WriteFile("midi/BGM-612.mid");
    WriteFile("midi/a.MID");
    WriteFile("midi/notes.txt");
    // The lower-case pattern must also take a.MID, while the folder sub.mid matches by name and is
    // still left out. BGM-612.mid comes first because 'B' (0x42) sorts before 'a' (0x61) in byte
    // order.
    auto names = plat::FindFiles((dir + "\\midi\\*.mid").c_str());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "BGM-612.mid");
    EXPECT_EQ(names[1], "a.MID");
    EXPECT_EQ(plat::FindFiles((dir + "/midi/B?M*").c_str()).size(), 1u);
    EXPECT_TRUE(plat::FindFiles((dir + "/missing/*.mid").c_str()).empty());
    EXPECT_EQ(plat::NativePath("midi\\BGM-612.mid"), "midi/BGM-612.mid");
}

TEST_F(TempDir, DataFilesAreFoundWhateverTheCaseOfTheirNameExactNamesFirst) {
    mkdir((dir + "/Midi").c_str(), 0755);
    mkdir((dir + "/Midi/Sub").c_str(), 0755);
    WriteFile("Midi/Sub/Green.bmp");
    WriteFile("Midi/BGM-612.MID");
    // These three names differ only in case, so the test needs a case-sensitive file system;
    // elsewhere they would be one file.
    WriteFile("Midi/bgm-612.mid");
    WriteFile("Midi/bgm-612.MID");
    const std::string found = dir + "/Midi/Sub/Green.bmp";
    EXPECT_EQ(plat::DataFilePath((dir + "\\MIDI\\sub\\GREEN.BMP").c_str()), found);
    EXPECT_EQ(plat::DataFilePath((dir + "/midi/SUB/green.bmp").c_str()), found);
    // An exact name wins; of several others the first in byte order.
    EXPECT_EQ(plat::DataFilePath((dir + "\\Midi\\bgm-612.mid").c_str()), dir + "/Midi/bgm-612.mid");
    // No file has exactly this spelling. Of the three candidates BGM-612.MID wins, since 'B' sorts
    // before 'b'.
    EXPECT_EQ(plat::DataFilePath((dir + "/Midi/Bgm-612.Mid").c_str()), dir + "/Midi/BGM-612.MID");
    // Nothing matching: the name as given, made native.
    EXPECT_EQ(plat::DataFilePath((dir + "\\Midi\\none.mid").c_str()), dir + "/Midi/none.mid");
    EXPECT_EQ(plat::DataFilePath("no\\such\\Thing.x"), "no/such/Thing.x");
}

TEST(Resources, RegisteredDataIsFoundByName) {
    // Static because the lookup must return this very pointer, so the registered bytes have to
    // outlive the test.
    static const char data[] = "icon";
    plat::RegisterResource("ICON101", data, sizeof data);
    plat::Resource r = plat::FindResource("ICON101");
    EXPECT_EQ(r.data, data);
    EXPECT_EQ(r.size, sizeof data);
    EXPECT_EQ(plat::FindResource("NONE").data, nullptr);
}

TEST_F(TempDir, StartProgramRunsInItsFolderWithoutWaiting) {
    mkdir((dir + "/bin").c_str(), 0755);
    // The script sleeps 0.3 s before it writes, so a start that waited for the program's exit
    // would miss the 250 ms limit below. The relative output name puts started.txt in the folder
    // the program runs in.
    WriteScript("bin/prog", "#!/bin/sh\nsleep 0.3\npwd > started.txt\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(plat::StartProgram("./prog", (dir + "/bin").c_str()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(AwaitFirstLine("bin/started.txt"), dir + "/bin");
    // A missing folder or program must be reported by the call itself, even though it does not
    // wait for the program to finish.
    EXPECT_FALSE(plat::StartProgram("./prog", (dir + "/nothing").c_str()));
    EXPECT_FALSE(plat::StartProgram("./missing", (dir + "/bin").c_str()));
}

}  // namespace
