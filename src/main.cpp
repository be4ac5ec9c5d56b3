// korrin - program entry: the settings (file, environment, options), then the game
// library, which owns the start-up, the frame loop and the shutdown.
#include "app/command_line.h"
#include "app/entry.h"
#include "platform/backend.h"
#include "platform/settings.h"

int main(int argc, char** argv) {
    const std::vector<std::string> problems = plat::LoadSettingsFile();
    const int exitCode = ReadCommandLine(argc, argv);
    if (exitCode >= 0) return exitCode;
    StartRequestedLog();
    for (const std::string& p : problems) plat::DebugOut(p.c_str());
    return KorrinMain();
}
