// record_list_test.cpp - replay files: the cursor, the file format, reading
// outside input safely, and saving without ever leaving half a file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/race/record_list.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

// Each test gets its own folder and a record path inside it. Write and Read move raw bytes without
// going through RecordList, so the file format is checked on its own and not merely by Save and
// Load agreeing with each other.
class RecordListFile : public TempFolderTest {
protected:
    RecordListFile() : TempFolderTest("korrin_records_") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        path = dir + "/zzz.txt";
    }
    void TearDown() override {
        chmod(dir.c_str(), 0755);  // a test may have made it read-only
        TempFolderTest::TearDown();
    }
    // Replaces whatever the file held. Binary mode keeps CR and LF as given, and the stream closes
    // on return, so the bytes are in the file before a Load follows.
    void Write(const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Hidden names are included, which is how a leftover temporary shows up. The order is that of
    // readdir, so a test expecting several names must sort them first.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
        return names;
    }
    std::vector<std::string> LoadLines() {
        RecordList list;
        list.SetFileName(path);
        EXPECT_TRUE(list.Load());
        return list.lines;
    }
    std::string path;
};

// With three lines the valid positions are 0 to 2. Next from 2 returns false but still moves on to
// the end, where Get fails and leaves the caller's string as it was.
TEST(RecordList, CursorRules) {
    RecordList list;
    EXPECT_TRUE(list.IsAtEnd());
    std::string out = "kept";
    EXPECT_FALSE(list.Get(out));
    EXPECT_EQ(out, "kept");
    list.Append("3");
    list.Append("7");
    list.Append("u ");
    EXPECT_TRUE(list.Seek(0));
    EXPECT_TRUE(list.Get(out));
    EXPECT_EQ(out, "3");
    EXPECT_TRUE(list.Next());
    EXPECT_TRUE(list.Next());
    EXPECT_TRUE(list.Get(out));
    EXPECT_EQ(out, "u ");
    EXPECT_FALSE(list.Next());
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_FALSE(list.Get(out));
    EXPECT_EQ(out, "u ");
    EXPECT_FALSE(list.Seek(-1));
    EXPECT_FALSE(list.Seek(3));
    EXPECT_TRUE(list.Seek(2));
}

// Line breaks stand between lines only. One after the last line would come back from Load as an
// extra empty step. Trailing blanks belong to a step and must survive.
TEST_F(RecordListFile, SaveWritesLinesWithoutFinalBreakAndLoadGivesThemBack) {
    RecordList list;
    list.SetFileName(path);
    for (const char* line : {"1", "11", "  ", "u ", "*l", "dr", "u*"}) list.Append(line);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Read(), "1\n11\n  \nu \n*l\ndr\nu*");
    EXPECT_EQ(LoadLines(), list.lines);
}

TEST_F(RecordListFile, LoadKeepsTheCursorAndReplacesTheLines) {
    Write("a\nb");
    RecordList list;
    list.SetFileName(path);
    list.Append("old");
    // Position 5 is outside this one-line list, yet the cursor takes it. Load does not rewind, so
    // a reader has to Seek(0) before taking lines from the start.
    list.Seek(5);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.cursor, 5);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"a", "b"}));
}

// A file with n breaks gives n + 1 lines, so an empty file gives one empty line, not none. A CR is
// dropped before LF and at the very end of the file, and kept elsewhere.
TEST_F(RecordListFile, LineBreaksOfBothKinds) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"1\r\n2\r\nu \r\n l", {"1", "2", "u ", " l"}},  // written on Windows
        {"1\n2\n", {"1", "2", ""}},                      // a final break adds an empty step
        {"1\r\n2\r\n", {"1", "2", ""}},
        {"a\rb\n", {"a\rb", ""}},                        // a lone CR is text
        {"ab\r", {"ab"}},
        {"", {""}},
        {"\n\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(LoadLines(), c.lines) << c.bytes;
    }
}

// A break right after a full piece ends that piece and adds no empty line. 999 + 999 + 2
// characters give three lines, while two full pieces and a final break give a third, empty one
// from that break.
TEST_F(RecordListFile, LongLinesComeBackInPiecesOf999) {
    const std::string a(999, 'a'), b(999, 'b');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {a + "\nx", {a, "x"}},               // exactly 999: one line
        {a + "\r\nx", {a, "x"}},
        {a + b + "cc\nx", {a, b, "cc", "x"}},
        {a + b, {a, b}},
        {a + b + "\n", {a, b, ""}},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(LoadLines(), c.lines) << c.bytes.size();
    }
}

TEST_F(RecordListFile, GarbageIsReadAsText) {
    std::string bytes = "3\n\x01\x02\xff\xfe\n";
    // Added separately because a zero byte inside the literal would end the string there. Load
    // must keep it as part of the third line.
    bytes.push_back('\0');
    bytes += "u\n\x80";
    Write(bytes);
    std::vector<std::string> lines = LoadLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "\x01\x02\xff\xfe");
    EXPECT_EQ(lines[2], std::string("\0u", 2));
}

