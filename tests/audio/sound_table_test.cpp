// sound_table_test.cpp - the 32 slots: loading from files and resources with the
// messages of each failure, play once or looping, restart, the frequency shift,
// slots out of range, and the reload of a lost buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/engine.h"
#include "audio/sound_table.h"
#include "support/audio_fixtures.h"
#include "platform/files.h"
#include "platform/language.h"

namespace {

namespace pa = plat::audio;
using namespace fixtures;

// Takes sound slots from WAVE bytes to mixed samples on the headless platform. WAVE images are
// built in memory, written to a temporary directory or registered as resources, loaded through the
// free functions, and judged by return codes, captured stderr, logged message boxes and what Mix
// returns. Those free functions and the soundTable object work on the same slots, so a name loaded
// by LoadWave can be read from soundTable. SetUp has to make the main window before Create, and
// TearDown destroys the table before it takes that window away.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        OpenHeadless();
        BuildEngine();
        pa::CloseOutput();  // Create opens it
        ASSERT_TRUE(plat::CreateMainWindow("Class Tessel", "test", 640, 480,
                                           [](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }));
        ASSERT_EQ(soundTable->Create(), 1);
        // The process id keeps test processes that run side by side from writing into, or
        // deleting, each other's files.
        dir = std::filesystem::temp_directory_path() / ("korrin-slots-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        soundTable->Destroy();
        plat::headless::ResetWindow();
        std::filesystem::remove_all(dir);
    }
    // A failed write marks the test as failed but still returns the path: ASSERT cannot be used in
    // a function that returns a value.
    std::string File(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string p = (dir / name).string();
        EXPECT_TRUE(WriteFile(p, bytes));
        return p;
    }
    std::filesystem::path dir;
};

// Every frame has the same level, so a mixed sample can be compared with that level whatever the
// playback position or the resampling. 2205 frames at 22050 Hz last 0.1 s.
std::vector<uint8_t> Tone(int frames, int16_t level = 8000) {
    return PcmWave(1, 22050, 16, Samples16(std::vector<int16_t>(size_t(frames), level)));
}

TEST_F(Slots, CreateNeedsTheMainWindow) {
    soundTable->Destroy();
    plat::headless::ResetWindow();
    // Cleared so that the single box counted below can only come from the Create that follows.
    plat::headless::ClearMessageBoxLog();
    EXPECT_EQ(soundTable->Create(), 0);
    const auto boxes = plat::headless::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "メッセージ");
    EXPECT_EQ(boxes[0].text, "DirectSoundの協調レベル設定が拒否されました。");
    EXPECT_FALSE(soundTable->IsCreated());
    EXPECT_EQ(LoadWave(0, File("x.wav", Tone(10)).c_str()), 0) << "no sound without the device";
}

TEST_F(Slots, InEnglishTheBoxSaysWhatFailedOnThisSystem) {
    soundTable->Destroy();
    plat::headless::ResetWindow();
    plat::headless::ClearMessageBoxLog();
    plat::UseLanguage("en");
    EXPECT_EQ(soundTable->Create(), 0);
    // The language is process-wide state, so it is put back before the first ASSERT, which would
    // leave the test early on a failure.
    plat::UseLanguage("ja");
    const auto boxes = plat::headless::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Message");
    EXPECT_EQ(boxes[0].text, "The sound could not be given to the game window.");
}

TEST_F(Slots, LoadsAFileAndPlaysIt) {
    const std::string p = File("se_test.wav", Tone(2205));
    ASSERT_EQ(LoadWave(3, p.c_str()), 1);
    EXPECT_STREQ(soundTable->SlotName(3), p.c_str());
    EXPECT_EQ(PlayWave(3, 0), 1);
    // Skips the start of playback so that the level is read once it has settled. The mixer gives
    // 48000 frames a second, so the 0.1 s tone covers 4800 of them and is still sounding at frame
    // 500.
    Mix(500);
    EXPECT_NEAR(Mix(10)[0], 8000, 1);
    EXPECT_EQ(StopWave(3), 1);
    // About 1010 frames have been mixed by the time of the check, well short of the tone's 4800,
    // so the silence comes from StopWave and not from the sound running out.
    Mix(500);
    EXPECT_EQ(Mix(10)[0], 0);
}

