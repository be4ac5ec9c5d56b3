// diagnostics.h - the library's two report channels (debug log, message boxes)
// and the data folder. The bottom of the library: every module may use it.
#pragma once
#include <atomic>

// 1 while a library message box is on the screen (either thread shows one); key
// queries answer 0 meanwhile.
extern std::atomic<int> modalBoxOpen;

// Formats like printf into 256 bytes (cut to fit) and writes it to the debug output.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats and shows a modal error box titled "メッセージ"; modalBoxOpen is set meanwhile.
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Yes/No box titled "確認" (text not formatted); returns kIdYes or kIdNo.
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
int AskConfirm(const char* text);
// Fills a 256-byte buffer with the data folder: the current directory.
void GetDataDirectory(char* buffer);
