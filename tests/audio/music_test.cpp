// music_test.cpp - the MIDI state machine over the command-string device, with
// pieces built here: reopen on play, pause and resume from the position, the end
// notification looping or closing a piece, and the CD, movie and MOD failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "audio/music.h"
#include "base/diagnostics.h"
#include "display/present.h"
#include "support/audio_fixtures.h"
#include "platform/audio/mci.h"
#include "platform/messages.h"

namespace {

namespace pa = plat::audio;
using namespace fixtures;

// Plays small generated pieces through the music calls while the test itself moves time forward.
// The output is headless, so a piece advances by the frames that MixMs or Mix asks for and by
// nothing else. Reaching the end puts a notification in the window queue, and the music code
// learns of it when DeliverNotifications hands it on; looping and closing thus happen there and
// not during mixing. Status asks the device directly, which lets a test compare its state with
// what IsMidiPlaying reports. The working directory is the test's own folder, since pieces are
// named relative to it.
class Music : public ::testing::Test {
protected:
    void SetUp() override {
        // WithSoundFont is virtual and is asked here, not in a constructor, where the answer of
        // the derived fixture would not be used yet.
        OpenHeadless(WithSoundFont());
        // The process id keeps test processes running side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("korrin-music-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "midi");
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // 480 ticks are one quarter note, which takes 500 ms at the default tempo. The four notes
        // below add up to 2000 ms, and 250000 microseconds per quarter halve the time to 250 ms.
        ASSERT_TRUE(WriteFile("midi/half.mid", Smf({480})));            // 500 ms
        ASSERT_TRUE(WriteFile("midi/two.mid", Smf({480, 480, 480, 480})));  // 2000 ms
        ASSERT_TRUE(WriteFile("midi/fast.mid", Smf({480}, 250000)));    // 250 ms
    }
    void TearDown() override {
        // The piece is stopped while the output is still open.
        StopMusic();
        pa::CloseOutput();
        // The working directory has to be left before the folder is removed.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
        plat::headless::ResetWindow();
    }
    virtual bool WithSoundFont() const { return false; }

    // The output runs at 48 frames per millisecond, so MixMs(400) mixes 19200 frames.
    static void MixMs(uint32_t ms) { pa::headless::MixFrames(ms * 48); }
    // Gives the device's answer as text, or "(error)" when the command is refused, as it is when
    // no piece is open. The tests use that to tell a closed piece from a stopped one.
    static std::string Status(const char* what) {
        char reply[32] = "(none)";
        const std::string command = std::string("status MIDI ") + what;
        if (plat::mci::SendString(command.c_str(), reply, sizeof reply) != 0) return "(error)";
        return reply;
    }
    // Needs an open piece: std::stoi throws on "(error)".
    static int PositionMs() { return std::stoi(Status("position")); }
    // Hands the waiting notifications to the music calls, as the window procedure does;
    // returns the codes seen.
    static std::vector<uintptr_t> DeliverNotifications() {
        std::vector<uintptr_t> codes;
        plat::WindowMessage m;
        while (plat::PeekWindowMessage(m)) {
            // Other window messages are taken out of the queue and dropped.
            if (m.message != msg::McINotify) continue;
            codes.push_back(m.wParam);
            // An aborted notification is recorded but not passed on. Otherwise, the end of a piece
            // that was cut short would be taken for the end of the one playing now.
            if (m.wParam == msg::McINotifySuccessful) OnMusicNotify();
        }
        return codes;
    }

    std::filesystem::path dir, old;
};

TEST_F(Music, PlaysAndClosesANonLoopingPieceAtItsEnd) {
    // The name has a backslash although the file was written with a slash, so both forms must lead
    // to the same file.
    ASSERT_EQ(PlayMidi("midi\\half.mid", 0), 1);
    EXPECT_EQ(IsMidiPlaying(), 1);
    EXPECT_EQ(Status("mode"), "playing");
    EXPECT_EQ(Status("length"), "500");
    MixMs(400);
    EXPECT_TRUE(DeliverNotifications().empty());
    // Now 600 ms have been mixed, past the 500 ms of the piece.
    MixMs(200);
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful});
    EXPECT_EQ(IsMidiPlaying(), 0);
    EXPECT_EQ(Status("mode"), "(error)") << "closed";
}

