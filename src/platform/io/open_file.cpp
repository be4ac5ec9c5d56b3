// open_file.cpp - the one opener of the files the game reads: regular files
// only, refused at once otherwise, and small files read whole within a cap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"

namespace plat {

namespace {

// The one way the game opens a file to read: a regular file (symbolic links
// followed) or nothing. Non-blocking, so that opening a FIFO returns at once
// instead of waiting for a writer; the check on what was opened then refuses
// it. refusal: the log line for a file that exists but is refused, else empty.
std::FILE* OpenRegular(const std::string& nativePath, std::string& refusal) {
    refusal.clear();
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            refusal = "[" + LogText(nativePath) + "]を読めません: " + std::strerror(errno) + "\n";
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refusal = "[" + LogText(nativePath) + "]は通常のファイルではないため読みません\n";
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace

std::FILE* OpenDataFile(const std::string& nativePath) {
    std::string refusal;
    std::FILE* f = OpenRegular(nativePath, refusal);
    if (!refusal.empty()) DebugOut(refusal.c_str());
    return f;
}

SmallFile ReadSmallFile(const std::string& nativePath, size_t maxBytes, std::string& text, std::string& refusal) {
    text.clear();
    std::FILE* f = OpenRegular(nativePath, refusal);
    if (f == nullptr) return refusal.empty() ? SmallFile::Missing : SmallFile::Refused;
    const std::string tooLarge =
        "[" + LogText(nativePath) + "]は大きすぎるため読みません (上限 " + std::to_string(maxBytes) + " バイト)\n";
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) {
        std::fclose(f);
        refusal = tooLarge;
        return SmallFile::Refused;
    }
    // One byte more than allowed tells a file at the limit from one beyond it,
    // also where the size the system gives is not the truth (/proc, a file still growing).
    text.resize(maxBytes + 1);
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || n > maxBytes) {
        text.clear();
        text.shrink_to_fit();
        refusal = failed ? "[" + LogText(nativePath) + "]を読めません\n" : tooLarge;
        return SmallFile::Refused;
    }
    text.resize(n);
    return SmallFile::Read;
}

}  // namespace plat
