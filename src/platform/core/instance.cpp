// instance.cpp - the single-instance check. Real backend: an abstract UNIX socket
// named after the class name and the user; the kernel frees it when the process
// ends, so a crashed copy never blocks the next start. Headless: a flag of its
// own, so that test runs in parallel and a real game never meet.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/window.h"

namespace plat {
namespace {
std::atomic<bool> headlessOtherInstance{false};
int instanceSocket = -1;  // held open for the life of the process
}  // namespace

bool AnotherInstanceRunning(const char* className) {
    if (IsHeadless()) return headlessOtherInstance.load();
    if (instanceSocket >= 0) return false;  // this process already holds the name
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;  // cannot tell: let the game run
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Abstract name: a leading NUL byte, then text; not a file anywhere.
    int n = std::snprintf(addr.sun_path + 1, sizeof(addr.sun_path) - 1, "korrin/%s/%u",
                          className, static_cast<unsigned>(getuid()));
    if (n < 0) n = 0;
    size_t nameLen = std::strlen(addr.sun_path + 1);
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nameLen);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
        instanceSocket = fd;
        return false;
    }
    int err = errno;
    close(fd);
    return err == EADDRINUSE;
}

namespace headless {
void SetAnotherInstanceRunning(bool running) { headlessOtherInstance.store(running); }
}  // namespace headless

}  // namespace plat
