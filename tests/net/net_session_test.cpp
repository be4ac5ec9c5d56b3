// net_session_test.cpp - NetSession end to end on loopback: a session created by
// one object and joined by another (and by a second process), players of both
// listed by both; cancel and quit in every chooser; the 100-session cut; the
// maximum of 32; a failed join retried in the same list; a failed connection.
#include <cstdio>
#include <set>
#include <string>

#include "support/net_fixture.h"
#include "net/net_session.h"
#include "platform/language.h"
#include "platform/messages.h"

using namespace nettest;

namespace {

// Runs NetSession objects against each other over the loopback service, with the choosers answered
// by a script instead of a user. A test queues its answers with Script, calls ChooseConnection and
// then creates or joins a session, and checks the return codes, the public fields and what the
// headless platform recorded: lists shown, message boxes and stderr text. The order matters,
// because the answers are used up by the choosers in the order they open and the session calls
// need the transport that ChooseConnection sets up. Host does this for the hosting side, and Names
// turns a player list into a set for comparison.
std::set<std::string> Names(const NetSession& s) {
    std::set<std::string> out;
    // The set ignores the order of enumeration but merges equal names, so the number of players
    // has to be checked through playerCount.
    for (int i = 0; i < s.playerCount; ++i) out.insert(s.playerNames[i]);
    return out;
}

// Opens a session without a player in it; a test that expects "1/4" in a list must call
// CreatePlayer on the host first. The ASSERT macros need a void function and on failure return
// from this helper only.
void Host(NetSession& host, const char* name, int maxPlayers) {
    Script({kLocal});
    ASSERT_EQ(host.ChooseConnection(), 1);
    ASSERT_EQ(host.CreateSession(name, maxPlayers), 1);
    plat::headless::ResetChildWindows();  // the guest's lists are the ones looked at
}

class NetSessionTest : public NetTest {};

TEST_F(NetSessionTest, OneCreatesTheOtherJoinsAndBothListTwoPlayers) {
    NetSession host, guest;
    Host(host, "test", 4);
    EXPECT_EQ(host.sessionOpen, 1);
    ASSERT_EQ(host.CreatePlayer("alice"), 1);  // as the tool does: the host's player first

    ::testing::internal::CaptureStderr();
    Script({"m:1", "0", "test "});  // the local service by a double click, join, the session
    ASSERT_EQ(guest.ChooseConnection(), 1);
    // The result is the place of the chosen entry: 0 joins, 1 creates, 2 is cancel.
    ASSERT_EQ(guest.ChooseStartMode(), 0);
    ASSERT_EQ(guest.JoinSession(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Connection[このコンピュータのみ (ループバック)]\n"), std::string::npos) << log;
    // The numbers are players present and the maximum. Only alice exists at this point, since the
    // guest has joined but has not created bob yet.
    EXPECT_NE(log.find("Session[test 1/4]\n"), std::string::npos) << log;
    EXPECT_EQ(guest.sessionOpen, 1);

    const auto shown = plat::headless::ListBoxLog();
    // Connection, start mode and session list, all the guest's; the host's own connection list was
    // cleared in Host.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "接続方法を選択して下さい。");
    EXPECT_EQ(shown[0].items, (std::vector<std::string>{"TCP/IP", "このコンピュータのみ (ループバック)", "ｷｬﾝｾﾙ"}));
    EXPECT_EQ(shown[1].caption, "セッションの開始方法を選択して下さい。");
    EXPECT_EQ(shown[1].items, (std::vector<std::string>{"既存のセッションに参加する", "新規にセッションを作成する", "ｷｬﾝｾﾙ"}));
    EXPECT_EQ(shown[2].caption, "セッションを選択して下さい。");
    EXPECT_EQ(shown[2].items, (std::vector<std::string>{"test 1/4", "ｷｬﾝｾﾙ"}));

    ASSERT_EQ(guest.CreatePlayer("bob"), 1);
    EXPECT_NE(host.localPlayer, guest.localPlayer);
    // Both sides list again after bob was created, so the fields checked below include him on the
    // host as well as on the guest.
    ASSERT_EQ(host.EnumPlayers(), 1);
    ASSERT_EQ(guest.EnumPlayers(), 1);
    EXPECT_EQ(host.playerCount, 2);
    EXPECT_EQ(guest.playerCount, 2);
    EXPECT_EQ(Names(host), (std::set<std::string>{"alice", "bob"}));
    EXPECT_EQ(Names(guest), (std::set<std::string>{"alice", "bob"}));
    std::set<uint32_t> ids(guest.playerIds, guest.playerIds + guest.playerCount);
    // The guest's list holds the id the host got for alice, so both members know a player by the
    // same id.
    EXPECT_EQ(ids, (std::set<uint32_t>{host.localPlayer, guest.localPlayer}));

    // Another enumeration now counts the players: the session is "test 2/4".
    NetSession third;
    // The list is filled before the cancel is answered, so the new count can be read from it
    // although JoinSession returns 0.
    Script({kLocal, "cancel"});
    ASSERT_EQ(third.ChooseConnection(), 1);
    EXPECT_EQ(third.JoinSession(), 0);
    EXPECT_EQ(plat::headless::ListBoxLog().back().items[0], "test 2/4");
}

TEST_F(NetSessionTest, AGuestThatLeavesTakesItsPlayersWithIt) {
    NetSession host;
    Host(host, "leave", 4);
    ASSERT_EQ(host.CreatePlayer("alice"), 1);
    {
        // The inner scope is what makes the guest leave: its destructor runs at the closing brace,
        // and no other call ends its membership.
        NetSession guest;
        Script({kLocal, "leave"});
        ASSERT_EQ(guest.ChooseConnection(), 1);
        ASSERT_EQ(guest.JoinSession(), 1);
        ASSERT_EQ(guest.CreatePlayer("bob"), 1);
        ASSERT_EQ(host.EnumPlayers(), 1);
        // Proves that the host had seen bob, so the later count of 1 is a real departure and not a
        // guest that never arrived.
        EXPECT_EQ(host.playerCount, 2);
    }
    // The goodbye reaches the host within a moment.
    for (int i = 0; i < 100 && host.playerCount != 1; ++i) {
        // At most 100 waits of 20 ms, about two seconds. If bob is still listed after that, the
        // comparison of names below fails.
        usleep(20000);
        ASSERT_EQ(host.EnumPlayers(), 1);
    }
    EXPECT_EQ(Names(host), (std::set<std::string>{"alice"}));
}

// The tool leaves by itself once it lists both players; the long stay only
// gives a guest slowed by a loaded machine (sanitizer builds, ctest -j) time to join.
TEST_F(NetSessionTest, TheToolInAnotherProcessHostsAndSeesTheGuest) {
    // The two choices are list positions: 1 for the loopback service, then 1 for creating a
    // session. The discovery port must be the fixture's, or the guest here would look for sessions
    // on a different port from the tool's.
    const std::string cmd = std::string(KORRIN_TOOLS_DIR) +
                            "/netsession --headless --choose 1,1 --name duo --max 4 --player alice"
                            " --stay 30 --until-players 2 --discovery-port " +
                            std::to_string(settings.discoveryPort) + " 2>/dev/null";
    FILE* tool = popen(cmd.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    std::string out;
    char line[256];
    // Waits until alice is listed, because the guest picks the entry "duo 1/4", which counts her.
    // If the tool ends early, fgets returns null and the next assertion prints what was read. A
    // line longer than the buffer arrives in pieces that are joined again in out.
    while (out.find("players: 1: alice") == std::string::npos && fgets(line, sizeof line, tool))
        out += line;
    ASSERT_NE(out.find("session: created \"duo\" for 4 at 127.0.0.1:"), std::string::npos) << out;

    NetSession guest;
    Script({kLocal, "duo 1/4"});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    ASSERT_EQ(guest.JoinSession(), 1);
    ASSERT_EQ(guest.CreatePlayer("bob"), 1);
    ASSERT_EQ(guest.EnumPlayers(), 1);
    EXPECT_EQ(Names(guest), (std::set<std::string>{"alice", "bob"}));
    // The tool lists both and ends by itself.
    while (fgets(line, sizeof line, tool)) out += line;
    // The output was read to its end first, so pclose only collects the exit status. The guest is
    // still in scope, which keeps the second player present until the tool has listed both.
    EXPECT_EQ(pclose(tool), 0) << out;
    EXPECT_NE(out.find("players: 2: alice, bob"), std::string::npos) << out;
}

TEST_F(NetSessionTest, CancelInEveryChooserReturnsItsResultAndLeavesNothingOpen) {
    NetSession host;
    // An open session gives the session chooser something to list, so the cancel below is not
    // mistaken for an empty result.
    Host(host, "open", 4);

    NetSession s;
    Script({"cancel"});
    EXPECT_EQ(s.ChooseConnection(), 0);
    EXPECT_EQ(s.connectionCount, 0);

    Script({kLocal, "cancel", "cancel"});
    ASSERT_EQ(s.ChooseConnection(), 1);
    // Cancel is the third entry after join (0) and create (1), hence 2.
    EXPECT_EQ(s.ChooseStartMode(), 2);
    EXPECT_EQ(s.JoinSession(), 0);  // a session was listed, and cancelled
    EXPECT_EQ(plat::headless::ListBoxLog().back().items.size(), 2u);
    EXPECT_EQ(s.sessionOpen, 0);
    EXPECT_FALSE(s.dp->IsOpen());
    EXPECT_EQ(s.sessionCount, 0);
    // No answer is left over, which shows that each of the choosers really opened.
    EXPECT_EQ(plat::headless::ScriptedChoicesLeft(), 0u);
}

TEST_F(NetSessionTest, TheQuitMessageEndsAChooserAndIsLeftForTheLoopAround) {
    NetSession s;
    Script({"quit", kLocal, "quit"});
    // Quit gives the same 0 as cancel here; a caller tells them apart by the message still waiting
    // in the queue.
    EXPECT_EQ(s.ChooseConnection(), 0);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.message, msg::Quit);
    ASSERT_EQ(s.ChooseConnection(), 1);
    // The start mode chooser has a result of its own for quit, -1, where cancel gives 2.
    EXPECT_EQ(s.ChooseStartMode(), -1);
    ASSERT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.message, msg::Quit);
}

TEST_F(NetSessionTest, NoSessionShowsItsMessage) {
    NetSession s;
    // Only the connection is answered. The session chooser finds the script empty and ends without
    // a choice, so JoinSession returns 0.
    Script({kLocal});
    ASSERT_EQ(s.ChooseConnection(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.JoinSession(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "タイムアウトしました\n"), 1) << log;
    // Said on the session chooser's status line, which opens all the same with
    // nothing listed, for an address to be typed; no message box in its way.
    EXPECT_TRUE(plat::headless::MessageBoxLog().empty());
    const auto lists = plat::headless::ListBoxLog();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1].items, (std::vector<std::string>{"ｷｬﾝｾﾙ"}));
    ASSERT_EQ(lists[1].lines.size(), 2u);
    EXPECT_EQ(lists[1].lines[0], "アドレス (ホスト[:ポート]):");
    EXPECT_EQ(lists[1].lines[1], "セッションが見つかりません");
}

TEST_F(NetSessionTest, InEnglishTheChoosersAndTheMessagesAreEnglish) {
    plat::UseLanguage("en");
    NetSession s;
    Script({"This computer"});
    // The results are kept and checked only after the language is set back to Japanese: a failing
    // ASSERT here would return at once and leave English on for the tests that follow.
    const int chosen = s.ChooseConnection();
    ::testing::internal::CaptureStderr();
    const int joined = s.JoinSession();
    ::testing::internal::GetCapturedStderr();
    plat::UseLanguage("ja");
    ASSERT_EQ(chosen, 1);
    EXPECT_EQ(joined, 0);
    const auto lists = plat::headless::ListBoxLog();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].caption, "Choose how to connect.");
    ASSERT_EQ(lists[1].lines.size(), 2u);
    EXPECT_EQ(lists[1].lines[0], "Address (host[:port]):");
    EXPECT_EQ(lists[1].items, (std::vector<std::string>{"Cancel"}));
    EXPECT_EQ(lists[0].items, (std::vector<std::string>{"TCP/IP", "This computer only (loopback)", "Cancel"}));
    EXPECT_EQ(lists[1].lines[1], "No session was found");
}

