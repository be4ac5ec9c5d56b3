// files.cpp - Windows-style paths made native, the current directory, directory
// search with '*' and '?', and the registry of resources compiled into the program.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/backend.h"

namespace plat {

std::string NativePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string CurrentDirectory() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return std::string();
    return buf;
}

namespace {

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

std::vector<FoundFile> FindFileEntries(const char* pattern) {
    std::string p = NativePath(pattern);
    std::string dir = ".", mask = p;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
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
        if (stat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        FoundFile f;
        f.name = name;
        f.directory = S_ISDIR(st.st_mode);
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
    static Registry* r = new Registry;
    return *r;
}
}  // namespace

void RegisterResource(const char* name, const void* data, size_t size) {
    std::lock_guard<std::mutex> g(Resources().lock);
    Resources().entries[name] = Resource{data, size};
}

Resource FindResource(const char* name) {
    std::lock_guard<std::mutex> g(Resources().lock);
    auto it = Resources().entries.find(name ? name : "");
    return it == Resources().entries.end() ? Resource{} : it->second;
}

std::FILE* OpenDataFile(const std::string& nativePath) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for
    // a writer; the check on what was opened then refuses it.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        const std::string line = "[" + nativePath + "]は通常のファイルではないため読みません\n";
        DebugOut(line.c_str());
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace plat
