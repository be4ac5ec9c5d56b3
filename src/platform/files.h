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
// The native path of a data file named Windows-style ('\\' or '/' between
// folders). When no file has the exact name, each part of the path is matched
// without regard to case in its folder, as on the system the game was made for
// ("GREEN.BMP" finds "Green.bmp"); an exact name always wins (also one that holds
// a '\\' itself), and among several case-insensitive matches the first in byte
// order. Nothing found: NativePath.
std::string DataFilePath(const char* path);
// The current directory as the system gives it; empty when it cannot be read.
std::string CurrentDirectory();

// The per-user folders of the game (XDG base directories, each ending in
// "/korrin"): Config $XDG_CONFIG_HOME (default ~/.config), Data $XDG_DATA_HOME
// (~/.local/share), State $XDG_STATE_HOME (~/.local/state). A variable that is
// empty or not an absolute path is ignored. Empty when no home folder is known.
enum class UserFolder { Config, Data, State };
std::string UserFolderPath(UserFolder which);
// Makes the folder and the missing ones above it; the new ones get mode 0700.
// True when the folder exists afterwards.
bool MakePrivateFolder(const std::string& path);
// Whether this user may create files in the folder: the system must allow it and
// the folder's own permission bits must grant it (root does not override them
// here, so a folder that was made read-only is treated as such even for root).
bool FolderIsWritable(const std::string& path);
// Whether the game keeps the files it writes in its working folder: when that is
// writable (FolderIsWritable) and is not the data folder of an installed copy
// (P/share/games/korrin beside the program's P/lib/games/korrin), which belongs to the
// system even where this user, root, may write to it.
bool WritesInWorkingFolder();
// Where the game keeps a file that it writes and reads back (the recorded race):
// `name` in the working folder when WritesInWorkingFolder, as in a development
// tree; otherwise in the user's data folder (made when needed), or in the
// default one (~/.local/share/korrin) when $XDG_DATA_HOME's cannot be made or
// written. Empty when neither can: the caller refuses to write.
std::string WritableFilePath(const std::string& name);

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
// for a writer, and logged, as is a file that exists but cannot be opened. Null
// when it does not open or is refused.
std::FILE* OpenDataFile(const std::string& nativePath);

// A whole small file (settings, pad mappings) read through the same opener: one
// larger than maxBytes is refused whole before any of it is used. Missing: no
// such file; Refused: not a regular file, too large or unreadable, with the log
// line that says so in refusal (for the caller to log; empty otherwise).
enum class SmallFile { Read, Missing, Refused };
SmallFile ReadSmallFile(const std::string& nativePath, size_t maxBytes, std::string& text, std::string& refusal);
// What the game reads at most of a settings or mappings file.
constexpr size_t kMaxSettingsFileBytes = size_t(1) << 20;

}  // namespace plat