TEST_F(NetSessionTest, SessionsOfAnotherApplicationAreNeverListed) {
    auto other = plat::net::Transport::Create();
    ASSERT_TRUE(other->InitializeConnection({plat::net::ServiceKind::ThisComputer}));
    plat::net::SessionDesc d;
    d.application = NetSession::kApplicationId;
    // Flipping all bits of one byte gives an id that differs from NetSession's whatever its value
    // is.
    d.application.bytes[0] ^= 0xFF;
    d.maxPlayers = 4;
    std::snprintf(d.name, sizeof d.name, "other");
    ASSERT_TRUE(other->Open(d, plat::net::OpenMode::Create));

    NetSession s;
    Script({kLocal});
    ASSERT_EQ(s.ChooseConnection(), 1);
    EXPECT_EQ(s.JoinSession(), 0);
    ASSERT_EQ(plat::headless::ListBoxLog().size(), 2u);
    EXPECT_EQ(plat::headless::ListBoxLog().back().items, (std::vector<std::string>{"ｷｬﾝｾﾙ"}));
    EXPECT_EQ(plat::headless::ListBoxLog().back().lines[1], "セッションが見つかりません");
}

TEST_F(NetSessionTest, AMaximumOutOfRangeMakesASessionForThirtyTwo) {
    const struct {
        // The cases take both sides of each limit: 0 and 33 become 32, while 1 and 32 are kept as
        // asked.
        int asked, made;
    } cases[] = {{0, 32}, {40, 32}, {-3, 32}, {33, 32}, {1, 1}, {4, 4}, {32, 32}};
    NetSession s;
    Script({kLocal});
    ASSERT_EQ(s.ChooseConnection(), 1);
    // One object creates all the sessions in turn with no close in between, so CreateSession must
    // also succeed while an earlier session is open.
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(s.CreateSession("max", c.asked), 1) << c.asked;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.dp->OpenDescription().maxPlayers, uint32_t(c.made)) << c.asked;
        EXPECT_EQ(s.dp->OpenDescription().flags, 0x44u);
        // A created session is logged by its bare name, without the player count that a joined one
        // shows.
        EXPECT_NE(log.find("Session[max]\n"), std::string::npos);
    }
}

