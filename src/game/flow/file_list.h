// file_list.h - a small cursor over the names of the directory entries that match
// a pattern; building it prints a listing of the matches to standard output.
#pragma once
#include <string>
#include <vector>

class FileList {
public:
    // folder with its separator ("midi\\") and pattern ("*.mid").
    FileList(const std::string& folder, const std::string& pattern);

    int Count() const { return static_cast<int>(names.size()); }
    // Sets index to n when 0 <= n < Count(); otherwise changes nothing.
    bool SetIndex(int n);
    void Next();      // wraps to the first after the last
    void Previous();  // wraps to the last before the first
    // The current name; empty when the list is.
    std::string Current() const;

    int index = 0;
    std::vector<std::string> names;  // without the folder, in the search's order
};
