// record_list.cpp - reading and writing replay files. Reading is bounded (line
// length, line count, total size) because the file may come from anywhere;
// writing goes through a temporary file and a rename, so a crash or a full disk
// never leaves half a replay where the old one was.
#include "game/race/record_list.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"

bool RecordList::IsAtEnd() const {
    return cursor < 0 || static_cast<size_t>(cursor) >= lines.size();
}

bool RecordList::Next() {
    if (cursor < 0x7FFFFFFF) cursor += 1;
    return !IsAtEnd();
}

bool RecordList::Seek(int n) {
    cursor = n;
    return !IsAtEnd();
}

bool RecordList::Get(std::string& out) const {
    if (IsAtEnd()) return false;
    out = lines[static_cast<size_t>(cursor)];
    return true;
}

void RecordList::Append(const std::string& line) { lines.push_back(line); }

bool RecordList::Load() {
    lines.clear();
    std::FILE* file = plat::OpenDataFile(plat::DataFilePath(fileName.c_str()));
    if (file == nullptr) return false;

    std::string piece;
    size_t total = 0;
    bool truncated = false;
    // True right after a piece of kMaxLineLength was cut: a line break that
    // follows it ends that piece and starts no empty line of its own.
    bool afterFullPiece = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\r') {
            // CR LF (a file written on Windows) and a CR at the very end are line
            // ends; a lone CR elsewhere is text.
            int next = std::getc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next == EOF) {
                break;
            } else {
                std::ungetc(next, file);
            }
        }
        if (c == '\n') {
            if (!afterFullPiece) lines.push_back(piece);
            piece.clear();
            afterFullPiece = false;
        } else {
            afterFullPiece = false;
            piece.push_back(static_cast<char>(c));
            if (piece.size() == kMaxLineLength) {
                lines.push_back(piece);
                piece.clear();
                afterFullPiece = true;
            }
        }
        if (++total >= kMaxCharacters || lines.size() >= kMaxLines) {
            truncated = true;
            break;
        }
    }
    // The last line has no break after it (an empty one when the file ends with a break).
    if (!truncated && !afterFullPiece) lines.push_back(piece);
    std::fclose(file);
    if (truncated) {
        DebugLog("リプレイファイル[%s]が大きすぎます。先頭だけを読みます\n", plat::LogText(fileName).c_str());
    }
    return true;
}

namespace {

// A save writes "." + name + kTemporaryMarker + six letters or digits (mkstemp's
// part): hidden, and with a marker no player would type, so that the cleaning
// below can never take a file of the player's for one of ours.
constexpr char kTemporaryMarker[] = ".korrin-saving-";
constexpr size_t kMarkerLength = sizeof kTemporaryMarker - 1;

std::string TemporaryPattern(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    return fileName.substr(0, at) + "." + fileName.substr(at) + kTemporaryMarker + "XXXXXX";
}

bool IsTemporaryOf(const std::string& entry, const std::string& base) {
    const size_t head = 1 + base.size() + kMarkerLength;
    if (entry.size() != head + 6 || entry[0] != '.' || entry.compare(1, base.size(), base) != 0) return false;
    if (entry.compare(1 + base.size(), kMarkerLength, kTemporaryMarker) != 0) return false;
    for (size_t i = head; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// A save cut short (the program killed while it wrote) leaves its temporary
// behind; the next save of the same file removes such leftovers, and nothing else.
void RemoveStaleTemporaries(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = readdir(dir)) {
        if (!IsTemporaryOf(e->d_name, base)) continue;
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

namespace {
thread_local std::string lastSaveFailure;

bool Refuse(const std::string& fileName, const char* why) {
    lastSaveFailure = why;
    DebugLog("リプレイファイル[%s]を書き込めません: %s\n", plat::LogText(fileName).c_str(), why);
    return false;
}
}  // namespace

const std::string& RecordList::LastSaveFailure() { return lastSaveFailure; }

bool RecordList::Save() const {
    lastSaveFailure.clear();
    // No file named: there was no folder of the player's own to keep it in.
    if (fileName.empty()) return Refuse(fileName, plat::Tr("record", "記録を置くフォルダを作れません"));
    RemoveStaleTemporaries(fileName);
    // The temporary file lies beside the target, so the rename stays on one file system.
    const std::string tempName = TemporaryPattern(fileName);
    std::vector<char> pattern(tempName.begin(), tempName.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        lastSaveFailure = std::strerror(errno);
        DebugLog("リプレイファイル[%s]を作成できません: %s\n", plat::LogText(fileName).c_str(), lastSaveFailure.c_str());
        return false;
    }
    fchmod(fd, 0644);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        lastSaveFailure = std::strerror(errno);
        close(fd);
        unlink(pattern.data());
        DebugLog("リプレイファイル[%s]を作成できません\n", plat::LogText(fileName).c_str());
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < lines.size() && ok; ++i) {
        if (i > 0 && std::fputc('\n', file) == EOF) ok = false;
        if (ok && !lines[i].empty() &&
            std::fwrite(lines[i].data(), 1, lines[i].size(), file) != lines[i].size()) {
            ok = false;
        }
    }
    if (ok && std::fflush(file) != 0) ok = false;
    if (ok && fsync(fileno(file)) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    if (ok && std::rename(pattern.data(), fileName.c_str()) != 0) ok = false;
    if (!ok) {
        int error = errno;
        unlink(pattern.data());
        lastSaveFailure = std::strerror(error);
        DebugLog("リプレイファイル[%s]を書き込めません: %s\n", plat::LogText(fileName).c_str(), lastSaveFailure.c_str());
        return false;
    }
    return true;
}
