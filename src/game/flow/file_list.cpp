// file_list.cpp - the file list and its listing (see file_list.h). The listing
// goes to standard output, where a player running the game from a terminal sees
// which music files were found.
#include "game/flow/file_list.h"

#include <cstdio>
#include <ctime>

#include "platform/files.h"

namespace {

const char* Flag(bool set) { return set ? " Y  " : " N  "; }

}  // namespace

FileList::FileList(const std::string& folder, const std::string& pattern) {
    const std::vector<plat::FoundFile> found = plat::FindFileEntries((folder + pattern).c_str());
    if (found.empty()) return;
    std::printf(".c ファイルのリスト\n\n");
    std::printf("Sub RDO HID SYS ARC  FILE         DATE %25c SIZE\n", ' ');
    std::printf("--- --- --- --- ---  ----         ---- %25c ----\n", ' ');
    for (const plat::FoundFile& f : found) {
        std::printf("%s%s%s%s%s", Flag(f.directory), Flag(f.readOnly), Flag(f.hidden), Flag(f.system),
                    Flag(f.archive));
        const time_t when = static_cast<time_t>(f.writeTime);
        char date[32] = "";
        if (ctime_r(&when, date) == nullptr) date[0] = '\0';
        std::printf(" %-12s %.24s  %9ld\n", f.name.c_str(), date, static_cast<long>(f.size));
        names.push_back(f.name);
    }
    std::fflush(stdout);
}

bool FileList::SetIndex(int n) {
    if (n < 0 || n >= Count()) return false;
    index = n;
    return true;
}

void FileList::Next() {
    if (names.empty()) return;
    index = index + 1 >= Count() ? 0 : index + 1;
}

void FileList::Previous() {
    if (names.empty()) return;
    index = index - 1 < 0 ? Count() - 1 : index - 1;
}

std::string FileList::Current() const {
    if (index < 0 || index >= Count()) return std::string();
    return names[index];
}
