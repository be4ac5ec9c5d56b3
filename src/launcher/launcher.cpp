// launcher - starts the game: bin/korrin below the current directory, with that
// folder as its working directory. Does not wait, shows nothing, and always ends
// with 0, whether the game could be started or not.
#include "platform/process.h"

int main() {
    // Relative to the current directory, not to this program's own folder; the
    // game's path is relative to the folder it is started in.
    plat::StartProgram("./korrin", "bin");
    return 0;
}
