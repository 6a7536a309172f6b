// Playback as time on the run-loop clock: one timer marks the end of the current pass.
#include "platform/av/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/WeakSelf.h"

namespace pf::av {
namespace {

// Playback is a stored position plus the clock time at which it last resumed, so the current time
// is computed on demand and nothing ticks. Starting, seeking and looping each set that start time
// and arm one timer for the rest of the pass; pausing folds the elapsed time into the position and
// cancels the timer. When the timer fires, the player either begins another pass or stops and
// tells its delegate. Volume is worked out separately from the fade's start, length and end
// values.
Millis now() {
    return RunLoop::main().nowMs();
}

} // namespace

Result<std::shared_ptr<AudioPlayer>>
AudioPlayer::createWithContentsOfFile(const std::filesystem::path& file) {
    auto format = WavFormat::read(file);
    if (!format) return format.error();
    if (format->dataBytes == 0) return Error{-1, file.string() + ": holds no sound (empty \"data\" chunk)"};
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(file, format.value()));
}

AudioPlayer::AudioPlayer(std::filesystem::path file, WavFormat format)
    : m_file(std::move(file)), m_format(format) {}

AudioPlayer::~AudioPlayer() {
    cancelPassEnd();
}

Millis AudioPlayer::durationMs() const {
    return std::max<Millis>(1, std::llround(duration() * 1000)); // a pass always takes time
}

bool AudioPlayer::play() {
    if (m_playing) return true;
    m_playing = true;
    m_startedAtMs = now();
    schedulePassEnd();
    return true;
}

void AudioPlayer::pause() {
    if (!m_playing) return;
    // Must run before m_playing is cleared, since currentTime() adds elapsed time only while
    // playing. Position 500, started at 1000, paused at 1300: 800 is stored.
    m_positionMs = std::llround(currentTime() * 1000);
    m_playing = false;
    cancelPassEnd();
}

void AudioPlayer::stop() {
    pause();
}

double AudioPlayer::currentTime() const {
    Millis position = m_playing ? m_positionMs + (now() - m_startedAtMs) : m_positionMs;
    return double(std::min(position, durationMs())) / 1000;
}

void AudioPlayer::setCurrentTime(double seconds) {
    m_positionMs = std::clamp<Millis>(std::llround(seconds * 1000), 0, durationMs());
    if (m_playing) {
        m_startedAtMs = now();
        cancelPassEnd();
        schedulePassEnd();
    }
}

float AudioPlayer::volume() const {
    Millis elapsed = now() - m_fadeStartMs;
    // The first test also keeps the division below from dividing by zero. A fade from 0 to 1 over
    // 2000 ms gives 0.25 after 500 ms.
    if (m_fadeMs <= 0 || elapsed >= m_fadeMs) return m_fadeTo;
    float done = float(elapsed) / float(m_fadeMs);
    return m_fadeFrom + (m_fadeTo - m_fadeFrom) * done;
}

void AudioPlayer::setVolume(float volume) {
    setVolume(volume, 0);
}

void AudioPlayer::setVolume(float volume, double fadeSeconds) {
    float target = std::clamp(volume, 0.0f, 1.0f);
    // Read before the fade fields change, so a fade begun during another one starts from the level
    // reached, without a jump.
    m_fadeFrom = this->volume();
    m_fadeTo = target;
    m_fadeStartMs = now();
    m_fadeMs = fadeSeconds > 0 ? std::llround(fadeSeconds * 1000) : 0;
}

void AudioPlayer::schedulePassEnd() {
    Millis remaining = std::max<Millis>(0, durationMs() - m_positionMs);
    // The weak capture lets a player be destroyed while its timer is pending.
    m_passEnd = dispatchMainAfter(remaining, [weak = weakSelf(this)] {
        if (auto self = weak.lock()) self->passEnded();
    });
}

void AudioPlayer::cancelPassEnd() {
    if (m_passEnd) RunLoop::main().cancel(m_passEnd);
    m_passEnd = 0;
}

void AudioPlayer::passEnded() {
    // This timer has fired, so its id is forgotten before a new one is armed.
    m_passEnd = 0;
    m_positionMs = 0;
    // With m_numberOfLoops at 2 the test holds for 0 and 1 loops played, giving three passes in
    // all.
    if (m_numberOfLoops < 0 || m_loopsPlayed < m_numberOfLoops) {
        ++m_loopsPlayed;
        m_startedAtMs = now();
        schedulePassEnd();
        return;
    }
    // State is reset before the delegate is told, so the delegate can call play() and get a fresh
    // run from the start.
    m_playing = false;
    m_loopsPlayed = 0;
    auto self = shared_from_this(); // the delegate may drop its player
    if (auto delegate = m_delegate.lock()) delegate->audioPlayerDidFinishPlaying(*this, true);
}

} // namespace pf::av
