// host_address_test.cpp - what a player may type as a host, read into its parts
// or refused with its reason; the look-up on its own thread: an IPv4 address
// at once, a name through the resolver, one that never answers given up on.
#include "platform/net/host_address.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using plat::net::HostAddress;
using plat::net::HostAddressError;
using plat::net::HostKind;
using plat::net::LookupState;

// Typed text is parsed into a HostAddress, which then goes to a HostLookup together with a time
// limit in milliseconds. The look-up is never waited on directly: the tests call Poll until it
// leaves Pending, then read Ipv4AndPort, which stays empty unless an IPv4 address was found. Most
// look-up tests put a fake resolver in place through SetNameResolver, a setting that outlasts the
// look-up, so the fixture clears it after each test.
struct Case {
    const char* typed;
    HostAddressError error;
    const char* host;
    uint16_t port;
    HostKind kind;
};

TEST(HostAddress, TypedTextsReadAsAPlayerMeansThem) {
    // The port must be 1 to 65535, and 28764 stands in when none is typed. A single colon
    // separates the port, but in bare "::1" the colons belong to the address, so an IPv6 address
    // needs brackets to carry a port. Brackets around anything else, such as an IPv4 address, are
    // refused.
    const Case cases[] = {
        {"10.0.0.2", HostAddressError::None, "10.0.0.2", 28764, HostKind::Ipv4},
        {"10.0.0.2:42901", HostAddressError::None, "10.0.0.2", 42901, HostKind::Ipv4},
        {"  10.0.0.2:42901 ", HostAddressError::None, "10.0.0.2", 42901, HostKind::Ipv4},
        {"localhost", HostAddressError::None, "localhost", 28764, HostKind::Name},
        {"race-host.example.org:1", HostAddressError::None, "race-host.example.org", 1, HostKind::Name},
        {"[::1]:42901", HostAddressError::None, "::1", 42901, HostKind::Ipv6},
        {"[::1]", HostAddressError::None, "::1", 28764, HostKind::Ipv6},
        {"::1", HostAddressError::None, "::1", 28764, HostKind::Ipv6},
        {"2001:db8::7", HostAddressError::None, "2001:db8::7", 28764, HostKind::Ipv6},
        {"[fe80::1%eth0]:5", HostAddressError::None, "fe80::1%eth0", 5, HostKind::Ipv6},
        {"", HostAddressError::Empty, "", 0, HostKind::Name},
        {"   ", HostAddressError::Empty, "", 0, HostKind::Name},
        {"host:99999", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"host:0", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"host:", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"host:12a", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"host:-1", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"[::1]:", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"[::1]:65536", HostAddressError::BadPort, "", 0, HostKind::Name},
        {"a b", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"a;rm -rf", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"[::1", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"[::1]x", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"[10.0.0.2]:5", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"1:2:3", HostAddressError::BadForm, "", 0, HostKind::Name},
        {":42901", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"ホスト", HostAddressError::BadForm, "", 0, HostKind::Name},
        {"[]", HostAddressError::BadForm, "", 0, HostKind::Name},
    };
    for (const Case& c : cases) {
        HostAddress a;
        // Filled beforehand so that a refusal has to clear the field; an untouched one would show
        // up.
        a.host = "left over";
        EXPECT_EQ(plat::net::ParseHostAddress(c.typed, 28764, a), c.error) << '"' << c.typed << '"';
        if (c.error != HostAddressError::None) {
            EXPECT_EQ(a.host, "") << c.typed;  // nothing half-read is left for the caller
            continue;
        }
        EXPECT_EQ(a.host, c.host) << c.typed;
        EXPECT_EQ(a.port, c.port) << c.typed;
        EXPECT_EQ(a.kind, c.kind) << c.typed;
    }
    HostAddress longName;
    // 253 characters is the longest a full DNS name can be written, so one more is refused for its
    // form.
    EXPECT_EQ(plat::net::ParseHostAddress(std::string(254, 'a'), 1, longName), HostAddressError::BadForm);
    EXPECT_EQ(plat::net::ParseHostAddress(std::string(253, 'a'), 1, longName), HostAddressError::None);
}

// Polls at once, then up to 500 times with 10 ms between, about 5 seconds. If the look-up is still
// working after that, Pending is returned and the caller's comparison fails instead of the test
// hanging.
LookupState Settle(plat::net::HostLookup& lookup) {
    LookupState s = lookup.Poll();
    for (int i = 0; i < 500 && s == LookupState::Pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s = lookup.Poll();
    }
    return s;
}

class HostLookupTest : public ::testing::Test {
protected:
    // The fakes capture locals of their test by reference, so none may stay installed for the next
    // one. The localhost test installs no resolver and counts on the system's.
    void TearDown() override { plat::net::SetNameResolver({}); }
    static HostAddress Parsed(const char* typed) {
        HostAddress a;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so only
        // compiles in void functions.
        EXPECT_EQ(plat::net::ParseHostAddress(typed, 28764, a), HostAddressError::None) << typed;
        return a;
    }
};

