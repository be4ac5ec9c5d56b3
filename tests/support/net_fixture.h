// net_fixture.h - what the session tests share: the library started headless (so
// the choosers have the shell's main window and its procedure), a discovery port
// of the test's own so that parallel runs never meet, short bounded waits, and
// the scripted choices and answers of the choosers.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "testing/test_host.h"
#include "platform/child_windows.h"
#include "platform/net/session_transport.h"
#include "platform/window.h"

namespace nettest {

// A UDP port nobody on this machine uses now (the kernel's choice).
inline uint16_t FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

inline plat::net::TransportSettings TestSettings() {
    plat::net::TransportSettings s;
    s.discoveryPort = FreeUdpPort();
    s.enumTimeoutMs = 250;
    s.connectTimeoutMs = 800;
    s.replyTimeoutMs = 800;
    s.requestTimeoutMs = 800;
    return s;
}

inline std::vector<plat::headless::ListChoice> Choices(const std::vector<std::string>& texts) {
    std::vector<plat::headless::ListChoice> out;
    for (const std::string& t : texts) out.push_back(plat::headless::ParseListChoice(t));
    return out;
}

inline void Script(const std::vector<std::string>& texts) {
    plat::headless::ScriptListChoices(Choices(texts));
}

inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The local service is the second entry of the connection list.
constexpr const char* kLocal = "1";

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartLibraryForTests(), 1);
        plat::headless::ResetChildWindows();
        settings = TestSettings();
        plat::net::SetTransportSettings(settings);
    }
    void TearDown() override {
        plat::headless::ResetChildWindows();
        StopLibraryForTests();
        plat::net::SetTransportSettings(plat::net::TransportSettings{});
    }
    plat::net::TransportSettings settings;
};

}  // namespace nettest
