// sdl_instance.cpp - the single-instance check of a real machine: an abstract
// UNIX socket named after the class name and the user; the kernel frees it when
// the process ends, so a crashed copy never blocks the next start.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_backend.h"

namespace plat::core {
bool SdlBackend::AnotherInstanceRunning(const char* className) {
    if (instanceSocket_ >= 0) return false;  // this process already holds the name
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
        instanceSocket_ = fd;
        return false;
    }
    int err = errno;
    close(fd);
    return err == EADDRINUSE;
}

}  // namespace plat::core
