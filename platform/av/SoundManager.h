// The sound-playback manager: plays sound files by path, once or looping, one player per file,
// and stops them by path. The application starts ringtones through it and stops them from
// anywhere without holding the player. Playback is the AudioPlayer's (time on the main run
// loop's clock). Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include "platform/av/AudioPlayer.h"
#include "platform/foundation/Result.h"

namespace pf::av {

enum class Looping { no, yes };

class SoundManager {
public:
    static SoundManager& shared();

    // Plays the file from its start; a file already playing starts over. Fails, with the
    // reason, when the file cannot be played.
    Result<void> playSound(const std::filesystem::path& file, Looping looping);
    // Stops the file's sound; nothing happens when it does not play.
    void stopSound(const std::filesystem::path& file);
    bool isPlaying(const std::filesystem::path& file) const;
    void stopAll(); // tests

private:
    SoundManager() = default;
    std::map<std::filesystem::path, std::shared_ptr<AudioPlayer>> m_players; // by normalised path
};

} // namespace pf::av
