// process.h - starting another program ("ShellExecute open"): no shell, no wait.
#pragma once

namespace plat {

// Starts program (a path, relative to workingDir when not absolute) with
// workingDir as its current directory and no arguments, and returns at once
// without waiting for it. False when the program could not be started (missing,
// not executable, or the directory does not exist). Never shows anything.
bool StartProgram(const char* program, const char* workingDir);

}  // namespace plat
