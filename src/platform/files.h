// files.h - the file-system calls of the platform: Windows-style paths (with '\\'
// or '/' as separators) made native, the current directory, directory search,
// and the resources compiled into the program.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// Turns "midi\\BGM-612.mid" into "midi/BGM-612.mid"; other text is kept.
std::string NativePath(const char* path);
// The current directory as the system gives it; empty when it cannot be read.
std::string CurrentDirectory();

// Directory search ("_findfirst"): the names of the plain files in a folder that
// match a pattern with '*' and '?' (e.g. "midi\\*.mid"), sorted by name. Matching
// of the letters is case-insensitive, as on the system the game was made for.
std::vector<std::string> FindFiles(const char* pattern);

// One match of a directory search with what the search reports of it.
struct FoundFile {
    std::string name;        // without the folder
    bool directory = false;  // a folder whose name matches is a match too
    bool readOnly = false;   // no write permission for the owner
    bool hidden = false;     // a name starting with '.'
    bool system = false;     // no such attribute here: always false
    bool archive = false;    // no such attribute here: always false
    long long writeTime = 0; // last write, seconds since 1970 (a time_t)
    long long size = 0;      // bytes
};
// Like FindFiles (same pattern, same order), with attributes, and with matching
// folders as well as plain files.
std::vector<FoundFile> FindFileEntries(const char* pattern);

// Resources of the program: data compiled in, found by name (names without a '.').
struct Resource {
    const void* data = nullptr;
    size_t size = 0;
};
// Registers a resource (the data must outlive the program); a name registered
// again replaces the earlier entry.
void RegisterResource(const char* name, const void* data, size_t size);
// Null data when there is no resource of that name.
Resource FindResource(const char* name);

// Opens a file the game reads as data (replay, mesh, texture, sound, music) for
// reading in binary. Only a regular file (symbolic links followed) is opened;
// anything else (a FIFO, a device, a folder) is refused at once, without waiting
// for a writer, and logged. Null when it does not open or is refused.
std::FILE* OpenDataFile(const std::string& nativePath);

}  // namespace plat
