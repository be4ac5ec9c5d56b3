// playtest_options.cpp - the registry of playtest's options and run hooks.
#include "playtest_options.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// The folder playtest was started in, before --data changes the working directory.
std::string StartFolder() {
    // The lambda runs once, on the first call, so later calls return the same folder even after
    // the working directory has changed. If getcwd fails, "." is kept instead, which follows the
    // current directory.
    static const std::string folder = [] {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
    }();
    return folder;
}
// Makes the first StartFolder call during static initialization, before any option handler can
// run.
const std::string startFolderAtLoad = StartFolder();

// A function-local static is built on first use, so registrars in other files can add options
// whatever order the files' statics are initialized in.
std::vector<PlaytestOption>& Options() {
    static std::vector<PlaytestOption> options;  // filled by static registrars
    return options;
}
std::vector<std::function<int()>>& StartHooks() {
    static std::vector<std::function<int()>> hooks;
    return hooks;
}
std::vector<std::function<int()>>& FinishHooks() {
    static std::vector<std::function<int()>> hooks;
    return hooks;
}
}  // namespace

void RegisterPlaytestOption(PlaytestOption option) { Options().push_back(std::move(option)); }

const PlaytestSettings& CurrentPlaytestSettings() { return playtest_detail::MutableSettings(); }

void AddPlaytestStartHook(std::function<int()> hook) { StartHooks().push_back(std::move(hook)); }
void AddPlaytestFinishHook(std::function<int()> hook) { FinishHooks().push_back(std::move(hook)); }

std::string FromStartFolder(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return StartFolder() + "/" + path;
}

// The nine-character limit, sign included, keeps atoi in range: 999999999 fits a 32-bit int. A
// lone sign is refused, and out is left unchanged on failure.
bool ParseOptionInt(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    const size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return true;
}

namespace playtest_detail {

// The pointer refers into the vector, so registering another option may invalidate it. With
// duplicate names the first registered wins.
const PlaytestOption* FindOption(const std::string& name) {
    for (const PlaytestOption& o : Options())
        if (o.name == name) return &o;
    return nullptr;
}

std::string OptionHelp() {
    std::vector<const PlaytestOption*> sorted;
    for (const PlaytestOption& o : Options()) sorted.push_back(&o);
    std::sort(sorted.begin(), sorted.end(),
              [](const PlaytestOption* a, const PlaytestOption* b) { return a->name < b->name; });
    std::string text;
    for (const PlaytestOption* o : sorted) text += "  " + o->name + " " + o->help + "\n";
    return text;
}

// Stops at the first non-zero result, so the hooks added after it do not run.
int RunStartHooks() {
    for (auto& h : StartHooks())
        if (int rc = h()) return rc;
    return 0;
}

// Runs every hook even after a failure, so that each can clean up, and keeps the first non-zero
// result: 0, 4, 1 gives 4.
int RunFinishHooks() {
    int result = 0;
    for (auto& h : FinishHooks()) {
        int rc = h();
        if (rc != 0 && result == 0) result = rc;
    }
    return result;
}

PlaytestSettings& MutableSettings() {
    static PlaytestSettings settings;
    return settings;
}

}  // namespace playtest_detail
