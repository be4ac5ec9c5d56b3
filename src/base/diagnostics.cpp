// diagnostics.cpp - the debug log (standard error), the library's message boxes
// and the data folder.
#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/window.h"

std::atomic<int> modalBoxOpen{0};

namespace {

constexpr size_t kFormatBuffer = 256;

// A text cut to the buffer must not end inside a UTF-8 character: drop a partial
// last sequence.
void TrimPartialUtf8(char* text) {
    size_t n = std::strlen(text);
    size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
    if (i == 0) return;
    unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (i - 1) < need) text[i - 1] = '\0';
}

void FormatInto(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) buffer[0] = '\0';
    else if (static_cast<size_t>(n) >= sizeof buffer) TrimPartialUtf8(buffer);
}

}  // namespace

void DebugLog(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatInto(buffer, format, args);
    va_end(args);
    plat::DebugOut(buffer);
}

void ShowError(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatInto(buffer, format, args);
    va_end(args);
    modalBoxOpen.store(1);
    plat::ShowMessageBox(plat::Tr("message box", "メッセージ"), buffer, plat::BoxKind::Ok);
    modalBoxOpen.store(0);
}

int AskConfirm(const char* text) {
    modalBoxOpen.store(1);
    bool yes = plat::ShowMessageBox(plat::Tr("message box", "確認"), text, plat::BoxKind::YesNo);
    modalBoxOpen.store(0);
    return yes ? kIdYes : kIdNo;
}

void GetDataDirectory(char* buffer) {
    const std::string dir = plat::CurrentDirectory();
    // A folder whose name does not fit the 256-byte buffer is still this one: "."
    // names it, so paths built from it stay right.
    if (dir.empty() || dir.size() >= kFormatBuffer) {
        std::memcpy(buffer, ".", 2);
        return;
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
}
