// process.h - starting another program ("ShellExecute open"): no shell, no wait.
#pragma once

namespace plat {

// Starts program (a path, relative to workingDir when not absolute) with
// workingDir as its current directory and no arguments, and returns at once
// without waiting for it. False when the program could not be started (missing,
// not executable, or the directory does not exist). Never shows anything.
bool StartProgram(const char* program, const char* workingDir);

// Becomes program (exec, the same process: its output, exit code and end are the
// caller's), with workingDir as the current directory and argv as its arguments
// (argv[0] included, null-terminated). Returns only when that failed, with errno set.
void ReplaceWithProgram(const char* program, const char* workingDir, char* const* argv);

}  // namespace plat
