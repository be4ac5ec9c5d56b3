// launcher - starts the game with its data folder as the working directory.
//
// The development build's launcher (build/launcher) starts bin/korrin below the
// current directory: without arguments it does not wait, shows nothing and always
// ends with 0; with arguments (such as --help) it becomes the game, so that what
// the game prints and its exit code reach the caller.
//
// The installed launcher (P/bin/korrin) finds the game and the data beside its
// own file, so it works from any working directory, and always becomes the game.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

#ifdef KORRIN_INSTALLED_GAME
// The folder of this program's own file (symbolic links resolved).
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string p = path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef KORRIN_INSTALLED_GAME
    (void)argc;  // every argument goes on to the game
    const std::string here = OwnFolder();
    const std::string game = here + "/" KORRIN_INSTALLED_GAME;
    const std::string data = here + "/" KORRIN_INSTALLED_DATA;
    argv[0] = const_cast<char*>(game.c_str());
    plat::ReplaceWithProgram(game.c_str(), data.c_str(), argv);
    std::fprintf(stderr, "korrin: cannot start %s in %s: %s\n", game.c_str(), data.c_str(), std::strerror(errno));
    return 127;
#else
    if (argc > 1) {
        // Relative to the current directory, like the start below.
        char program[] = "./korrin";
        argv[0] = program;
        plat::ReplaceWithProgram(program, "bin", argv);
        return 0;  // no game to start: silent, as without arguments
    }
    // Relative to the current directory, not to this program's own folder; the
    // game's path is relative to the folder it is started in.
    plat::StartProgram("./korrin", "bin");
    return 0;
#endif
}
