// The two programs around the library: launcher (starts bin/korrin with bin/ as
// working directory and ends at once, always with 0) and playtest's command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace {

// Runs the built programs as child processes through the shell and judges them by what a caller
// can see: exit status, redirected output and files left behind. A test fills its temporary
// folder, builds a command line from that folder and the two paths below, and passes it to Run,
// then reads the output file back. Besides the launcher and playtest, the game itself is covered:
// its help text, choice of language, refusal of bad options and exit statuses. Environment
// variables are set inside the command line, so they reach that one child and not the test
// process.
const std::string kBuild = std::string(KORRIN_BIN_DIR) + "/..";
const std::string kPlaytest = std::string(KORRIN_TOOLS_DIR) + "/playtest";

// The folder dir and the helpers that write files into it come from the base class. Paths are put
// in single quotes in the commands, so a space in them does no harm.
class Programs : public TempFolderTest {
protected:
    Programs() : TempFolderTest("korrin-programs-") {}
    // std::system gives a wait status, not an exit code, so it has to be unpacked. A shell killed
    // by a signal, or one that could not be started, gives -1, which no test expects. A program
    // that is not found gives the shell's 127.
    int Run(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Programs, LauncherStartsTheGameInItsBinFolderAndDoesNotWait) {
    mkdir((dir + "/bin").c_str(), 0755);
    // The script sleeps before it writes, so a launcher that waited for it would need at least 500
    // ms and miss the 450 ms limit below.
    WriteScript("bin/korrin", "#!/bin/sh\nsleep 0.5\npwd > started.txt\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("cd '" + dir + "' && '" + kBuild + "/launcher'"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    // Run has returned before the script writes its file, so the line has to be waited for and not
    // just read.
    EXPECT_EQ(AwaitFirstLine("bin/started.txt"), dir + "/bin");
}

TEST_F(Programs, LauncherWithoutTheGameEndsWithZeroAndSaysNothing) {
    // The folder has no bin/korrin. Standard error goes into the same file, so a complaint on
    // either stream would show.
    EXPECT_EQ(Run("cd '" + dir + "' && '" + kBuild + "/launcher' > out.txt 2>&1"), 0);
    std::ifstream in(dir + "/out.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "");
}

TEST_F(Programs, LauncherWithArgumentsBecomesTheGameWithThem) {
    mkdir((dir + "/bin").c_str(), 0755);
    // Status 3 differs from the 0 the launcher gives by itself, so seeing it below shows that the
    // script's own status came through.
    WriteScript("bin/korrin", "#!/bin/sh\necho \"$(pwd) $*\"\nexit 3\n");
    // The game's output and exit code are the caller's: nothing runs on behind it.
    EXPECT_EQ(Run("cd '" + dir + "' && '" + kBuild + "/launcher' --help 'two words' > out.txt"), 3);
    std::ifstream in(dir + "/out.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, dir + "/bin --help two words");
}

TEST_F(Programs, GameHelpNamesTheOptionsAndWhereTheFilesLive) {
    const std::string env = "XDG_CONFIG_HOME='" + dir + "/config' XDG_STATE_HOME='" + dir + "/state' ";
    // The language is fixed so that the English labels below do not depend on the caller's locale.
    // Running from dir makes dir the game data folder that the help names.
    ASSERT_EQ(Run("cd '" + dir + "' && " + env + "'" + kBuild + "/bin/korrin' --language en --help > help.txt"), 0);
    std::ifstream in(dir + "/help.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The folder lines are matched with their padding and line end, so a path with anything added
    // to it would not be found.
    for (const std::string& part : {std::string("--windowed"), std::string("--log"), std::string("KORRIN_WINDOWED"),
                                    std::string("--video classic|modern"), std::string("KORRIN_VIDEO=classic|modern"),
                                    "game data       " + dir + "\n",
                                    "settings        " + dir + "/config/korrin/korrin.conf\n",
                                    "recorded race   " + dir + "/zzz.txt\n",
                                    "log             " + dir + "/state/korrin/korrin.log\n",
                                    std::string("throttle and confirm Space")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --bogus 2>/dev/null"), 2);
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --frames 0 2>/dev/null"), 2);
    // The shell takes the redirection away, so here the option is left without its value; the next
    // line gives it an unknown one.
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --video 2>/dev/null"), 2);
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --video wide 2>/dev/null"), 2);
}

TEST_F(Programs, GameHelpSaysTheLanguageInForce) {
    // One run of the help: env holds assignments placed before the program, options follow --help,
    // and want is a piece of text the output must contain. The table shows the order of
    // precedence: --language beats KORRIN_LANGUAGE, which beats LANG, and auto goes back to LANG.
    // With LANG=C the result is Japanese.
    struct Case {
        const char* env;
        const char* options;
        const char* want;
    } cases[] = {
        {"LANG=en_US.UTF-8", "", "language in force: en (setting auto)\n"},
        {"LANG=en_US.UTF-8", "", "usage: korrin [options]\n"},
        {"LANG=en_US.UTF-8", "", "  player 2: steer 1 / W, menu up/down 2 / Q, throttle and confirm Z"},
        {"LANG=ja_JP.UTF-8", "", "表示の言語: ja (設定 auto)\n"},
        {"LANG=ja_JP.UTF-8", "", "使い方: korrin [オプション]\n"},
        {"LANG=ja_JP.UTF-8", "", "  プレイヤー2: 左右 1 / W、メニューの上下 2 / Q、アクセルと決定 Z"},
        {"LANG=C", "", "表示の言語: ja (設定 auto)\n"},
        {"LANG=ja_JP.UTF-8", "--language en", "language in force: en (setting en)\n"},
        {"LANG=en_US.UTF-8 KORRIN_LANGUAGE=ja", "", "表示の言語: ja (設定 ja)\n"},
        {"LANG=en_US.UTF-8 KORRIN_LANGUAGE=ja", "--language auto", "language in force: en (setting auto)\n"},
    };
    for (const Case& c : cases) {
        // The inherited variables are removed because a language set there could outrank the LANG
        // of the case. c.env stays unquoted so that the shell splits it into separate assignments.
        const std::string command = "cd '" + dir + "' && env -u KORRIN_LANGUAGE -u LANGUAGE -u LC_ALL -u LC_MESSAGES " +
                                    c.env + " '" + kBuild + "/bin/korrin' --help " + c.options + " > help.txt";
        ASSERT_EQ(Run(command), 0) << command;
        std::ifstream in(dir + "/help.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.want), std::string::npos) << command << "\n" << text;
    }
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --language klingon 2>/dev/null"), 2);
    // Asking for help does not excuse a faulty command line: the missing value after --language
    // still gives 2.
    EXPECT_EQ(Run("'" + kBuild + "/bin/korrin' --help --language 2>/dev/null"), 2);
}

TEST_F(Programs, GameStartsPastASettingsFileThatIsAFifoAndSaysWhy) {
    // Nobody writes to the FIFO: reading it as the settings would wait for ever.
    mkdir((dir + "/config").c_str(), 0700);
    mkdir((dir + "/config/korrin").c_str(), 0700);
    ASSERT_EQ(mkfifo((dir + "/config/korrin/korrin.conf").c_str(), 0600), 0);
    const std::string env = "XDG_CONFIG_HOME='" + dir + "/config' XDG_STATE_HOME='" + dir + "/state' KORRIN_HEADLESS=1 ";
    // The timeout turns a hang into a failure, as it ends the game after 60 seconds with a status
    // other than 0.
    ASSERT_EQ(Run("cd '" + std::string(KORRIN_BIN_DIR) + "' && " + env + "timeout 60 ./korrin --frames 5 2> '" + dir +
                  "/err.txt'"),
              0);
    std::ifstream err(dir + "/err.txt");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[" + dir + "/config/korrin/korrin.conf]は通常のファイルではないため読みません\n"), std::string::npos)
        << text;
    // The start message shows that the game went on after refusing the file.
    EXPECT_NE(text.find("開始"), std::string::npos) << text;
}

TEST_F(Programs, GameExitStatusTellsAFailedStartFromAChosenEnd) {
    // Nothing of the caller's desktop: no display, no session, folders of the test's own;
    // and a network namespace of its own, since the one-copy check is an abstract
    // socket there and any other game running on this machine would end ours at once.
    if (Run("unshare -rn true 2>/dev/null") != 0) GTEST_SKIP() << "unshare -rn is not allowed here";
    // The string ends inside the argument list of env, so a case can add assignments before the
    // program name; the first one puts KORRIN_HEADLESS back this way. LANG=C selects the Japanese
    // messages that two of the cases look for.
    const std::string env = "cd '" + kBuild + "/bin' && unshare -rn env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                            "-u KORRIN_HEADLESS -u KORRIN_LANGUAGE -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C "
                            "XDG_RUNTIME_DIR='" + dir + "' XDG_CONFIG_HOME='" + dir +
                            "/config' XDG_STATE_HOME='" + dir + "/state' XDG_DATA_HOME='" + dir + "/data' ";
    const struct {
        std::string command;
        int status;
        std::string says;
    } cases[] = {
        {env + "KORRIN_HEADLESS=1 ./korrin --frames 3", 0, "メインスレッド終了関数終端"},  // closed as a player closes it
        {env + "./korrin --frames 3", 1, "ウインドウの作成に失敗しました"},                 // no display: it never ran
        {env + "./korrin --frames", 2, "--frames needs a number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.command + " > '" + dir + "/out.txt' 2>&1"), c.status) << c.command;
        std::ifstream in(dir + "/out.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << c.command << "\n" << text;
    }
}

TEST_F(Programs, PlaytestRunsTheProgramAndWritesItsShots) {
    // Each line gives a frame and a key, with + for down and - for up: Space is held from frame 3
    // to 4 and Left from 5 to 8. The joystick button is not released again.
    WriteFile("script.txt", "# skip the logo, then hold Left\n3 +SPACE\n4 -SPACE\n5 +LEFT\n8 -LEFT\n9 +JOY0_BUTTON3\n");
    // The second shot is taken at frame 40 of 40, so the last frame still counts. A shot beyond
    // the end is an error, as the next test shows with 20 of 10.
    std::string cmd = "'" + kPlaytest + "' --data '" + dir + "' --frames 40 --script '" + dir +
                      "/script.txt' --shot 10:'" + dir + "/a.png' --shot 40:'" + dir +
                      "/b.png' --log '" + dir + "/log.txt'";
    EXPECT_EQ(Run(cmd), 0);
    struct stat st;
    EXPECT_EQ(stat((dir + "/a.png").c_str(), &st), 0);
    EXPECT_GT(st.st_size, 100);
    EXPECT_EQ(stat((dir + "/b.png").c_str(), &st), 0);
    std::ifstream log(dir + "/log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("開始"), std::string::npos);
    EXPECT_NE(text.find("メインスレッド終了関数終端"), std::string::npos);
}

TEST_F(Programs, PlaytestRejectsBadInputWithExitCodeTwo) {
    // One fault in each script: an unknown key name, a frame that is no number, a key without its
    // sign, and a joystick number that is not accepted.
    WriteFile("bad1.txt", "5 +NOSUCHKEY\n");
    WriteFile("bad2.txt", "five +SPACE\n");
    WriteFile("bad3.txt", "5 SPACE\n");
    WriteFile("bad4.txt", "5 +JOY9_UP\n");
    const std::string base = "'" + kPlaytest + "' --data '" + dir + "' ";
    // After the scripts come a missing script file, zero frames, a shot past the last frame, a
    // shot without a frame number, an unknown option, no --frames at all, and a data folder that
    // does not exist.
    const std::string cases[] = {
        base + "--frames 10 --script '" + dir + "/bad1.txt'",
        base + "--frames 10 --script '" + dir + "/bad2.txt'",
        base + "--frames 10 --script '" + dir + "/bad3.txt'",
        base + "--frames 10 --script '" + dir + "/bad4.txt'",
        base + "--frames 10 --script '" + dir + "/missing.txt'",
        base + "--frames 0",
        base + "--frames 10 --shot 20:x.png",
        base + "--frames 10 --shot x.png",
        base + "--frames 10 --bogus",
        base,
        "'" + kPlaytest + "' --data '" + dir + "/nowhere' --frames 10",
    };
    for (const std::string& c : cases) EXPECT_EQ(Run(c + " 2>/dev/null"), 2) << c;
}

}  // namespace
