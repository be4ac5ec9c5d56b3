// process.cpp - starting another program without a shell: fork, then chdir and
// exec in the child. The launcher compiles this file on its own, so it must need
// nothing but the C library.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace plat {

bool StartProgram(const char* program, const char* workingDir) {
    // A pipe closed on exec tells the parent whether the exec worked, without
    // waiting for the program itself.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // The child is not waited for: ignore its end so that it leaves no zombie
    // while we still run (the launcher ends at once anyway).
    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        // Child. A second fork detaches the game from the starter entirely.
        setsid();
        pid_t game = fork();
        if (game != 0) _exit(game < 0 ? 127 : 0);
        int err = 0;
        if (chdir(workingDir) != 0) {
            err = errno;
        } else {
            char* const argv[] = {const_cast<char*>(program), nullptr};
            execv(program, argv);
            err = errno;
        }
        ssize_t w = write(report[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    return n == 0;  // closed by a successful exec, nothing written
}

void ReplaceWithProgram(const char* program, const char* workingDir, char* const* argv) {
    if (chdir(workingDir) != 0) return;
    execv(program, argv);
}

}  // namespace plat