TEST_F(NetSessionTest, AFailedJoinAnsweredYesShowsTheSameListAgainWithoutANewEnumeration) {
    NetSession host;
    Host(host, "full", 1);
    ASSERT_EQ(host.CreatePlayer("alice"), 1);  // 1/1: every join is refused

    NetSession guest;
    Script({kLocal});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    Script({"full", "full", "cancel"});
    // Two refusals, two boxes: "full" is refused and answered Yes, again refused and answered Yes,
    // then the third list is cancelled, which asks nothing.
    plat::headless::AnswerNextYesNoBoxes({true, true});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(guest.JoinSession(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "タイムアウトしました\n"), 1) << log;  // one enumeration only
    EXPECT_EQ(guest.sessionOpen, 0);

    auto shown = plat::headless::ListBoxLog();
    ASSERT_EQ(shown.size(), 4u);  // the connection list, then the session list three times
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(shown[i].caption, "セッションを選択して下さい。");
        EXPECT_EQ(shown[i].items, (std::vector<std::string>{"full 1/1", "ｷｬﾝｾﾙ"}));
    }
    const auto boxes = plat::headless::MessageBoxLog();
    int asked = 0;
    for (const auto& b : boxes) {
        // Only the question boxes are counted, so a box with another title does not disturb the
        // total.
        if (b.title != "確認") continue;
        ++asked;
        EXPECT_EQ(b.text, "接続に失敗しました。\n別のセッションを選択しますか？");
    }
    EXPECT_EQ(asked, 2);

    // Answered No: the join ends at once.
    Script({"full"});
    plat::headless::AnswerNextYesNoBoxes({false});
    EXPECT_EQ(guest.JoinSession(), 0);
    // Exactly one more list than before: after No the chooser does not open again.
    EXPECT_EQ(plat::headless::ListBoxLog().size(), shown.size() + 1);
    EXPECT_EQ(plat::headless::ScriptedChoicesLeft(), 0u);
}