TEST_F(Music, ALoopingPieceStartsAgainAtEveryEnd) {
    ASSERT_EQ(PlayMidi("midi/half.mid", 1), 1);
    for (int round = 0; round < 3; ++round) {
        // Each round runs 20 ms past the end. The restart comes with the delivered notification,
        // so the position is close to 0 again in every round and does not add up.
        MixMs(520);
        EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful}) << round;
        EXPECT_EQ(IsMidiPlaying(), 1);
        EXPECT_EQ(Status("mode"), "playing");
        EXPECT_LE(PositionMs(), 30) << "from the beginning";
    }
}

TEST_F(Music, PlayWhilePlayingReopens) {
    ASSERT_EQ(PlayMidi("midi/two.mid", 1), 1);
    MixMs(300);
    // A loop gives way to a piece that does not loop; the new length of 250 ms shows which file is
    // open now.
    ASSERT_EQ(PlayMidi("midi/fast.mid", 0), 1);
    EXPECT_EQ(Status("length"), "250");
    EXPECT_EQ(PositionMs(), 0);
    // The first piece's pending notification was cut short, not completed.
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{plat::mci::kNotifyAborted});
    MixMs(300);
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful});
    EXPECT_EQ(IsMidiPlaying(), 0);
}

TEST_F(Music, PauseAndResumeContinueFromThePosition) {
    ASSERT_EQ(PlayMidi("midi/two.mid", 0), 1);
    MixMs(500);
    // The device reports "stopped" for a paused piece, but the piece stays open and keeps its
    // position, unlike after StopMidi.
    PauseMusic();
    EXPECT_EQ(IsMidiPlaying(), 0);
    EXPECT_EQ(Status("mode"), "stopped");
    EXPECT_EQ(PositionMs(), 500);
    MixMs(3000);  // paused far past the end: nothing moves
    EXPECT_EQ(PositionMs(), 500);
    // Pausing aborts the pending notification; the window procedure ignores that code.
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{plat::mci::kNotifyAborted});
    EXPECT_EQ(IsMidiPlaying(), 0);
    ResumeMusic();
    EXPECT_EQ(IsMidiPlaying(), 1);
    // Playing goes on from 500 ms, so this reaches 1500 of 2000 ms and no end is reported yet; the
    // 600 ms further down pass it.
    MixMs(1000);
    EXPECT_EQ(PositionMs(), 1500);
    EXPECT_TRUE(DeliverNotifications().empty());
    MixMs(600);
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful});
    EXPECT_EQ(IsMidiPlaying(), 0);
}

TEST_F(Music, StopWhilePausedDoesNothing) {
    ASSERT_EQ(PlayMidi("midi/two.mid", 1), 1);
    MixMs(200);
    ASSERT_EQ(PauseMidi(), 1);
    // A paused piece is refused with 0 and stays open. It has to be resumed before StopMidi closes
    // it, as the lines below do.
    EXPECT_EQ(StopMidi(), 0);
    EXPECT_EQ(Status("mode"), "stopped") << "still open";
    ASSERT_EQ(ResumeMidi(), 1);
    EXPECT_EQ(Status("mode"), "playing");
    EXPECT_EQ(PositionMs(), 200);
    EXPECT_EQ(StopMidi(), 1);
    EXPECT_EQ(Status("mode"), "(error)");
}

TEST_F(Music, NotificationWithNothingOpenChangesNothing) {
    OnMusicNotify();
    EXPECT_EQ(IsMidiPlaying(), 0);
    EXPECT_EQ(Status("mode"), "(error)");
    EXPECT_EQ(StopMidi(), 0);
    EXPECT_TRUE(DeliverNotifications().empty());
}

TEST_F(Music, ANotificationWhilePausedDoesNotRestart) {
    // The piece loops, so a notification that was wrongly acted on would start it again and show
    // up in the position.
    ASSERT_EQ(PlayMidi("midi/half.mid", 1), 1);
    MixMs(100);
    PauseMusic();
    OnMusicNotify();  // a stray notification: the piece is not playing, so nothing happens
    EXPECT_EQ(IsMidiPlaying(), 0);
    EXPECT_EQ(PositionMs(), 100);
}

