// CallSetupWindow: the set-up windows' look and their endless ring.
#include "app/call/CallSetupWindow.h"

#include "app/core/DDlogWrapper.h"
#include "app/widgets/CustomWindowController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

void CallSetupWindow::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    CustomWindowController::floatWithoutTitleButtons(*own);

    auto sound = pf::Bundle::main()->pathForResource("ringtone", "wav");
    if (!sound) {
        DDlogWrapper::info(windowNibName() +
                           ": the bundle has no \"ringtone.wav\"; the window does not ring");
        return;
    }
    auto player = pf::av::AudioPlayer::createWithContentsOfFile(*sound);
    if (!player) {
        DDlogWrapper::info(windowNibName() + ": " + player.error().message + "; the window does not ring");
        return;
    }
    m_ringPlayer = player.value();
    // The player holds its delegate weakly: this controller, seen as the delegate.
    m_ringPlayer->setDelegate(std::weak_ptr<pf::av::AudioPlayerDelegate>(
        std::static_pointer_cast<CallSetupWindow>(shared_from_this())));
}

void CallSetupWindow::audioPlayerDidFinishPlaying(pf::av::AudioPlayer& player, bool) {
    // No repeat count on the player: the ring goes on until it is stopped.
    player.prepareToPlay();
    player.play();
}

void CallSetupWindow::startRing() {
    if (m_ringPlayer && !m_ringPlayer->isPlaying()) m_ringPlayer->play();
}

void CallSetupWindow::stopRing() {
    if (m_ringPlayer && m_ringPlayer->isPlaying()) m_ringPlayer->stop();
}
