// Diagnostics: formatted text cut to its buffer, the error and question boxes,
// the data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/window.h"

namespace {

// Text that DebugLog writes to stderr is captured around each call and compared byte for byte. The
// box tests instead switch to the headless backend, which records boxes rather than showing them.
// Its record outlives a single call, so a test empties it before opening a box and then expects
// exactly one entry. The last test compares the reported data folder with getcwd.
TEST(Diagnostics, DebugLogWritesTheTextAsGiven) {
    ::testing::internal::CaptureStderr();
    DebugLog("%d個のジョイスティックが使用可能です\n", 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "2個のジョイスティックが使用可能です\n");
}

TEST(Diagnostics, LongTextIsCutTo255BytesWithoutSplittingACharacter) {
    std::string ascii(300, 'x');
    ::testing::internal::CaptureStderr();
    DebugLog("%s", ascii.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(255, 'x'));

    // 254 ASCII bytes then a 3-byte character: it does not fit and goes whole.
    std::string mixed = std::string(254, 'y') + "あい";
    ::testing::internal::CaptureStderr();
    DebugLog("%s", mixed.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(254, 'y'));
}

TEST(Diagnostics, ShowErrorShowsAFormattedBoxAndClearsTheModalFlag) {
    plat::UseHeadlessBackend();
    plat::headless::ClearMessageBoxLog();
    ShowError("ウインドウの作成に失敗しました%s", "");
    auto log = plat::headless::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "メッセージ");
    EXPECT_EQ(log[0].text, "ウインドウの作成に失敗しました");
    EXPECT_EQ(log[0].kind, plat::BoxKind::Ok);
    // Read after ShowError has returned, so this checks that the flag ends at 0, not that it was
    // raised meanwhile.
    EXPECT_EQ(modalBoxOpen.load(), 0);
}

TEST(Diagnostics, AskConfirmDoesNotFormatItsText) {
    plat::UseHeadlessBackend();
    plat::headless::ClearMessageBoxLog();
    // The text holds a conversion with no argument behind it, so it must reach the box untouched.
    // The headless backend answers yes here.
    EXPECT_EQ(AskConfirm("100%d"), kIdYes);
    auto log = plat::headless::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "確認");
    EXPECT_EQ(log[0].text, "100%d");
    EXPECT_EQ(log[0].kind, plat::BoxKind::YesNo);
}

TEST(Diagnostics, DataDirectoryIsTheCurrentDirectory) {
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    char buffer[256];
    GetDataDirectory(buffer);
    // A path of up to 255 bytes fits the buffer with its terminator; a longer one must give "."
    // instead of a cut path.
    if (std::string(expected).size() < 256) EXPECT_STREQ(buffer, expected);
    else EXPECT_STREQ(buffer, ".");
}

}  // namespace