TEST_F(Music, FilesThatDoNotOpenAreLogged) {
    // This file is there but too short to be a piece, so it takes the same path as the missing
    // one.
    ASSERT_TRUE(WriteFile("midi/bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}));
    char folder[256];
    GetDataDirectory(folder);
    for (const char* name : {"midi\\missing.mid", "midi\\bad.mid"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlayMidi(name, 1), 0);
        // The whole output is compared, so a second message would fail as well. The name is
        // printed as it was given, with its backslash, straight after the folder, which therefore
        // ends in its own separator.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("MIDI[") + folder + name + "]のオープンに失敗しました\n");
        EXPECT_EQ(IsMidiPlaying(), 0);
    }
}

TEST_F(Music, NoNameOpensNothingAndLogsNothing) {
    // Something has to be playing first, so that the effect of the empty name on it can be seen.
    ASSERT_EQ(PlayMidi("midi\\half.mid", 1), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMidi("", 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(IsMidiPlaying(), 0) << "the piece before stops all the same";
    EXPECT_EQ(Status("mode"), "(error)");
}

TEST_F(Music, ANameThatIsNoTextIsLoggedEscaped) {
    char folder[256];
    GetDataDirectory(folder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMidi("midi\\\x1b[2Jgone\n.mid", 1), 0);
    // The control characters come out as \x1B and \x0A, which keeps the message on one line. Of
    // the two backslashes in a row, the first is the name's own separator and the second begins
    // the escape.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("MIDI[") + folder + "midi\\\\x1B[2Jgone\\x0A.mid]のオープンに失敗しました\n");
}

TEST_F(Music, ASoundFontThatIsAFifoIsRefusedAtOnceAndThePieceKeepsItsTime) {
    // FluidSynth would wait for ever for someone to write to the FIFO.
    const std::string fifo = (dir / "font.sf2").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // SetUp opened the output without a SoundFont, so it is closed and opened again around the new
    // path.
    pa::CloseOutput();
    pa::SetSoundFontPath(fifo);
    pa::OpenOutput();
    // Capturing begins after OpenOutput and still finds both messages, so the font is looked at
    // when a piece is played or mixed.
    testing::internal::CaptureStderr();
    ASSERT_EQ(PlayMidi("midi\\half.mid", 0), 1);
    MixMs(600);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[" + fifo + "]は通常のファイルではないため読みません\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SoundFont[" + fifo + "]を読み込めません"), std::string::npos) << log;
    EXPECT_FALSE(pa::MusicHasSoundFont());
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful});
}

TEST_F(Music, PathIsOnlyAFileName) {
    // Quotes, semicolons and a command substitution are just characters of a name.
    const std::string odd = "midi/odd $(touch pwned); name.mid";
    ASSERT_TRUE(WriteFile(odd, Smf({480})));
    ASSERT_EQ(PlayMidi(odd.c_str(), 0), 1);
    // The check looks in the working directory, where a shell that ran the name as a command would
    // have left the file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(Status("length"), "500");
}

TEST_F(Music, CdMovieAndModHaveNoDevice) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayCdTrack(2, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ＣＤが再生できません\n");
    EXPECT_EQ(StopCd(), 0);

    // The file exists, so the refusal does not come from a missing name. Unlike the CD, the movie
    // fails without a message.
    ASSERT_TRUE(WriteFile("intro.avi", {'R', 'I', 'F', 'F'}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMovie("intro.avi"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(movieOnScreen.load(), 0);
    EXPECT_EQ(StopMovie(), 0);

    // Emptied first, so that the two boxes counted below come from the two PlayMod calls.
    plat::headless::ClearMessageBoxLog();
    EXPECT_EQ(PlayMod("song.mod", 1), 0);
    // The file's presence alone changes the answer: without it the library is reported as not
    // found, with it as too old.
    ASSERT_TRUE(WriteFile("mppsdk.dll", {'M', 'Z'}));
    EXPECT_EQ(PlayMod("song.mod", 1), 0);
    const auto boxes = plat::headless::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "mppsdk.dllが見つかりません");
    EXPECT_EQ(boxes[1].text, "mppsdk.dllのバージョンが古いです");
    EXPECT_EQ(boxes[0].title, "メッセージ");
    EXPECT_EQ(StopMod(), 0);
}

TEST_F(Music, CommandStrings) {
    char reply[32] = "keep";
    EXPECT_NE(plat::mci::SendString("status cdaudio mode", reply, sizeof reply), 0u);
    EXPECT_STREQ(reply, "keep") << "a failed command leaves the reply alone";
    EXPECT_NE(plat::mci::SendString("open cdaudio"), 0u);
    EXPECT_NE(plat::mci::SendString("open \"x.avi\" alias MOVIE"), 0u);
    EXPECT_NE(plat::mci::SendString("play MIDI from 0 notify"), 0u) << "nothing open";
    // Commands, types and aliases ignore case: the alias opened here in small letters is the one
    // the next line finds in use.
    EXPECT_EQ(plat::mci::SendString("OPEN \"midi/half.mid\" TYPE Sequencer ALIAS midi"), 0u);
    EXPECT_EQ(plat::mci::SendString("open \"midi/two.mid\" type sequencer alias MIDI"), plat::mci::kErrAliasInUse);
    // Four bytes hold three letters and the closing zero; the shortened reply still counts as
    // success.
    EXPECT_EQ(plat::mci::SendString("status MIDI mode", reply, 4), 0u);
    EXPECT_STREQ(reply, "sto") << "cut to the buffer";
    EXPECT_EQ(plat::mci::SendString("play midi from 250"), 0u);
    // Nothing has been mixed since the play command, so the position is exactly the starting
    // point.
    EXPECT_EQ(PositionMs(), 250);
    EXPECT_NE(plat::mci::SendString("play MIDI from soon"), 0u);
    EXPECT_NE(plat::mci::SendString("dance MIDI"), 0u);
    EXPECT_EQ(plat::mci::SendString("close MIDI"), 0u);
    EXPECT_NE(plat::mci::SendString(""), 0u);
}

// With the General MIDI SoundFont (when the machine has it) the piece sounds.
class MusicWithSoundFont : public Music {
protected:
    bool WithSoundFont() const override { return true; }
};

TEST_F(MusicWithSoundFont, RendersThePieceAndEndsIt) {
    if (!pa::MusicHasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont on this machine";
    ASSERT_EQ(PlayMidi("midi/two.mid", 0), 1);
    // One second of sound, as interleaved left and right samples. With the 1200 ms mixed further
    // down this makes 2200 ms, past the end of the piece.
    const std::vector<int16_t> out = Mix(48000);
    double sum = 0;
    // Summed as double, since the squares of this many samples would overflow an int.
    for (int16_t s : out) sum += double(s) * s;
    const double rms = std::sqrt(sum / double(out.size()));
    EXPECT_GT(rms, 300.0) << "audible";
    EXPECT_LT(rms, 20000.0) << "not clipping";
    MixMs(1200);
    EXPECT_EQ(DeliverNotifications(), std::vector<uintptr_t>{msg::McINotifySuccessful});
    EXPECT_EQ(IsMidiPlaying(), 0);
}

TEST_F(MusicWithSoundFont, ThePlayersMusicVolumeScalesThePiece) {
    if (!pa::MusicHasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont on this machine";
    auto rms = [](const std::vector<int16_t>& out) {
        double sum = 0;
        for (int16_t s : out) sum += double(s) * s;
        return std::sqrt(sum / double(out.size()));
    };
    ASSERT_EQ(PlayMidi("midi/two.mid", 0), 1);
    // The first volume is the music's, the second the effects'. Each of the two mixes takes 500
    // ms, so both fall within the 2000 ms of the piece.
    pa::SetMixVolumes(0, 100);
    EXPECT_LT(rms(Mix(24000)), 1.0) << "silent at 0";
    pa::SetMixVolumes(100, 0);  // the effects volume leaves the music alone
    EXPECT_GT(rms(Mix(24000)), 300.0) << "audible at 100";
    // Both volumes go back to full for whatever is mixed next.
    pa::SetMixVolumes(100, 100);
}

TEST_F(MusicWithSoundFont, NotesStartOnTheirFrame) {
    if (!pa::MusicHasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont on this machine";
    MixMs(3000);  // what earlier tests left in the reverb dies away
    // The last argument is a delay in ticks before the first note: 480 ticks at this tempo are 500
    // ms.
    ASSERT_TRUE(WriteFile("midi/late.mid", Smf({480}, 500000, 480)));  // silent 500 ms, then a note
    ASSERT_EQ(PlayMidi("midi/late.mid", 0), 1);
    const std::vector<int16_t> out = Mix(48000);
    // The search steps through the left channel, every second sample. If no sample reaches 200 it
    // stops at 48000, which fails the upper limit below.
    size_t first = 0;  // the first frame of the note (what an earlier test left rings far below)
    while (first < out.size() / 2 && std::abs(int(out[2 * first])) < 200) ++first;
    // 500 ms at 48 frames each are 24000 frames; the 480 frames allowed on top are 10 ms.
    EXPECT_GE(first, 24000u) << "nothing before the note's time";
    EXPECT_LT(first, 24480u) << "the note within 10 ms of its time";
}

}  // namespace
