// files.cpp - Windows-style paths made native, the current directory, directory
// search with '*' and '?', and the registry of resources compiled into the program.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/backend.h"

namespace plat {

// Turns the game's Windows-style names into native paths and decides where files are read and
// written. Reading goes through DataFilePath, which repairs separators and letter case against
// what is really on disk. Writing goes through WritableFilePath, which prefers the working folder
// and otherwise creates and checks a folder under the user's home. Searches list a folder with
// FindFileEntries, and FindFiles filters that list. The resource registry stands apart: a map
// filled and queried by name under its own lock. Failures come back as empty strings, empty lists
// or false, so callers must test for them.
std::string NativePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals part but for case; empty when there is none.
std::string CaseInsensitiveEntry(const std::string& dir, const std::string& part) {
    // When several entries differ only in case, the smallest in byte order wins, so the answer
    // does not depend on the order readdir happens to give.
    std::string found;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return found;
    while (dirent* e = readdir(d))
        if (strcasecmp(e->d_name, part.c_str()) == 0 && (found.empty() || found > e->d_name)) found = e->d_name;
    closedir(d);
    return found;
}

}  // namespace

// Walks the path one component at a time and replaces just those components that do not exist as
// spelt. With data/foo.txt on disk, "DATA\\Foo.TXT" becomes "DATA/Foo.TXT", then "data", then
// "data/foo.txt".
std::string DataFilePath(const char* path) {
    // A name that exists as given wins, even one with a '\\' in it.
    if (path != nullptr && *path != '\0' && Exists(path)) return path;
    const std::string native = NativePath(path);
    if (native.empty() || Exists(native)) return native;
    std::string out;
    size_t at = 0;
    if (native[0] == '/') out = "/", at = 1;
    while (at <= native.size()) {
        size_t end = native.find('/', at);
        if (end == std::string::npos) end = native.size();
        const std::string part = native.substr(at, end - at);
        if (!part.empty() && part != "." && part != ".." && !Exists(out + part)) {
            const std::string match = CaseInsensitiveEntry(out.empty() ? "." : out, part);
            // One component without a match gives up the whole repair: the caller gets its own
            // spelling with slashes turned, not a half-corrected path. A file still to be created
            // therefore keeps the name it was given.
            if (match.empty()) return native;
            out += match;
        } else {
            out += part;
        }
        if (end < native.size()) out += '/';
        at = end + 1;
    }
    return out;
}

std::string CurrentDirectory() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return std::string();
    return buf;
}

namespace {

// HOME counts only when absolute; otherwise the password database is asked under the same
// condition. Empty when neither gives an absolute path.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::string();
}

// The effective group is tested separately because getgroups need not include it in its list.
bool InGroup(gid_t gid) {
    if (gid == getegid()) return true;
    gid_t groups[256];
    int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == gid) return true;
    return false;
}

}  // namespace

