// join_by_address_test.cpp - the session chooser's address field: a host typed
// in it is joined; a text that is no address, an IPv6 address, a name nobody
// knows, each leave their message on the status line and the chooser open for
// another try; the keys of the field; the look-up never holds the chooser.
#include <atomic>
#include <chrono>
#include <thread>

#include "net/net_session.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/net/host_address.h"
#include "platform/vkeys.h"
#include "support/net_fixture.h"

using namespace nettest;

namespace {

class JoinByAddressTest : public NetTest {
protected:
    void TearDown() override {
        plat::net::SetNameResolver({});
        NetTest::TearDown();
    }
    // A host of the game's application on loopback; its "127.0.0.1:PORT".
    std::string Host(NetSession& host) {
        Script({kLocal});
        EXPECT_EQ(host.ChooseConnection(), 1);
        EXPECT_EQ(host.CreateSession("typed", 2), 1);
        plat::headless::ResetChildWindows();
        return host.dp->HostAddress();
    }
};

TEST_F(JoinByAddressTest, WrongTextsAreSaidOnTheStatusLineAndTheRightAddressJoins) {
    NetSession host;
    const std::string at = Host(host);
    ASSERT_EQ(at.rfind("127.0.0.1:", 0), 0u) << at;
    const std::string port = at.substr(at.find(':') + 1);
    plat::net::SetNameResolver([](const std::string& name, std::string& ipv4) {
        if (name == "racer.test") {
            ipv4 = "127.0.0.1";
            return plat::net::LookupState::Found;
        }
        return name == "sixonly.test" ? plat::net::LookupState::Ipv6Only : plat::net::LookupState::NotFound;
    });
    NetSession guest;
    Script({kLocal, "t:a b", "t:host:99999", "t:[::1]:" + port, "t:::1", "t:nosuch.test", "t:sixonly.test",
            "t:racer.test:" + port});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    ::testing::internal::CaptureStderr();
    const int joined = guest.JoinSession();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(joined, 1) << log;
    EXPECT_EQ(guest.sessionOpen, 1);
    EXPECT_EQ(guest.dp->HostAddress(), at);
    EXPECT_NE(log.find("Session[" + at + "]\n"), std::string::npos) << log;
    EXPECT_EQ(plat::headless::ScriptedChoicesLeft(), 0u);

    // Each wait after a wrong text showed that text in the field and its reason below it.
    const auto lists = plat::headless::ListBoxLog();
    ASSERT_EQ(lists.size(), 8u);  // the connections, then the session chooser seven times
    const struct {
        const char* edit;
        std::string status;
    } seen[] = {
        {"", ""},
        {"a b", "「a b」はアドレスではありません"},
        {"host:99999", "ポート番号は 1 から 65535 までです"},
        {"", "IPv6 のアドレスには接続できません (このゲームの通信は IPv4 のみです)"},
        {"::1", "IPv6 のアドレスには接続できません (このゲームの通信は IPv4 のみです)"},
        {"nosuch.test", "ホスト「nosuch.test」が見つかりません"},
        {"sixonly.test", "「sixonly.test」には IPv6 のアドレスしかありません (このゲームの通信は IPv4 のみです)"},
    };
    for (size_t i = 0; i < std::size(seen); ++i) {
        const auto& shown = lists[i + 1];
        EXPECT_EQ(shown.caption, "セッションを選択して下さい。") << i;
        ASSERT_EQ(shown.lines.size(), 2u) << i;
        if (i != 3) {
            EXPECT_EQ(shown.edit, seen[i].edit) << i;
        }
        EXPECT_EQ(shown.lines[1], seen[i].status) << i;
    }
    EXPECT_EQ(lists[4].edit, "[::1]:" + port);

    ASSERT_EQ(guest.CreatePlayer("typed guest"), 1);
    for (int i = 0; i < 100 && host.playerCount < 1; ++i) {
        ASSERT_EQ(host.EnumPlayers(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(host.dp->Member(), 1u);
}

TEST_F(JoinByAddressTest, AnAddressThatDoesNotAnswerIsSaidAndCancelStillLeaves) {
    const uint16_t nobody = FreeUdpPort();
    settings.joinAttempts = 1;
    settings.connectTimeoutMs = 300;
    settings.replyTimeoutMs = 100;
    plat::net::SetTransportSettings(settings);
    NetSession guest;
    Script({kLocal, "t:127.0.0.1:" + std::to_string(nobody), "cancel"});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    ::testing::internal::CaptureStderr();
    const int joined = guest.JoinSession();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(joined, 0);
    EXPECT_EQ(guest.sessionOpen, 0);
    const auto lists = plat::headless::ListBoxLog();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[2].lines[1], "127.0.0.1:" + std::to_string(nobody) + " に接続できませんでした");
}

TEST_F(JoinByAddressTest, TheChooserAnswersWhileANameIsLookedUpAndEscapeStopsIt) {
    static std::atomic<bool> release;  // static: the abandoned look-up's thread may outlive the test
    static std::atomic<bool> asked;
    release = false;
    asked = false;
    plat::net::SetNameResolver([](const std::string&, std::string&) {
        asked = true;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return plat::net::LookupState::NotFound;
    });
    NetSession guest;
    Script({kLocal});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    ::testing::internal::CaptureStderr();
    // A player's keys, as the chooser waits on the name: Escape stops the look-up
    // (the field keeps its text), then Escape again leaves the chooser.
    std::thread player([] {
        for (const char c : std::string("slow.test")) plat::PostWindowMessage(msg::Char, uintptr_t(c), 0);
        plat::PostWindowMessage(msg::KeyDown, vk::Return, 0);
        for (int i = 0; i < 500 && !asked.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plat::PostWindowMessage(msg::KeyDown, vk::Escape, 0);
    });
    const int joined = guest.JoinSession();
    ::testing::internal::GetCapturedStderr();
    player.join();
    release = true;
    EXPECT_EQ(joined, 0);
    EXPECT_TRUE(asked.load());
    const auto lists = plat::headless::ListBoxLog();
    ASSERT_GE(lists.size(), 2u);
    EXPECT_EQ(lists.back().lines[1], "中止しました");
    EXPECT_EQ(lists.back().edit, "slow.test");
}

TEST_F(JoinByAddressTest, TheFieldTakesCharactersAndBackspaceAndKeepsOtherKeysFromTheWindow) {
    plat::CreateStaticWindow("caption", 0, 0, 640, 32);
    plat::CreateEditWindow(2, 200, 34, 400, 24, 8);
    plat::CreateListBoxWindow(1, 0, 88, 640, 400, {"one", "ｷｬﾝｾﾙ"});
    netSession.listSelection.store(-1);
    const auto key = [](int k) { return plat::ChildWindowsHandleMessage({msg::KeyDown, uintptr_t(k), 0}); };
    const auto type = [](uint32_t cp) { return plat::ChildWindowsHandleMessage({msg::Char, cp, 0}); };
    EXPECT_TRUE(key(vk::Return));  // empty: on to the list, which has nothing selected
    EXPECT_FALSE(plat::TakeEditEntered(2));
    EXPECT_EQ(netSession.listSelection.load(), -1);
    for (const char c : std::string("ab")) EXPECT_TRUE(type(uint32_t(c)));
    EXPECT_TRUE(type(0x7F));    // no character
    EXPECT_TRUE(type('\t'));    // no character
    EXPECT_TRUE(type(0xD800));  // a lone surrogate
    EXPECT_TRUE(type(0x00E9));  // é, two bytes
    EXPECT_EQ(plat::EditText(2), "ab\xC3\xA9");
    EXPECT_TRUE(key('Q'));  // a character's own key stays with the field (not the window's quit key)
    EXPECT_TRUE(key(vk::Back));
    EXPECT_EQ(plat::EditText(2), "ab");  // the whole of é went
    for (const char c : std::string("cdefgh")) type(uint32_t(c));
    EXPECT_EQ(plat::EditText(2), "abcdefgh");  // eight bytes of room
    EXPECT_TRUE(key(vk::Return));
    EXPECT_TRUE(plat::TakeEditEntered(2));
    EXPECT_FALSE(plat::TakeEditEntered(2));  // once
    // Down gives the list the keys: Return then chooses its entry.
    EXPECT_TRUE(key(vk::Down));
    EXPECT_FALSE(key('Q'));  // the list's now: on to the window
    EXPECT_TRUE(key(vk::Return));
    EXPECT_FALSE(plat::TakeEditEntered(2));
    EXPECT_EQ(netSession.listSelection.load(), 0);
    // Typing takes the keys back; Escape still cancels from the field.
    EXPECT_TRUE(type('x'));
    EXPECT_TRUE(key(vk::Escape));
    EXPECT_EQ(netSession.listSelection.load(), 1);
    for (int i = 0; i < 20; ++i) key(vk::Back);
    EXPECT_EQ(plat::EditText(2), "");
}

}  // namespace
