// A sound player for one sound file, like the platform's audio player: volume with fades,
// loops, play, pause and stop, and a delegate told when playback finishes. Nothing reaches a
// speaker here: playback is time passing on the main run loop's clock (the file's duration,
// read from its WAVE header), so tests drive it with the manual clock.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/av/WavFormat.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"

namespace pf::av {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // Every loop has played to its end. Not called on stop().
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {
        (void)player;
        (void)successfully;
    }
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // Fails, with the reason, when the file is missing, not a WAVE file, or holds no sound.
    static Result<std::shared_ptr<AudioPlayer>> createWithContentsOfFile(const std::filesystem::path& file);
    ~AudioPlayer();

    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::filesystem::path& url() const { return m_file; }
    double duration() const { return m_format.durationSeconds(); }

    bool prepareToPlay() { return true; } // nothing to buffer
    bool play();                          // from the current time; true also when already playing
    void pause();                         // keeps the current time
    void stop(); // keeps the current time, like the platform's player; no delegate call
    bool isPlaying() const { return m_playing; }
    double currentTime() const;          // seconds into the current loop
    void setCurrentTime(double seconds); // clamped to [0, duration]

    // Extra passes after the first: 0 plays once, -1 repeats until stopped.
    int numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(int loops) { m_numberOfLoops = loops < 0 ? -1 : loops; }

    // Volume 0...1. The fading form moves from the present volume to `volume` linearly over
    // `fadeSeconds` of the run-loop clock (a fade in from 0, or out to 0); playback goes on.
    float volume() const;
    void setVolume(float volume);
    void setVolume(float volume, double fadeSeconds);

private:
    AudioPlayer(std::filesystem::path file, WavFormat format);
    Millis durationMs() const;
    void schedulePassEnd();
    void passEnded();
    void cancelPassEnd();

    std::filesystem::path m_file;
    WavFormat m_format;
    std::weak_ptr<AudioPlayerDelegate> m_delegate;
    bool m_playing = false;
    Millis m_positionMs = 0;  // into the current pass, as of m_startedAtMs while playing
    Millis m_startedAtMs = 0; // run-loop time of the last play or loop start
    int m_numberOfLoops = 0;
    int m_loopsPlayed = 0;
    TimerId m_passEnd = 0;
    float m_fadeFrom = 1; // volume at m_fadeStartMs
    float m_fadeTo = 1;   // volume once the fade is over (the volume when not fading)
    Millis m_fadeStartMs = 0;
    Millis m_fadeMs = 0; // 0: no fade
};

} // namespace pf::av