std::string UserFolderPath(UserFolder which) {
    const char* variable = "XDG_CONFIG_HOME";
    const char* fallback = "/.config";
    if (which == UserFolder::Data) {
        variable = "XDG_DATA_HOME";
        fallback = "/.local/share";
    } else if (which == UserFolder::State) {
        variable = "XDG_STATE_HOME";
        fallback = "/.local/state";
    }
    // Relative values are invalid by the XDG rules, and would make the folder
    // depend on where the game was started.
    const char* v = std::getenv(variable);
    std::string base = v != nullptr && v[0] == '/' ? std::string(v) : std::string();
    if (base.empty()) {
        const std::string home = HomeFolder();
        // Without a home there is no default to build, and the empty result tells the caller so;
        // MakePrivateFolder refuses an empty path.
        if (home.empty()) return std::string();
        base = home + fallback;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/korrin";
}

// Creates missing parents first by calling itself on the path up to the last slash. An existing
// folder ends the recursion and keeps its permissions; only folders made here get mode 0700.
bool MakePrivateFolder(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(path.substr(0, slash))) return false;
    // EEXIST is no failure: another process may have made the folder since the stat above. The
    // second stat makes sure that what stands there is a folder and not a file.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

// Both access and the mode bits must agree. For root, access grants writing whatever the bits say,
// so the bits are read as for an ordinary user. Just one class decides, as in the kernel: an owner
// without the write bit gets false even if group or others have it.
bool FolderIsWritable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (access(path.c_str(), W_OK | X_OK) != 0) return false;  // read-only mounts, ACLs
    if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

namespace {

bool IsInstalledDataFolder(const std::string& folder) {
#ifdef KORRIN_DATA_FROM_GAME
    char exe[PATH_MAX];
    // readlink does not terminate its result, hence the byte kept free and the zero written at
    // exe[n].
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    std::string data = exe;
    data = data.substr(0, data.rfind('/') + 1) + KORRIN_DATA_FROM_GAME;
    char a[PATH_MAX], b[PATH_MAX];
    // Both sides are resolved first, so "." and a path through symbolic links compare equal when
    // they lead to the same folder. A path that cannot be resolved counts as not installed.
    return realpath(folder.c_str(), a) != nullptr && realpath(data.c_str(), b) != nullptr && std::strcmp(a, b) == 0;
#else
    (void)folder;
    return false;
#endif
}

}  // namespace

bool WritesInWorkingFolder() { return FolderIsWritable(".") && !IsInstalledDataFolder("."); }

// Returns the bare name when the working folder takes writes, otherwise an absolute path in the
// first folder that can be made and written. An empty string means that no place was found. The
// file itself is neither created nor checked.
std::string WritableFilePath(const std::string& name) {
    if (WritesInWorkingFolder()) return name;
    // $XDG_DATA_HOME/korrin, then the default that the variable stands in for;
    // never the working folder, which here is the installed data (or read-only).
    std::vector<std::string> folders = {UserFolderPath(UserFolder::Data)};
    if (const std::string home = HomeFolder(); !home.empty()) folders.push_back(home + "/.local/share/korrin");
    for (const std::string& dir : folders)
        if (!dir.empty() && MakePrivateFolder(dir) && FolderIsWritable(dir)) return dir + "/" + name;
    return std::string();
}

namespace {

// On a mismatch the last star swallows one more character and matching restarts behind it. "*ab"
// against "aab": the star first takes nothing, 'a' fits, 'b' fails on the second 'a'; the star
// then takes one 'a' and "ab" fits. Earlier stars never need to be revisited. A dot is an ordinary
// character, so "*.*" requires one in the name.
bool WildMatch(const char* pat, const char* s) {
    // Iterative '*' matching with backtracking to the last star.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*pat == '*') {
            star = pat++;
            resume = s;
        } else if (*pat == '?' ||
                   std::tolower(static_cast<unsigned char>(*pat)) ==
                       std::tolower(static_cast<unsigned char>(*s))) {
            ++pat;
            ++s;
        } else if (star) {
            pat = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    // Stars left over may match nothing; anything else left in the pattern means the name was too
    // short.
    return *pat == '\0';
}

}  // namespace

std::vector<std::string> FindFiles(const char* pattern) {
    // The entries are sorted by name already; the plain files among them are these.
    std::vector<std::string> names;
    for (const FoundFile& f : FindFileEntries(pattern))
        if (!f.directory) names.push_back(f.name);
    return names;
}

// Wildcards work in the last component only; the folder before it is opened exactly as spelt, with
// no search for another case. A null pattern or one ending in a slash leaves an empty mask, which
// matches no entry.
std::vector<FoundFile> FindFileEntries(const char* pattern) {
    std::string p = NativePath(pattern);
    std::string dir = ".", mask = p;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
        // A slash at position 0 means the root itself; the substring before it would be empty.
        dir = slash == 0 ? "/" : p.substr(0, slash);
        mask = p.substr(slash + 1);
    }
    std::vector<FoundFile> found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        if (!WildMatch(mask.c_str(), e->d_name)) continue;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows symbolic links, so a link is reported as its target, and one that leads
        // nowhere is skipped.
        if (stat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        FoundFile f;
        f.name = name;
        f.directory = S_ISDIR(st.st_mode);
        // Looks at the owner's write bit alone, which is not the same as whether this process may
        // write the file.
        f.readOnly = (st.st_mode & S_IWUSR) == 0;
        f.hidden = name[0] == '.';
        f.writeTime = static_cast<long long>(st.st_mtime);
        f.size = static_cast<long long>(st.st_size);
        found.push_back(f);
    }
    closedir(d);
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    return found;
}

namespace {
struct Registry {
    std::mutex lock;
    std::map<std::string, Resource> entries;
};
Registry& Resources() {
    // Built on first use, so a registration that runs during static initialisation finds it ready,
    // and never deleted, so lookups during exit still work.
    static Registry* r = new Registry;
    return *r;
}
}  // namespace

void RegisterResource(const char* name, const void* data, size_t size) {
    std::lock_guard<std::mutex> g(Resources().lock);
    // A name registered again replaces the earlier entry.
    Resources().entries[name] = Resource{data, size};
}

Resource FindResource(const char* name) {
    std::lock_guard<std::mutex> g(Resources().lock);
    auto it = Resources().entries.find(name ? name : "");
    return it == Resources().entries.end() ? Resource{} : it->second;
}

}  // namespace plat
