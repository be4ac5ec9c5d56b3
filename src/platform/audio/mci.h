// mci.h - an MCI-style command-string device: "open "PATH" type sequencer alias
// MIDI", "play MIDI from 0 notify", "status MIDI mode" and the rest that the music
// calls send. MIDI files play through FluidSynth into our mixer; "notify" posts
// msg::McINotify to the main window when a piece ends (McINotifySuccessful) or is
// cut short (aborted, superseded). There is no CD drive and no movie player, so
// opening "cdaudio" or a movie fails. A path is only ever opened as a file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::mci {

// Error codes (0 is success). The callers only test for zero.
enum : uint32_t {
    kOk = 0,
    kErrUnknownCommand = 261,
    kErrNoSuchDevice = 263,     // alias not open
    kErrCannotOpen = 266,       // no driver for that kind (CD, movie)
    kErrMissingArgument = 267,
    kErrFileNotFound = 275,
    kErrBadKeyword = 259,
    kErrAliasInUse = 289,
    kErrBadFile = 296,          // not a Standard MIDI File
};

// Notification codes carried in wParam of msg::McINotify.
constexpr uintptr_t kNotifySuccessful = 1, kNotifySuperseded = 2, kNotifyAborted = 4;

// Runs one command. A reply ("playing", "stopped", a number) is written to reply
// (cut to replySize - 1 characters) when the command has one; on failure the
// reply buffer is left alone. Safe from any thread.
uint32_t SendString(const char* command, char* reply = nullptr, size_t replySize = 0);

}  // namespace plat::mci