TEST_F(Slots, LoopTwoPlaysOnce) {
    const std::string p = File("once.wav", Tone(2205));  // 0.1 s at 22050 Hz
    ASSERT_EQ(LoadWave(1, p.c_str()), 1);
    ASSERT_EQ(PlayWave(1, 2), 1);
    // 9600 frames are 0.2 s, twice the length of the sound: a single play is over by then, while a
    // loop is still at full level.
    Mix(48000 / 5);
    EXPECT_EQ(Mix(10)[0], 0) << "a one-shot has ended";
    ASSERT_EQ(PlayWave(1, 1), 1);
    Mix(48000 / 5);
    EXPECT_NEAR(Mix(10)[0], 8000, 1) << "loop = 1 keeps going";
}

TEST_F(Slots, FailuresAreLoggedAsTheyShouldBe) {
    std::vector<uint8_t> notPcmChunks;
    // Format tag 2 instead of 1 (PCM) in an otherwise well-formed file, so the load gets past
    // opening and is refused for its format.
    PutChunk(notPcmChunks, "fmt ", FormatBody(2, 1, 22050, 4));
    PutChunk(notPcmChunks, "data", {1, 2, 3, 4});
    const std::string notPcm = File("adpcm.wav", Riff(notPcmChunks));
    const std::string missing = (dir / "missing.wav").string();
    const std::vector<uint8_t> tone = Tone(100);
    // 50 bytes cannot hold the 200 bytes of samples that 100 mono 16-bit frames need, so the data
    // ends early.
    const std::string truncated = File("cut.wav", std::vector<uint8_t>(tone.begin(), tone.begin() + 50));

    const struct {
        std::string name;
        std::string log;
    } cases[] = {
        {missing, "WAVE[" + missing + "]のオープンに失敗しました。\n"},
        {notPcm, "WAVE[" + notPcm + "]はPCMフォーマットではありません。\n"},
        {truncated, ""},
        {"NoSuchResource", "WAVE[NoSuchResource]のオープンに失敗しました。\n"},
    };
    // The log is compared whole, so an empty string in the table demands silence. All cases use
    // slot 5, and the play after each one shows that the failed load left nothing in it.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadWave(5, c.name.c_str()), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name;
        EXPECT_EQ(PlayWave(5, 0), 0) << "the slot stays empty";
    }
}

