// The developer tools' command lines: --help and --version answer with 0 on
// standard output, a wrong command line is refused with 2 before anything runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "support/temp_folder.h"

namespace {

// Runs each tool command line through the shell in a temporary folder, with both output streams
// sent to files there, then compares exit status and text with a table of expected results.
class ToolCommandLines : public TempFolderTest {
protected:
    ToolCommandLines() : TempFolderTest("korrin-tool-options-") {}
};

TEST_F(ToolCommandLines, AnswerHelpAndVersionAndRefuseWhatTheyDoNotKnow) {
    const std::string tools = KORRIN_TOOLS_DIR;
    const struct {
        std::string command;
        int status;
        std::string outPattern;  // the whole standard output
    } cases[] = {
        {"korrin-replay --version", 0, "korrin-replay [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        {"korrin-replay --help", 0, "usage: korrin-replay verify [^]*"},
        {"autopilot --help", 0, "usage: autopilot --data DIR [^]*exit status[^]*"},
        {"autopilot --course 1 -h", 0, "usage: autopilot [^]*"},
        {"autopilot --bogus", 2, ""},
        {"autopilot --data", 2, ""},
        {"autopilot " + dir, 2, ""},  // a folder is given with --data, not alone
    };
    for (const auto& c : cases) {
        // The quotes close before the slash, so the shell still splits the command into program
        // and arguments: '<tools>'/autopilot --bogus. The cd comes first so that the relative
        // out.txt and err.txt land in the temporary folder.
        const std::string cmd = "cd '" + dir + "' && '" + tools + "'/" + c.command + " > out.txt 2> err.txt";
        const int status = std::system(cmd.c_str());
        // WEXITSTATUS means something only after a normal exit; a tool killed by a signal ends the
        // test here.
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.command;
        std::ifstream out(dir + "/out.txt"), err(dir + "/err.txt");
        const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        // regex_match must cover the whole text, so an empty pattern demands empty standard
        // output. [^]* also spans line breaks, which a dot would not.
        EXPECT_TRUE(std::regex_match(text, std::regex(c.outPattern))) << c.command << "\n" << text;
        if (c.status == 2) {
            EXPECT_NE(errors.find("usage:"), std::string::npos) << c.command << "\n" << errors;
        }
    }
}

}  // namespace
