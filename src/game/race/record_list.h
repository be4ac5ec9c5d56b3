// record_list.h - a list of text lines with a cursor, bound to a file name: the
// replay file of one car (two number lines, then one two-character line per step).
#pragma once
#include <string>
#include <vector>

class RecordList {
public:
    // A line read from a file holds at most this many characters; a longer line
    // comes back in pieces of this length.
    static constexpr size_t kMaxLineLength = 999;
    // A replay file is outside input: past these bounds Load stops reading.
    static constexpr size_t kMaxLines = 2000000;          // more than a day of steps
    static constexpr size_t kMaxCharacters = 64u << 20;   // 64 MiB of line text

    bool IsAtEnd() const;
    bool Next();
    bool Seek(int n);
    // Copies the current line into out; at the end returns false and leaves out alone.
    bool Get(std::string& out) const;
    void Append(const std::string& line);
    void SetFileName(const std::string& name) { fileName = name; }

    // Replaces the lines with those of the file ("\n" or "\r\n" between lines).
    // The cursor is not changed. False, with no lines, when the file cannot be opened.
    bool Load();
    // Writes the lines with "\n" between them and none after the last, through a
    // temporary file beside the target that replaces it only once complete.
    // False (and logged) when the file cannot be written, or no file is named.
    bool Save() const;
    // Why the last Save of this thread failed, as the player may be told it.
    static const std::string& LastSaveFailure();

    std::string fileName;
    std::vector<std::string> lines;
    int cursor = 0;
};