// A failed Load still drops the old lines, so a caller cannot go on with the previous record by
// mistake.
TEST_F(RecordListFile, MissingFileLoadsNothing) {
    RecordList list;
    list.SetFileName(dir + "/none.txt");
    list.Append("old");
    EXPECT_FALSE(list.Load());
    EXPECT_TRUE(list.lines.empty());
    list.Seek(0);
    EXPECT_TRUE(list.IsAtEnd());
}

TEST_F(RecordListFile, SaveThatCannotCreateItsFileFails) {
    RecordList list;
    list.SetFileName(dir + "/no/such/folder/zzz.txt");
    list.Append("1");
    EXPECT_FALSE(list.Save());
}

TEST_F(RecordListFile, SaveReplacesTheOldFileWholeAndLeavesNothingElse) {
    // The old content is far longer than the new three bytes, so any tail left by overwriting in
    // place would show.
    Write("old replay, a long one\n" + std::string(5000, 'x'));
    RecordList list;
    list.SetFileName(path);
    list.Append("2");
    list.Append("3");
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Read(), "2\n3");
    EXPECT_EQ(Entries(), std::vector<std::string>{"zzz.txt"});
}

TEST_F(RecordListFile, SaveRemovesOnlyItsOwnTemporariesOfAnEarlierSaveCutShort) {
    Write("1\n1\n  ");
    // What a save that was killed leaves: the hidden name with the game's marker.
    std::vector<std::string> stale;
    {
        RecordList probe;
        probe.SetFileName(path);
        probe.Append("1");
        // A save in a child killed before its rename leaves exactly that temporary.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child inherits the parent's handling of this signal. The default action makes
            // sure the process dies instead of Save seeing a write error and tidying up.
            signal(SIGXFSZ, SIG_DFL);  // the first write kills it
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            // A limit of zero still lets the file be created but stops its first byte.
            setrlimit(RLIMIT_FSIZE, &none);
            probe.Save();
            // Reached only if the save was not killed. It leaves without running the test
            // framework's teardown in the child.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        for (const std::string& name : Entries())
            if (name != "zzz.txt") stale.push_back(name);
        ASSERT_EQ(stale.size(), 1u) << "the killed save leaves its temporary";
        EXPECT_EQ(stale[0].rfind(".zzz.txt.", 0), 0u) << stale[0];
    }
    std::ofstream(dir + "/.zzz.txt.korrin-saving-a1B2c3") << "1\n";
    // The player's own files beside the record, some shaped like the old temporaries.
    const std::vector<std::string> kept = {
        "zzz.txt.backup", "zzz.txt.myrace", "zzz.txt.bak", "zzz.txt.a1B2c3", "zzz.txt.XXXXXX",
        ".zzz.txt.backup", ".zzz.txt.korrin-saving-a1B2c", ".zzz.txt.korrin-saving-a1-2c3",
        ".other.txt.korrin-saving-a1B2c3", "zzz.txt.korrin-saving-a1B2c3"};
    for (const std::string& name : kept) std::ofstream(dir + "/" + name) << "x";
    RecordList list;
    list.SetFileName(path);
    list.Append("2");
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Read(), "2");
    std::vector<std::string> left = Entries();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    expected.push_back("zzz.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(RecordListFile, FailedSaveKeepsTheOldFile) {
    // Permission bits do not stop root, so the save would succeed there.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    Write("1\n1\n  ");
    // Without write permission on the folder no new name can be created in it, though the record
    // itself stays readable.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    RecordList list;
    list.SetFileName(path);
    list.Append("5");
    EXPECT_FALSE(list.Save());
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(Read(), "1\n1\n  ");
    EXPECT_EQ(Entries(), std::vector<std::string>{"zzz.txt"});
}

TEST_F(RecordListFile, FullDiskFailsAndKeepsTheOldFile) {
    // A file-size limit makes the writes fail part way, as a full disk would.
    Write("1\n1\n  ");
    RecordList list;
    list.SetFileName(path);
    list.Append("5");
    // Together with the first line and its break this makes 1000 bytes, well over the limit of 16.
    // The expected result 1 means Save returned false in the child.
    list.Append(std::string(998, 'y'));
    // A child process with a 16-byte file size limit runs the save.
    EXPECT_EQ(RunWithFileSizeLimit(16, [&] { return list.Save() ? 0 : 1; }), 1);
    EXPECT_EQ(Read(), "1\n1\n  ");
    EXPECT_EQ(Entries(), std::vector<std::string>{"zzz.txt"});
}

TEST_F(RecordListFile, HugeFileIsReadWithinBounds) {
    // A file of 3 million empty lines: the list stops at its line bound.
    {
        std::ofstream out(path, std::ios::binary);
        std::string chunk(1 << 20, '\n');
        for (int i = 0; i < 3; ++i) out << chunk;
    }
    RecordList list;
    list.SetFileName(path);
    EXPECT_TRUE(list.Load());
    // The 3 x 1048576 breaks would make 3145729 lines. Load cuts the list at the bound and still
    // reports success.
    EXPECT_EQ(list.lines.size(), RecordList::kMaxLines);
}

}  // namespace
