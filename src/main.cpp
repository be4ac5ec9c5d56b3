// korrin - program entry. The game library owns the start-up, the frame loop and
// the shutdown; this file only hands over to it.
#include "app/entry.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;  // the game reads no command line
    return KorrinMain();
}
