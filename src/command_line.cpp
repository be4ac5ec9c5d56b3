// command_line.cpp - korrin's options, its --help, and the log file.
#include "command_line.h"

#include <cstdio>
#include <cstdlib>

#include "app/entry.h"
#include "game/flow/net_play.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/settings.h"

#ifndef KORRIN_VERSION
#define KORRIN_VERSION "development"
#endif

namespace {

std::string LogPath() {
    const std::string folder = plat::UserFolderPath(plat::UserFolder::State);
    return folder.empty() ? std::string() : folder + "/korrin.log";
}

std::string OrUnknown(const std::string& path) { return path.empty() ? "(no home folder)" : path; }

std::string KeyName(int virtualKey) {
    const std::string name = plat::KeyNameOfVirtualKey(virtualKey);
    return name.empty() ? "?" : name;
}

std::string PlayerLine(int player) {
    const plat::PlayerKeys& k = plat::CurrentSettings().keys[player];
    std::string views;
    for (int v = 0; v < 4; ++v) views += (v ? " " : "") + KeyName(k.view[v]);
    return "  player " + std::to_string(player + 1) + ": steer " + KeyName(k.left) + " / " + KeyName(k.right) +
           ", menu up/down " + KeyName(k.up) + " / " + KeyName(k.down) + ", throttle and confirm " +
           KeyName(k.throttle) + ", brake and cancel " + KeyName(k.brake) + ", views " + views + "\n";
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "korrin: %s\nTry 'korrin --help'.\n", message.c_str());
    return 2;
}

}  // namespace

std::string HelpText() {
    const std::string config = plat::UserFolderPath(plat::UserFolder::Config);
    const std::string data = plat::UserFolderPath(plat::UserFolder::Data);
    const std::string here = plat::CurrentDirectory();
    const std::string record =
        plat::WritesInWorkingFolder() ? here + "/zzz.txt" : OrUnknown(data.empty() ? data : data + "/zzz.txt");
    return std::string("usage: korrin [options]\n"
                       "VELGRANE, a flying-car racing game for one player or two on a split screen.\n"
                       "\n"
                       "options:\n"
                       "  --windowed     play in a 640 x 480 window\n"
                       "  --fullscreen   play full screen (the default)\n"
                       "  --log          also write the debug output to the log file (below)\n"
                       "  --frames N     close the game after N frames (a quick check of an install)\n"
                       "  --net          choose a network session first (create one, or join one on the LAN);\n"
                       "                 \"Sumple VS\" then races the other machine\n"
                       "  --net HOST[:PORT]  join the session hosted at HOST (port 28764 unless given)\n"
                       "  --net-input-delay STEPS  steps from a key to its effect in a networked race (1-20, default 3)\n"
                       "  --language auto|ja|en  the language of the texts (auto: the locale's, LANG and the like)\n"
                       "  --version      print the version\n"
                       "  -h, --help     print this text\n"
                       "\n"
                       "environment (over the settings file, under the options):\n"
                       "  KORRIN_WINDOWED=1   a window instead of full screen\n"
                       "  KORRIN_SCALE=sharp|smooth|nearest   how the picture is scaled to the screen\n"
                       "  KORRIN_LANGUAGE=auto|ja|en   the language of the texts\n"
                       "  KORRIN_HEADLESS=1   no window, no sound device, a virtual clock (tests)\n"
                       "  SDL_GAMECONTROLLERCONFIG   more game controller mappings\n"
                       "\n"
                       "files:\n"
                       "  game data       ") +
           here + "\n" +
           "  settings        " + OrUnknown(config.empty() ? config : config + "/korrin.conf") + "\n" +
           "  pad mappings    " + OrUnknown(config.empty() ? config : config + "/gamecontrollerdb.txt") + "\n" +
           "  recorded race   " + record + "\n" +
           "  log             " + OrUnknown(LogPath()) + "\n" +
           "\n"
           "language in force: " + plat::LanguageInForce() + " (setting " + plat::CurrentSettings().language + ")\n" +
           "\n"
           "keys in force (Escape ends the game; A ends a race; in a replay, player 1's throttle or brake):\n" +
           PlayerLine(0) + PlayerLine(1);
}

int ReadCommandLine(int argc, char** argv) {
    plat::Settings& settings = plat::MutableSettings();
    // The language first, wherever it stands, so that --help and the messages
    // below come in it.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--language") continue;
        const std::string v = i + 1 < argc ? argv[++i] : "";
        if (!plat::IsLanguageSetting(v))
            return Usage("--language: expected " + plat::LanguageSettingValues() + ", not \"" + v + "\"");
        settings.language = v;
    }
    plat::UseLanguage(settings.language);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("korrin %s\n", KORRIN_VERSION);
            return 0;
        }
        if (arg == "--windowed") {
            settings.fullscreen = false;
        } else if (arg == "--fullscreen") {
            settings.fullscreen = true;
        } else if (arg == "--log") {
            settings.log = true;
        } else if (arg == "--language") {
            ++i;  // taken above
        } else if (arg == "--frames") {
            if (i + 1 >= argc) return Usage("--frames needs a number");
            const std::string v = argv[++i];
            if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos ||
                std::strtoull(v.c_str(), nullptr, 10) == 0)
                return Usage("--frames: expected a positive number, not \"" + v + "\"");
            SetCloseAfterPasses(std::strtoull(v.c_str(), nullptr, 10));
        } else if (arg == "--net") {
            std::string address;
            if (i + 1 < argc && argv[i + 1][0] != '-') address = argv[++i];
            RequestNetPlay(address, NetPlayInputDelay());
        } else if (arg == "--net-input-delay") {
            const std::string v = i + 1 < argc ? argv[++i] : "";
            const int steps = v.size() >= 1 && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos
                                  ? std::atoi(v.c_str())
                                  : 0;
            if (steps < 1 || steps > 20) return Usage("--net-input-delay: expected steps from 1 to 20, not \"" + v + "\"");
            SetNetPlayInputDelay(steps);
        } else {
            return Usage("unknown option \"" + arg + "\"");
        }
    }
    return -1;
}

void StartRequestedLog() {
    if (!plat::CurrentSettings().log) return;
    const std::string folder = plat::UserFolderPath(plat::UserFolder::State);
    if (!plat::MakePrivateFolder(folder) || !plat::StartLogFile(LogPath().c_str()))
        plat::DebugOut(("korrin: cannot write the log file " + OrUnknown(LogPath()) + "\n").c_str());
}
