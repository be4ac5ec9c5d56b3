// Outside text as the log shows it, and the opener's refusals of what would
// hang or flood the game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

TEST(LogText, ControlsAreEscapedAndBadUtf8Replaced) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ascii / midi\\BGM.mid", "plain ascii / midi\\BGM.mid"},
        {"日本語の名前", "日本語の名前"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\nnext\r\t", "line\\x0Anext\\x0D\\x09"},
        {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
        {"\xc2\x9b" "31m", "\\x9B31m"},             // a C1 control, the terminal's other escape
        {"caf\xe9!", "caf\xef\xbf\xbd!"},             // Latin-1, not UTF-8
        {"\xe3\x81", "\xef\xbf\xbd\xef\xbf\xbd"},     // a character cut short
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},     // an overlong '/'
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(plat::LogText(c.in), c.out) << c.out;
}

TEST(LogText, IsCutAtTheLimitWithoutSplittingACharacterOrAnEscape) {
    EXPECT_EQ(plat::LogText(std::string(600, 'x')), std::string(512, 'x') + "...");
    EXPECT_EQ(plat::LogText("ああああ", 7), "ああ...");
    EXPECT_EQ(plat::LogText("ab\x01", 4), "ab...");
    EXPECT_EQ(plat::LogText("abc", 3), "abc");
}

class Opener : public TempFolderTest {
protected:
    Opener() : TempFolderTest("korrin-opener-") {}
};

TEST_F(Opener, SmallFilesAreReadWholeOrRefusedWithTheReason) {
    const std::string path = dir + "/f";
    std::string text, refusal;
    EXPECT_EQ(plat::ReadSmallFile(path, 10, text, refusal), plat::SmallFile::Missing);
    EXPECT_EQ(refusal, "");
    WriteFile("f", "0123456789");
    EXPECT_EQ(plat::ReadSmallFile(path, 10, text, refusal), plat::SmallFile::Read);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(plat::ReadSmallFile(path, 9, text, refusal), plat::SmallFile::Refused);
    EXPECT_EQ(text, "");
    EXPECT_NE(refusal.find("大きすぎる"), std::string::npos) << refusal;
    // /proc tells no size: the cap holds by what is read.
    EXPECT_EQ(plat::ReadSmallFile("/proc/self/maps", 16, text, refusal), plat::SmallFile::Refused);
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(plat::ReadSmallFile(path, 10, text, refusal), plat::SmallFile::Refused);
    EXPECT_NE(refusal.find("通常のファイルではない"), std::string::npos) << refusal;
    EXPECT_EQ(plat::OpenDataFile(path), nullptr);
}

TEST_F(Opener, TheLogFileIsNeverAFifo) {
    const std::string path = dir + "/korrin.log";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Nobody reads the FIFO: a blocking open would wait here for ever.
    EXPECT_FALSE(plat::StartLogFile(path.c_str()));
}

}  // namespace