TEST_F(HostLookupTest, AddressesNeedNoLookUpAndIpv6IsSaidToBeOutOfReach) {
    // Atomic because a resolver may be called from the look-up's own thread.
    std::atomic<int> asked{0};
    plat::net::SetNameResolver([&](const std::string&, std::string&) {
        ++asked;
        return LookupState::Failed;
    });
    plat::net::HostLookup v4(Parsed("10.0.0.2:42901"), 1000);
    // The first Poll must already have the answer; there is no waiting here, unlike with a name.
    EXPECT_EQ(v4.Poll(), LookupState::Found);
    EXPECT_EQ(v4.Ipv4AndPort(), "10.0.0.2:42901");
    plat::net::HostLookup v6(Parsed("[::1]:42901"), 1000);
    EXPECT_EQ(v6.Poll(), LookupState::Ipv6Only);
    EXPECT_EQ(v6.Ipv4AndPort(), "");
    // Neither address may reach the resolver, even though the IPv6 one ends without a usable
    // result.
    EXPECT_EQ(asked.load(), 0);
}

TEST_F(HostLookupTest, ANameGoesThroughTheResolverAndItsAnswerIsKept) {
    struct Answer {
        const char* name;
        LookupState state;
        const char* ipv4;
        // What Ipv4AndPort must return: address and port joined when found, empty for the other
        // outcomes.
        const char* joined;
    };
    const Answer answers[] = {
        {"found", LookupState::Found, "192.0.2.7", "192.0.2.7:42901"},
        {"nosuch", LookupState::NotFound, "", ""},
        {"sixonly", LookupState::Ipv6Only, "", ""},
        {"broken", LookupState::Failed, "", ""},
    };
    plat::net::SetNameResolver([&](const std::string& name, std::string& ipv4) {
        for (const Answer& a : answers)
            if (name == a.name) {
                ipv4 = a.ipv4;
                return a.state;
            }
        return LookupState::Failed;
    });
    for (const Answer& a : answers) {
        // The port is split off in parsing, so the resolver sees only "found"; the look-up puts
        // 42901 back onto the address it receives.
        plat::net::HostLookup lookup(Parsed((std::string(a.name) + ":42901").c_str()), 5000);
        EXPECT_EQ(Settle(lookup), a.state) << a.name;
        EXPECT_EQ(lookup.Ipv4AndPort(), a.joined) << a.name;
    }
}

TEST_F(HostLookupTest, AResolverThatNeverAnswersIsGivenUpOnAndItsLateAnswerIgnored) {
    static std::atomic<bool> release;  // static: the abandoned look-up's thread may outlive the test
    // A static keeps its value between runs in one process, so a repeated test would otherwise
    // start already released.
    release = false;
    // A static is used without being captured, so this lambda holds no reference into the test's
    // stack that a late thread could follow.
    plat::net::SetNameResolver([&](const std::string&, std::string& ipv4) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ipv4 = "192.0.2.9";
        return LookupState::Found;
    });
    {
        plat::net::HostLookup lookup(Parsed("slow"), 100);
        // The resolver is stuck at this point, so an immediate Pending shows that neither the
        // constructor nor Poll waits for it.
        EXPECT_EQ(lookup.Poll(), LookupState::Pending);
        EXPECT_EQ(Settle(lookup), LookupState::TimedOut);
        release = true;
        // The resolver looks at the flag about every 5 ms, so 50 ms gives it time to deliver its
        // answer. TimedOut has to be final: the late Found must change neither the state nor the
        // address.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(lookup.Poll(), LookupState::TimedOut);
        EXPECT_EQ(lookup.Ipv4AndPort(), "");
    }
    // Dropped while the resolver still works: its thread finishes on its own.
    release = false;
    { plat::net::HostLookup abandoned(Parsed("slow"), 5000); }
    // Reached only if the destructor did not wait for the resolver, which cannot return before
    // this line.
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(HostLookupTest, TheSystemFindsLocalhostInItsOwnTable) {
    // /etc/hosts: no name server is asked. A bare chroot made by debootstrap has
    // no hosts table at all, unlike any installed system: nothing to find there.
    addrinfo hints{};
    // Asks for IPv4 only, since localhost may also stand for ::1 and the look-up below expects
    // 127.0.0.1.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The skip leaves the test here, so the list is freed only after a successful call has filled
    // it.
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0) GTEST_SKIP() << "this system does not know localhost";
    freeaddrinfo(found);
    plat::net::HostLookup lookup(Parsed("localhost:42901"), 5000);
    EXPECT_EQ(Settle(lookup), LookupState::Found);
    EXPECT_EQ(lookup.Ipv4AndPort(), "127.0.0.1:42901");
}

}  // namespace
