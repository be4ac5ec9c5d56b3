// log_output.cpp - the debug output (standard error and the log file) and
// outside text made safe to quote in it. At the bottom of the platform, with the
// file opener, so that every part of it may log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/backend.h"

namespace plat {

namespace {
std::atomic<std::FILE*> logFile{nullptr};
}  // namespace

void DebugOut(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (std::FILE* f = logFile.load()) {
        std::fputs(text, f);
        std::fflush(f);
    }
}

namespace {

// The length of the UTF-8 sequence at s (at most n bytes), 0 when it is not one.
size_t Utf8Length(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    size_t len;
    uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return 0;
    if (len > n) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // C1 controls are control characters too.
    if (cp >= 0x80 && cp < 0xA0) return 0;
    return len;
}

}  // namespace

std::string LogText(std::string_view text, size_t maxBytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        std::string piece;
        size_t len = Utf8Length(s + i, text.size() - i);
        if (len == 1 && (s[i] < 0x20 || s[i] == 0x7F)) {
            piece = {'\\', 'x', kHex[s[i] >> 4], kHex[s[i] & 15]};
        } else if (len == 0) {
            // A C1 control (two valid bytes) is shown by its bytes; other bytes as U+FFFD.
            if (s[i] == 0xC2 && i + 1 < text.size() && s[i + 1] >= 0x80 && s[i + 1] < 0xA0) {
                piece = {'\\', 'x', kHex[s[i + 1] >> 4], kHex[s[i + 1] & 15]};
                len = 2;
            } else {
                piece = "\xEF\xBF\xBD";
                len = 1;
            }
        } else {
            piece.assign(text.data() + i, len);
        }
        if (out.size() + piece.size() > maxBytes) {
            out += "...";
            break;
        }
        out += piece;
        i += len;
    }
    return out;
}

bool StartLogFile(const char* path) {
    // Non-blocking, so that a FIFO in the log's place is refused at once instead
    // of waiting for a reader; only a regular file becomes the log.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
        close(fd);
        DebugOut(("[" + LogText(path) + "]は通常のファイルではないためログに使いません\n").c_str());
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        return false;
    }
    // One log a run, kept open to its end: a later call keeps the first.
    std::FILE* none = nullptr;
    if (!logFile.compare_exchange_strong(none, f)) std::fclose(f);
    return true;
}

}  // namespace plat
