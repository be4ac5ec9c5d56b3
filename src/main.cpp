// korrin - program entry: the settings (file, environment, options), then the game
// library, which owns the start-up, the frame loop and the shutdown, and runs the
// game handed to it here.
#include "app/entry.h"
#include "command_line.h"
#include "game/flow/game_thread.h"
#include "game/race/step_log.h"
#include "platform/backend.h"
#include "app/game_settings.h"

int main(int argc, char** argv) {
    const std::vector<std::string> problems = LoadSettings();
    const int exitCode = ReadCommandLine(argc, argv);
    if (exitCode >= 0) return exitCode;
    StartRequestedLog();
    for (const std::string& p : problems) plat::DebugOut(p.c_str());
    StartStepLogFromEnvironment();
    return KorrinMain(KorrinGame());
}