TEST_F(Slots, ResourcesAreReadStrictly) {
    // Registration is given a bare pointer and a size, so static storage keeps the bytes valid
    // after the test body has returned.
    static const std::vector<uint8_t> good = Tone(100);
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", FormatBody(1, 1, 22050, 16));
    // An extra chunk between the format and the data is what the resource reader refuses and the
    // file reader steps over.
    PutChunk(c, "LIST", {'I', 'N', 'F', 'O'});
    PutChunk(c, "data", Samples16({1, 2, 3}));
    static const std::vector<uint8_t> withList = Riff(c);
    plat::RegisterResource("TestGood", good.data(), good.size());
    plat::RegisterResource("TestList", withList.data(), withList.size());
    EXPECT_EQ(LoadWave(0, "TestGood"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadWave(1, "TestList"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "fails without a message";
    // The same image as a file loads.
    EXPECT_EQ(LoadWave(1, File("list.wav", withList).c_str()), 1);
}

TEST_F(Slots, SlotsOutOfRangeTouchNothing) {
    // The file is a good one, so a refused load can only be due to the slot number.
    const std::string p = File("x.wav", Tone(100));
    // 32 is the first number past the last slot, 31, and 65535 is the largest the type holds.
    for (uint16_t slot : {uint16_t(32), uint16_t(100), uint16_t(65535)}) {
        EXPECT_EQ(LoadWave(slot, p.c_str()), 0);
        EXPECT_EQ(PlayWave(slot, 1), 0);
        EXPECT_EQ(StopWave(slot), 0);
        EXPECT_EQ(SetWaveVolume(slot, 50), 0);
        EXPECT_EQ(SetWavePan(slot, 50), 0);
        EXPECT_EQ(SetWaveFrequency(slot, 22050), 0);
        EXPECT_EQ(ShiftWaveFrequency(slot, 10), 0);
    }
    // An empty slot in range answers 0 as well.
    EXPECT_EQ(PlayWave(31, 0), 0);
    EXPECT_EQ(SetWaveVolume(31, 50), 0);
}

TEST_F(Slots, FrequencyShiftReadsTheCurrentRate) {
    ASSERT_EQ(LoadWave(2, File("f.wav", Tone(100)).c_str()), 1);
    EXPECT_EQ(ShiftWaveFrequency(2, 100), 1);  // 22050 + 100
    // Held at 100000, the upper limit, which is why the next shift starts from there and not from
    // 200000.
    EXPECT_EQ(SetWaveFrequency(2, 200000), 1);
    EXPECT_EQ(ShiftWaveFrequency(2, -99950), 1);  // 100000 - 99950 = 50 -> 100
    // The shift starts from the 100 that the lower limit left, so it lands on exactly 0. These
    // return values only show that the calls were accepted; the resulting rate is measured in the
    // next test.
    EXPECT_EQ(ShiftWaveFrequency(2, -100), 1);    // 0: the sound's own rate
    EXPECT_EQ(ShiftWaveFrequency(2, 50), 1);      // 22050 + 50
    EXPECT_EQ(SetWaveVolume(2, 70), 1);
    EXPECT_EQ(SetWavePan(2, -100), 1);
}

TEST_F(Slots, ShiftTrackedThroughTheMixer) {
    // 22050 + 100 then a shift to 0 comes back to the own rate: the playback
    // speed shows it (100-frame loop at 22050 Hz wraps 220.5 times a second).
    std::vector<int16_t> saw(100);
    // Rises from -30000 to 29400 and then drops back, so the signal goes from positive to negative
    // only where the loop wraps.
    for (int i = 0; i < 100; ++i) saw[size_t(i)] = int16_t(-30000 + 600 * i);
    ASSERT_EQ(LoadWave(4, File("saw.wav", PcmWave(1, 22050, 16, Samples16(saw))).c_str()), 1);
    ASSERT_EQ(SetWaveFrequency(4, 44100), 1);
    ASSERT_EQ(ShiftWaveFrequency(4, -44100), 1);  // exactly 0: own rate
    // Had the shift to 0 been kept as a rate of 0, this would give 22050 Hz and about 220 wraps.
    // Counting from the sound's own rate gives 44100 Hz, and 44100 / 100 frames = 441 wraps in the
    // one second mixed.
    ASSERT_EQ(ShiftWaveFrequency(4, 22050), 1);   // 22050 + 22050
    ASSERT_EQ(PlayWave(4, 1), 1);
    const std::vector<int16_t> out = Mix(48000);
    int wraps = 0;  // downward zero crossings: one per loop
    // Samples are interleaved left and right, so a step of 2 compares neighbouring frames of the
    // left channel.
    for (size_t i = 2; i < out.size(); i += 2)
        if (out[i - 2] >= 0 && out[i] < 0) ++wraps;
    EXPECT_NEAR(wraps, 441, 2);
}

TEST_F(Slots, LostBufferIsReloadedForTheNextPlay) {
    const std::string p = File("lost.wav", Tone(22050));
    ASSERT_EQ(LoadWave(6, p.c_str()), 1);
    pa::headless::LoseAllBuffers();
    testing::internal::CaptureStderr();
    // Returns 1 although this call only reloads the sound; it takes a second PlayWave to hear it.
    EXPECT_EQ(PlayWave(6, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WAVE[" + p + "]をリロードしました\n");
    Mix(500);
    EXPECT_EQ(Mix(10)[0], 0) << "not played on the call that reloaded";
    EXPECT_EQ(PlayWave(6, 1), 1);
    Mix(500);
    EXPECT_NEAR(Mix(10)[0], 8000, 1);

    // The reload reads the file again under the slot's name, so deleting it makes the next reload
    // fail.
    std::filesystem::remove(p);
    pa::headless::LoseAllBuffers();
    testing::internal::CaptureStderr();
    // Still 1 when the reload fails. Only the call after it answers 0, once the slot has been
    // emptied.
    EXPECT_EQ(PlayWave(6, 1), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    // Searched for rather than compared whole, so other lines may stand beside this one in the
    // log.
    EXPECT_NE(log.find("WAVE[" + p + "]のリロードに失敗しました\n"), std::string::npos) << log;
    EXPECT_EQ(PlayWave(6, 1), 0) << "the slot is empty now";
}

}  // namespace
