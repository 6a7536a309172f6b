// One AudioPlayer per sound file, kept while it may still play.
#include "platform/av/SoundManager.h"

#include "platform/foundation/ResetHooks.h"

namespace pf::av {
namespace {

// Each sound file has at most one player in a map keyed by its normalised path, so "a/./b.wav" and
// "a/b.wav" reach the same player. Normalising works on the text alone and does not resolve
// symbolic links. Playing a file stops its old player and stores a new one.
std::filesystem::path keyFor(const std::filesystem::path& file) {
    return file.lexically_normal();
}

} // namespace

SoundManager& SoundManager::shared() {
    static SoundManager* manager = new SoundManager(); // lives as long as the process
    static const ResetHook hook(ResetStage::owners, "sounds", [] { manager->stopAll(); });
    return *manager;
}

Result<void> SoundManager::playSound(const std::filesystem::path& file, Looping looping) {
    const auto key = keyFor(file);
    if (auto found = m_players.find(key); found != m_players.end()) found->second->stop();
    auto player = AudioPlayer::createWithContentsOfFile(file);
    if (!player) return player.error();
    player.value()->setNumberOfLoops(looping == Looping::yes ? -1 : 0);
    player.value()->play();
    // The map's reference keeps the player alive, since its own timer holds only a weak one.
    m_players[key] = player.value();
    return {};
}

void SoundManager::stopSound(const std::filesystem::path& file) {
    auto found = m_players.find(keyFor(file));
    if (found == m_players.end()) return;
    found->second->stop();
    m_players.erase(found);
}

bool SoundManager::isPlaying(const std::filesystem::path& file) const {
    auto found = m_players.find(keyFor(file));
    // A player that has finished stays in the map until replaced or stopped, so being found is not
    // enough.
    return found != m_players.end() && found->second->isPlaying();
}

void SoundManager::stopAll() {
    for (auto& [file, player] : m_players)
        player->stop();
    m_players.clear();
}

} // namespace pf::av
