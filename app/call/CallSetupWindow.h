// CallSetupWindow: the style of the windows that ring while a call is placed or offered
// (connecting, incoming call, point-to-point): a white floating window without title-bar
// buttons, with a ring tone, the bundle's "ringtone.wav", that plays again after every finished
// playback until somebody stops it. Nothing here times out. The ring is made when the window
// loads, and only then; without the sound there is no ring player and every ring step is
// skipped. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/av/AudioPlayer.h"
#include "platform/ui/WindowController.h"

class CallSetupWindow : public pf::ui::WindowController, public pf::av::AudioPlayerDelegate {
public:
    // The ring; null before the window loads and when the sound could not be opened.
    std::shared_ptr<pf::av::AudioPlayer> ringPlayer() const { return m_ringPlayer; }

    // The style, then the ring player (not started).
    void windowDidLoad() override;
    // Rings again, whether or not the playback ended well.
    void audioPlayerDidFinishPlaying(pf::av::AudioPlayer& player, bool successfully) override;

protected:
    explicit CallSetupWindow(std::string windowNibName) : WindowController(std::move(windowNibName)) {}

    // Starts the ring when it is not already playing.
    void startRing();
    // Stops the ring when it plays.
    void stopRing();

private:
    std::shared_ptr<pf::av::AudioPlayer> m_ringPlayer;
};
