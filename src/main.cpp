// korrin - program entry: the settings (file, environment, options), then the game
// library, which owns the start-up, the frame loop and the shutdown.
#include "app/command_line.h"
#include "app/entry.h"
#include "platform/settings.h"

int main(int argc, char** argv) {
    plat::LoadSettingsFile();
    const int exitCode = ReadCommandLine(argc, argv);
    if (exitCode >= 0) return exitCode;
    StartRequestedLog();
    return KorrinMain();
}