TEST_F(NetSessionTest, AFailedConnectionAsksAndAnotherServiceMayBeChosen) {
    // A LAN interface that is not this machine's: the TCP/IP service cannot start
    // (nothing is sent anywhere to find that out).
    settings.lanAddress = "198.51.100.254";
    // The changed address takes effect only when handed to the transport, and that must happen
    // before ChooseConnection starts the service.
    plat::net::SetTransportSettings(settings);
    NetSession s;
    Script({"0", kLocal});
    plat::headless::AnswerNextYesNoBoxes({true});
    EXPECT_EQ(s.ChooseConnection(), 1);
    EXPECT_EQ(plat::headless::MessageBoxLog().back().text, "接続に失敗しました。\n別の方法で接続しますか？");
    // The first list led to the failed TCP/IP choice, and Yes brought up the second, where the
    // loopback service was taken.
    EXPECT_EQ(plat::headless::ListBoxLog().size(), 2u);

    Script({"0"});
    plat::headless::AnswerNextYesNoBoxes({false});
    EXPECT_EQ(s.ChooseConnection(), 0);
}

TEST_F(NetSessionTest, CallsOutOfOrderFailWithTheirMessages) {
    NetSession s;
    // ChooseConnection was not called, so there is no transport. Creating a session or a player
    // reports this in a message box, listing players only on stderr.
    EXPECT_EQ(s.CreateSession("x", 4), 0);
    EXPECT_EQ(plat::headless::MessageBoxLog().back().text, "セッションの作成に失敗しました");
    EXPECT_EQ(s.CreatePlayer("x"), 0);
    EXPECT_EQ(plat::headless::MessageBoxLog().back().text, "プレイヤーの作成に失敗しました");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.EnumPlayers(), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("プレイヤーの列挙に失敗しました\n"),
              std::string::npos);
    EXPECT_EQ(s.JoinSession(), 0);  // no transport: nothing listed, said on the chooser's status line
    EXPECT_EQ(plat::headless::ListBoxLog().back().lines[1], "セッションが見つかりません");
}

}  // namespace
