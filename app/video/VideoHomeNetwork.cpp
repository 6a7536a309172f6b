// VideoHomeViewController: the call's quality and the host's microphone control as the view
// shows them: the signal icon follows the network quality, the engine's warnings become notices
// (the network ones only while the user has not switched tips off) or the host's request to
// unmute, which a sheet asks about, and the host's mute and unmute change the microphone button.
// Each handler queues its work on the main queue, so events take effect in delivery order after
// work already queued. The view has no reaction of its own to a connected or incoming call.
#include "app/video/VideoHomeViewController.h"

#include <cstdint>

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

constexpr std::int64_t kTipSeconds = 10;
constexpr std::int64_t kHostMuteSeconds = 2;

// The network notices by warning code 0 to 3.
constexpr const char* kNetworkNotices[] = {"alert.network_stable", "alert.network_poor",
                                           "alert.network_insufficient", "alert.network_shortage"};

// The picture of a network quality: three bars above 4, two above 1 (4 itself included), one
// otherwise.
const char* signalImage(float quality) {
    if (quality > 4) return "signal3_n";
    if (quality > 1) return "signal2_n";
    return "signal1_n";
}

// The microphone button as the engine reports the microphone (on: the button offers muting).
void showMicrophone(VideoHomeViewController& view, bool on) {
    DDlogWrapper::info(on ? "[Info] micEnabled:NO." : "[Info] micEnabled:YES.");
    if (auto mute = view.muteBtn()) {
        mute->setTitle(localized(on ? "video.mute" : "video.unmute"));
        mute->setImage(pf::ui::Image::named(on ? "share_mic_n" : "share_mic_s"));
    }
}

// Whether the network and speaking-while-muted tips are switched off.
bool tipsOff() {
    return Parameter::getParameterWithBool(Parameter::enableCloseTip);
}

// The host asks the user to unmute: one sheet at a time on the in-call window; its answer
// switches the microphone, and the button then shows what the engine reports.
void askToUnmute(VideoHomeViewController& view) {
    if (view.isRecivedMute) return;
    auto window = view.view()->window();
    if (!window) {
        DDlogWrapper::info(std::string(VideoHomeViewController::kLogTag) +
                           ": no in-call window to ask to unmute in");
        return;
    }
    view.isRecivedMute = true;
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.sure"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText("");
    alert->setInformativeText(localized("alert.nnmuteAudioIndication"));
    alert->setAlertStyle(pf::ui::AlertStyle::informational);
    alert->beginSheetModal(window, [weak = pf::weakSelf(&view)](int response) {
        auto self = weak.lock();
        if (!self) return;
        auto& sdk = kpsdk::shared();
        if (response == pf::ui::kAlertFirstButtonReturn || response == pf::ui::kAlertSecondButtonReturn) {
            self->isRecivedMute = false;
            (void)sdk.kp_enableMic(response == pf::ui::kAlertFirstButtonReturn);
        }
        showMicrophone(*self, sdk.kp_micEnabled());
    });
}

} // namespace

void VideoHomeViewController::onNetworkQuality(float quality) {
    pf::dispatchMain([weak = pf::weakSelf(this), quality] {
        auto self = weak.lock();
        auto signal = self ? self->signalBtn() : nullptr;
        if (!signal) return;
        auto image = pf::ui::Image::named(signalImage(quality));
        signal->setNormalImage(image);
        signal->setHoverImage(image);
        signal->setSelectedImage(image);
        signal->setHighlightImage(image);
        signal->setImage(image); // shown now, not only at the next change of state
    });
}

void VideoHomeViewController::onMuteSpeakingDetected() {
    pf::dispatchMain([weak = pf::weakSelf(this)] {
        auto self = weak.lock();
        if (self && !tipsOff()) self->showNotice("alert.micmute", kTipSeconds);
    });
}

void VideoHomeViewController::onWarn(std::shared_ptr<KPWarn> warn) {
    pf::dispatchMain([weak = pf::weakSelf(this), warn] {
        auto self = weak.lock();
        if (!self || !warn) return;
        const auto code = static_cast<std::int32_t>(warn->code);
        if (warn->code == KPWarnCode::unmuteRequested) {
            askToUnmute(*self);
            return;
        }
        if (warn->code == KPWarnCode::unmuteNotAllowed)
            self->showNotice("alert.nnmuteAudioNotAllowed", kTipSeconds);
        if (tipsOff()) return;
        if (code >= 0 && code < static_cast<std::int32_t>(std::size(kNetworkNotices)))
            self->showNotice(kNetworkNotices[code], kTipSeconds);
    });
}

void VideoHomeViewController::onMicMutedShow(std::int32_t muted) {
    pf::dispatchMain([weak = pf::weakSelf(this), muted] {
        auto self = weak.lock();
        if (!self) return;
        auto mute = self->muteBtn();
        // A state the button already shows is dropped without notice or log.
        const char* shownTitle = muted != 0 ? "video.unmute" : "video.mute";
        if (mute && mute->title() == localized(shownTitle)) return;
        if (muted != 0) {
            self->showNotice("alert.nospeak", kHostMuteSeconds);
            self->isservermute = true;
            if (auto hand = self->handBtn()) hand->setHidden(false);
            self->ismyselfmute = true;
            DDlogWrapper::info("[Info] 10026 user have been muted by meeting manager.");
            showMicrophone(*self, false);
        } else {
            DDlogWrapper::info("[Info] 10027 user have been unmuted by meeting manager.");
            self->showNotice("alert.speak", kHostMuteSeconds);
            self->isservermute = false;
            if (auto hand = self->handBtn()) hand->setHidden(true);
            self->ismyselfmute = false;
            showMicrophone(*self, true);
        }
    });
}

void VideoHomeViewController::onCallConnected(std::shared_ptr<KPCallInfo>) {}

void VideoHomeViewController::onCallIncoming(std::shared_ptr<KPCallInfo>) {}
