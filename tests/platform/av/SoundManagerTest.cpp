// The sound-playback manager: sounds by path, looping until stopped, restarted when played
// again, and stops that are harmless when nothing plays.
#include <gtest/gtest.h>

#include <filesystem>

#include "WavFile.h"
#include "platform/av/SoundManager.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::av {
namespace {

namespace fs = std::filesystem;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("qv-sounds-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        test::writeFile(m_dir / "ringtone.wav", test::wavBytes(16000)); // one second
    }
    void TearDown() override { fs::remove_all(m_dir); }

    pftest::ProcessStateScope m_processState; // no sound playing, the manual clock
    fs::path m_dir;
};

TEST_F(SoundManagerTest, PlaysByPathUntilStopped) {
    auto& sounds = SoundManager::shared();
    const fs::path ring = m_dir / "ringtone.wav";
    struct Case {
        Looping looping;
        bool playingAfterFiveSeconds;
    };
    for (const Case& c : {Case{Looping::no, false}, Case{Looping::yes, true}}) {
        SCOPED_TRACE(c.looping == Looping::yes ? "looping" : "once");
        ASSERT_TRUE(sounds.playSound(ring, c.looping));
        EXPECT_TRUE(sounds.isPlaying(m_dir / "." / "ringtone.wav")); // the same file by another spelling
        RunLoop::main().advance(5000);
        EXPECT_EQ(sounds.isPlaying(ring), c.playingAfterFiveSeconds);
        sounds.stopSound(ring);
        EXPECT_FALSE(sounds.isPlaying(ring));
        sounds.stopSound(ring); // nothing plays: harmless
    }
    EXPECT_FALSE(sounds.playSound(m_dir / "missing.wav", Looping::yes));
    EXPECT_FALSE(sounds.isPlaying(m_dir / "missing.wav"));
}

} // namespace
} // namespace pf::av
