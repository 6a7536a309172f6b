// The sound player on the manual run-loop clock: files it refuses, playing for the file's
// duration, loops, pause, fades, and a delegate that restarts the sound as a ring does.
#include <gtest/gtest.h>

#include <filesystem>

#include "WavFile.h"
#include "platform/av/AudioPlayer.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::av {
namespace {

namespace fs = std::filesystem;

// Drives the player with generated silent WAVE files while the test moves the run loop's clock by
// hand, so the end of a pass, a pause or a fade is checked to the millisecond without real
// waiting. The fixture writes a file, makes a player from it and attaches a delegate that counts
// finishes; a test then plays, advances the clock and compares state and count. One delegate
// object serves a whole test, so its count adds up over replays.
class Finished : public AudioPlayerDelegate {
public:
    // With restart set, the player is prepared and played again from inside its own finish call,
    // so it must already be in a state that accepts both.
    void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) override {
        ++count;
        EXPECT_TRUE(successfully);
        if (restart) {
            player.prepareToPlay();
            player.play();
        }
    }
    int count = 0;
    bool restart = false;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests of one process reuse the name, which TearDown has emptied.
        m_dir = fs::temp_directory_path() / ("qv-av-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // A player of `seconds` of sound (whole milliseconds: 16 bytes each).
    std::shared_ptr<AudioPlayer> playerOf(double seconds) {
        auto file = m_dir / "ringtone.wav";
        // One millisecond is 8 samples of 2 bytes, so 1.5 s gives 24000 bytes.
        test::writeFile(file, test::wavBytes(std::uint32_t(seconds * 16000)));
        auto player = AudioPlayer::createWithContentsOfFile(file);
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // a player.
        EXPECT_TRUE(player.ok()) << (player.ok() ? "" : player.error().message);
        player.value()->setDelegate(m_delegate);
        return player.value();
    }
    static void advance(Millis ms) { RunLoop::main().advance(ms); }

    // Declared first, so it is set up before the other members and undone after them.
    pftest::ProcessStateScope m_processState; // the manual clock, nothing queued
    fs::path m_dir;
    std::shared_ptr<Finished> m_delegate = std::make_shared<Finished>();
};

TEST_F(AudioPlayerTest, RefusesFilesThatHoldNoPlayableSound) {
    std::string wav = test::wavBytes(1600);
    struct Case {
        const char* name;
        std::string bytes; // empty name: the file is not written
        const char* reason;
    };
    // The header takes 12 bytes and the format chunk 8 + 16. A cut at 30 therefore leaves 10 of
    // the 16 format bytes, and a cut at 36 ends right after the format chunk. The last case is
    // well formed, with a data chunk of length 0.
    const Case cases[] = {
        {"missing.wav", "", "cannot open"},
        {"text.wav", "hello, this is not a sound", "not a WAVE file"},
        {"short.wav", wav.substr(0, 30), "shorter than 16 bytes"},
        {"nodata.wav", wav.substr(0, 36), "no \"data\" chunk"},
        {"empty.wav", test::wavBytes(0), "holds no sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = m_dir / c.name;
        if (!c.bytes.empty()) test::writeFile(file, c.bytes);
        auto player = AudioPlayer::createWithContentsOfFile(file);
        ASSERT_FALSE(player.ok());
        EXPECT_NE(player.error().message.find(c.name), std::string::npos) << player.error().message;
        EXPECT_NE(player.error().message.find(c.reason), std::string::npos) << player.error().message;
    }
}

TEST_F(AudioPlayerTest, TruncatedFilePlaysWhatItHolds) {
    auto file = m_dir / "cut.wav";
    std::string wav = test::wavBytes(16000);                 // says 1 s
    // The sound lies last in the file, so the cut takes nothing else. The size fields still claim
    // the full length, and the duration must come from the 8000 bytes present.
    test::writeFile(file, wav.substr(0, wav.size() - 8000)); // holds 0.5 s
    auto player = AudioPlayer::createWithContentsOfFile(file);
    ASSERT_TRUE(player.ok());
    EXPECT_DOUBLE_EQ(player.value()->duration(), 0.5);
}

TEST_F(AudioPlayerTest, PlaysForTheFileDurationThenTellsTheDelegateOnce) {
    auto player = playerOf(1.5);
    EXPECT_DOUBLE_EQ(player->duration(), 1.5);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->play()); // already playing: not restarted
    // Stops one millisecond short, so that the next step lands exactly on the end and pins it from
    // both sides.
    advance(1499);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.499);
    EXPECT_EQ(m_delegate->count, 0);
    advance(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(m_delegate->count, 1);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0);
    // A timer left running after the end would show as a second finish here.
    advance(10'000);
    EXPECT_EQ(m_delegate->count, 1);
}

TEST_F(AudioPlayerTest, LoopsPlayExtraPassesAndStopEndsWithoutTheDelegate) {
    auto player = playerOf(1);
    // The number counts repeats after the first pass: 1 s played 1 + 2 times ends at 3000 ms, with
    // one finish for the whole run.
    player->setNumberOfLoops(2); // three passes
    player->play();
    advance(2999);
    EXPECT_TRUE(player->isPlaying());
    advance(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(m_delegate->count, 1);

    // A negative count repeats without end. The finished player is used again, so the count stays
    // at the 1 of the first run.
    player->setNumberOfLoops(-1);
    player->play();
    advance(60'000);
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    advance(60'000);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(m_delegate->count, 1);
}

TEST_F(AudioPlayerTest, PauseKeepsThePlaceAndPlayResumesFromIt) {
    auto player = playerOf(2);
    player->play();
    advance(500);
    player->pause();
    advance(10'000);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    EXPECT_EQ(m_delegate->count, 0);
    player->play();
    // 500 ms before the pause and 1499 after it make 1999 of 2000; the ten paused seconds do not
    // count.
    advance(1499);
    EXPECT_TRUE(player->isPlaying());
    advance(1);
    EXPECT_EQ(m_delegate->count, 1);
}

TEST_F(AudioPlayerTest, DelegateThatPlaysAgainRingsUntilStopped) {
    auto player = playerOf(1);
    m_delegate->restart = true;
    player->play();
    // A single advance covers five passes, because each finish at 1000, 2000 and so on starts the
    // next pass at that moment. The fifth finish has begun a sixth pass, so the player is still
    // playing.
    advance(5000);
    EXPECT_EQ(m_delegate->count, 5);
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    advance(5000);
    EXPECT_EQ(m_delegate->count, 5);
}

TEST_F(AudioPlayerTest, VolumeFadesInAndOutOnTheRunLoopClock) {
    auto player = playerOf(10);
    EXPECT_FLOAT_EQ(player->volume(), 1);
    player->setVolume(0);
    player->play();
    // The fade is linear from the current volume: 500 of 2000 ms gives 0.25. The fade out below
    // starts from 1, and 250 of 1000 ms gives 0.75.
    player->setVolume(1, 2.0); // fade in
    advance(500);
    EXPECT_FLOAT_EQ(player->volume(), 0.25f);
    advance(1500);
    EXPECT_FLOAT_EQ(player->volume(), 1);
    player->setVolume(0, 1.0); // fade out
    advance(250);
    EXPECT_FLOAT_EQ(player->volume(), 0.75f);
    player->setVolume(0.5f); // a plain set ends the fade at once
    // Long enough for the replaced fade to have reached 0, had it gone on.
    advance(1000);
    EXPECT_FLOAT_EQ(player->volume(), 0.5f);
    // Values above 1 are held at 1.
    player->setVolume(7);
    EXPECT_FLOAT_EQ(player->volume(), 1);
    EXPECT_TRUE(player->isPlaying()); // fading changes nothing else
}

TEST_F(AudioPlayerTest, ReleasedPlayerLeavesNoTimerBehind) {
    auto player = playerOf(1);
    player->play();
    // The test holds the one reference it knows of. A pending timer that owned the player would
    // keep it alive and let it finish below.
    player.reset();
    advance(5000);
    EXPECT_EQ(m_delegate->count, 0);
    EXPECT_EQ(RunLoop::main().nextTimerDelayMs(), -1);
}

} // namespace
} // namespace pf::av
