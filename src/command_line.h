// command_line.h - korrin's options. They act over the settings file and the
// environment, for this run only.
#pragma once
#include <string>

// Reads the options into the settings (plat::MutableSettings). Returns -1 when
// the game is to start; otherwise the exit code at once: 0 after --help or
// --version (printed on standard output), 2 for a bad option (message and usage
// on standard error).
int ReadCommandLine(int argc, char** argv);

// What --help prints: the options, the environment, where the files live and the
// keys in force.
std::string HelpText();

// Starts the log file when the settings ask for one ($XDG_STATE_HOME/korrin/korrin.log).
void StartRequestedLog();
