// InCallNotices: the in-view notice, the hold mode, the call-quality and mute handlers, and the
// conference's notices. The web windows, the vote window and the small-video window are reached
// through the registry, the meeting chat through its seam, the other parts through the delegate.
#include "app/video/InCallNotices.h"

#include <algorithm>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/video/InCallViews.h"
#include "app/video/TextMeasuring.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;
using outlet::setHidden;

constexpr double kNoticeTextHeight = 20;
constexpr double kNoticeFontSize = 14;
constexpr double kNoticeWideText = 400; // from this text width on, the notice is 500 wide
constexpr double kNoticeMargin = 100;
constexpr double kNoticeMaxWidth = 500;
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

// Whether the network and speaking-while-muted tips are switched off.
bool tipsOff() {
    return Parameter::getParameterWithBool(Parameter::enableCloseTip);
}

// The web windows of grouping, invitation and conference control that are on screen get the
// conference id and reload their pages, in that order.
void reloadVisibleWebPages(const std::string& confId) {
    const std::pair<Window, WebTypes> pages[] = {{Window::webGroupWindow, WebTypes::grouping},
                                                 {Window::webInviteWindow, WebTypes::invite},
                                                 {Window::webConfControlWindow, WebTypes::confControl}};
    for (const auto& [which, page] : pages) {
        if (!windowCenter::shared().isCreated(which)) continue; // never shown, so not visible
        auto found = windowCenter::shared().getAs<WebWindow>(which);
        if (!found.ok() || !found.value()) continue;
        auto window = found.value()->window();
        if (!window || !window->isVisible()) continue;
        found.value()->setConfID(confId);
        found.value()->loadWebPage(page);
    }
}

} // namespace

std::shared_ptr<InCallNotices> InCallNotices::create() {
    return std::shared_ptr<InCallNotices>(new InCallNotices());
}

void InCallNotices::connect(Views views, std::weak_ptr<InCallNoticesDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

std::shared_ptr<pf::ui::Window> InCallNotices::inCallWindow() const {
    auto root = m_views.root.lock();
    return root ? root->window() : nullptr;
}

void InCallNotices::setUp() {
    m_isOnHold = m_isRecivedMute = m_isShowWater = false;
    setHidden(m_views.holdView.lock(), true);
    if (!m_attendenceCheckAlert)
        m_attendenceCheckAlert = GeneralPromptWC::create(PromptCategory::attendenceCheck, std::string());
}

void InCallNotices::hideMeetingNotices() {
    setHidden(m_views.inviteBtn.lock(), true);
    setHidden(m_views.waterMarkLb.lock(), true);
    m_isRecivedMute = false;
    setHidden(m_views.liveView.lock(), true);
    setHidden(m_views.recordView.lock(), true);
    m_isShowWater = false;
    // The count of the meeting that ended; the next meeting's comes with its first layout.
    if (auto meeting = m_views.meetingBtn.lock()) meeting->setTitle(localized("video.meetingmanagement"));
}

void InCallNotices::resetForCallEnd() {
    m_isOnHold = false;
    setHidden(m_views.holdView.lock(), true);
    setHidden(m_views.voteBtn.lock(), true);
}

// ---- The in-view notice ----

void InCallNotices::showNotice(std::string_view key, std::int64_t seconds) {
    setHidden(m_views.hud.lock(), false);
    if (auto title = m_views.hudTitle.lock()) {
        title->setStringValue(localized(key));
        getAlertViewWidth(title->stringValue());
    }
    persendMethod(seconds);
}

void InCallNotices::getAlertViewWidth(const std::string& text) {
    const double width = getWidthWithText(text, kNoticeTextHeight, kNoticeFontSize);
    if (auto constraint = m_views.alertViewConstraint.lock())
        constraint->setConstant(width < kNoticeWideText ? width + kNoticeMargin : kNoticeMaxWidth);
}

void InCallNotices::persendMethod(std::int64_t seconds) {
    const pf::Millis delay = std::max<std::int64_t>(seconds, 0) * 1000;
    pf::dispatchMainAfter(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->hiddenHUD();
    });
}

void InCallNotices::hiddenHUD() {
    setHidden(m_views.hud.lock(), true);
}

// ---- Hold ----

void InCallNotices::setOnHoldMode(bool onHold) {
    auto small = windowCenter::shared().getLocalWC();
    auto smallWindow = small.ok() && small.value() ? small.value()->window() : nullptr;
    auto others = delegate();
    if (onHold) {
        m_isOnHold = true;
        if (others) others->hidePaging();
        if (auto banner = m_views.holdView.lock()) {
            banner->setHidden(false);
            banner->changeTitle(HoldTypes::hold);
        }
        if (smallWindow) smallWindow->orderOut();
        setHidden(m_views.confInfoBtn.lock(), true);
        if (others) {
            others->hiddenLocal();
            others->hideToolBars();
        }
        return;
    }
    m_isOnHold = false;
    setHidden(m_views.holdView.lock(), true);
    setHidden(m_views.confInfoBtn.lock(), false);
    if (smallWindow) {
        if (others && others->isAudioOnly())
            smallWindow->orderOut();
        else
            smallWindow->orderFront();
    }
    setHidden(m_views.showLocalBtn.lock(), true);
}

void InCallNotices::hideTransferBanner() {
    auto banner = m_views.holdView.lock();
    if (banner && !banner->isHidden() && banner->holdType() == HoldTypes::transfer) banner->setHidden(true);
}

// ---- Call quality and the host's microphone control ----

void InCallNotices::onNetworkQuality(float quality) {
    pf::dispatchMain([weak = weak_from_this(), quality] {
        auto self = weak.lock();
        auto signal = self ? self->m_views.signalBtn.lock() : nullptr;
        if (!signal) return;
        auto image = pf::ui::Image::named(signalImage(quality));
        signal->setNormalImage(image);
        signal->setHoverImage(image);
        signal->setSelectedImage(image);
        signal->setHighlightImage(image);
        signal->setImage(image); // shown now, not only at the next change of state
    });
}

void InCallNotices::onMuteSpeakingDetected() {
    incall::later(*this, [](InCallNotices& notices) {
        if (!tipsOff()) notices.showNotice("alert.micmute", kTipSeconds);
    });
}

void InCallNotices::onWarn(std::shared_ptr<KPWarn> warn) {
    incall::later(*this, [warn](InCallNotices& notices) {
        if (!warn) return;
        const auto code = static_cast<std::int32_t>(warn->code);
        if (warn->code == KPWarnCode::unmuteRequested) {
            notices.askToUnmute();
            return;
        }
        if (warn->code == KPWarnCode::unmuteNotAllowed)
            notices.showNotice("alert.nnmuteAudioNotAllowed", kTipSeconds);
        if (tipsOff()) return;
        if (code >= 0 && code < static_cast<std::int32_t>(std::size(kNetworkNotices)))
            notices.showNotice(kNetworkNotices[code], kTipSeconds);
    });
}

// The microphone button as the engine reports the microphone (on: the button offers muting).
void InCallNotices::showMicrophone(bool on) {
    DDlogWrapper::info(on ? "[Info] micEnabled:NO." : "[Info] micEnabled:YES.");
    if (auto mute = m_views.muteBtn.lock()) {
        mute->setTitle(localized(on ? "video.mute" : "video.unmute"));
        mute->setImage(pf::ui::Image::named(on ? "share_mic_n" : "share_mic_s"));
    }
}

// The host asks the user to unmute: one sheet at a time on the in-call window; its answer
// switches the microphone, and the button then shows what the engine reports.
void InCallNotices::askToUnmute() {
    if (m_isRecivedMute) return;
    auto window = inCallWindow();
    if (!window) {
        DDlogWrapper::info("VideoHomeViewController: no in-call window to ask to unmute in");
        return;
    }
    m_isRecivedMute = true;
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.sure"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText("");
    alert->setInformativeText(localized("alert.nnmuteAudioIndication"));
    alert->setAlertStyle(pf::ui::AlertStyle::informational);
    alert->beginSheetModal(window, [weak = weak_from_this()](int response) {
        auto self = weak.lock();
        if (!self) return;
        auto& sdk = kpsdk::shared();
        if (response == pf::ui::kAlertFirstButtonReturn || response == pf::ui::kAlertSecondButtonReturn) {
            self->m_isRecivedMute = false;
            (void)sdk.kp_enableMic(response == pf::ui::kAlertFirstButtonReturn);
        }
        self->showMicrophone(sdk.kp_micEnabled());
    });
}

void InCallNotices::onMicMutedShow(std::int32_t muted) {
    incall::later(*this, [muted](InCallNotices& notices) { notices.showHostMute(muted != 0); });
}

// The host muted (or unmuted) the microphone: a state the button already shows is dropped
// without notice or log.
void InCallNotices::showHostMute(bool muted) {
    auto mute = m_views.muteBtn.lock();
    if (mute && mute->title() == localized(muted ? "video.unmute" : "video.mute")) return;
    if (muted) {
        showNotice("alert.nospeak", kHostMuteSeconds);
        setHidden(m_views.handBtn.lock(), false);
        DDlogWrapper::info("[Info] 10026 user have been muted by meeting manager.");
    } else {
        DDlogWrapper::info("[Info] 10027 user have been unmuted by meeting manager.");
        showNotice("alert.speak", kHostMuteSeconds);
        setHidden(m_views.handBtn.lock(), true);
    }
    showMicrophone(!muted);
}

// ---- Badges, votes, watermark, attendance, chat options ----

void InCallNotices::showRecording(const KPRecordingInfo& info) {
    const bool recording = info.state == 1;
    setHidden(m_views.liveView.lock(), !(recording && info.live));
    setHidden(m_views.recordView.lock(), !(recording && !info.live));
}

void InCallNotices::onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    if (!info) return;
    incall::later(*this, [info](InCallNotices& notices) { notices.showRecording(*info); });
}

void InCallNotices::onVoteInvitation(std::string voteId) {
    Parameter::saveParameterWithString(voteId, Parameter::voteID);
    setHidden(m_views.voteBtn.lock(), false);
    m_voteID = voteId;
    auto found = windowCenter::shared().getAs<WebWindow>(Window::webVoteWindow);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string("onVoteInvitation: ") +
                           (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto window = found.value()->window()) window->makeKeyAndOrderFront();
    found.value()->loadWebPage(WebTypes::vote);
}

void InCallNotices::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    if (!options) return;
    m_isShowWater = options->enabled;
    if (auto label = m_views.waterMarkLb.lock()) {
        label->setHidden(!options->enabled);
        label->setStringValue(kpsdk::shared().kp_getDisplayName());
    }
}

void InCallNotices::showWatermarkAgain() {
    if (!m_isShowWater) return;
    if (auto mark = m_views.waterMarkLb.lock()) {
        mark->setHidden(false);
        if (auto others = delegate()) others->rotateByCenter(*mark);
    }
}

void InCallNotices::onAttendenceCheck(std::string attendanceId) {
    m_attendenceCheckAlert = GeneralPromptWC::create(PromptCategory::attendenceCheck, attendanceId);
    if (auto window = m_attendenceCheckAlert->window()) window->makeKeyAndOrderFront();
}

// The shown window keeps the prompt; the view holds none.
void InCallNotices::checkInEnd() {
    auto prompt = GeneralPromptWC::create(PromptCategory::checkInEnd, std::string());
    if (auto window = prompt->window()) window->makeKeyAndOrderFront();
}

void InCallNotices::hideAttendancePrompt() {
    if (m_attendenceCheckAlert && m_attendenceCheckAlert->isWindowLoaded())
        m_attendenceCheckAlert->window()->orderOut();
}

void InCallNotices::onInConfChatOptions(KPChatOptionsType) {
    if (auto chat = seam::handler<ChatServicesSeam>("onInConfChatOptions:")) chat->refreshChatWindow();
}

// ---- Waiting participants, participant count, conference information ----

void InCallNotices::onParticipantHold(std::int32_t waiting) {
    auto badge = m_views.holdBg.lock();
    auto banner = m_views.holdView.lock();
    if (waiting == 0) {
        setHidden(badge, true);
    } else if (kpsdk::shared().kp_isConferenceHoster() && banner && banner->isHidden()) {
        if (auto count = m_views.numberTitle.lock()) count->setStringValue(std::to_string(waiting));
        setHidden(badge, false);
        if (auto others = delegate()) others->showToolBarsForAWhile();
    }
    if (badge) badge->ensureLayer().setCornerRadius(badge->frame().width() / 2);
}

void InCallNotices::onParticipant(std::int32_t count) {
    incall::later(*this, [count](InCallNotices& notices) {
        if (auto button = notices.m_views.meetingBtn.lock())
            button->setTitle(localized("video.meetingmanagement") + "(" + std::to_string(count) + ")");
    });
}

void InCallNotices::onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    if (!info || info->confName.value_or("").empty()) return;
    setHidden(m_views.confInfoBtn.lock(), info->allowToShareConfInfo.value_or("") == "false");
    if (auto window = inCallWindow()) window->setTitle(*info->confName);
}

// ---- Transfers and host rights ----

void InCallNotices::onTransferConference(std::string) {
    DDlogWrapper::info("UI onTransferConference");
}

void InCallNotices::onTransferInfo(std::shared_ptr<KPTransferInfo> info) {
    if (!info) return;
    if (info->transferState != 0)
        finishTransfer(*info);
    else if (info->transferType == 0)
        transferToGroup(*info);
}

void InCallNotices::finishTransfer(const KPTransferInfo& info) {
    if (info.transferType == 1 && BoolClass::getIsShareScreene()) {
        DDlogWrapper::info("UI onTransferInfoType = recover. if send content, resend");
        kpsdk::shared().kp_sendContent();
    }
    if (info.transferType == 1 && BoolClass::getIsReceivedContent())
        if (auto others = delegate()) others->hideReceivedContent();
    DDlogWrapper::info("UI onTransferInfoEnd");
    setHidden(m_views.holdView.lock(), true);
}

// The participant is being moved into a group conference.
void InCallNotices::transferToGroup(const KPTransferInfo& info) {
    DDlogWrapper::info("UI onTransferInfoType = group");
    const std::string target = info.conference_no.value_or("");
    m_confId = target;
    reloadVisibleWebPages(m_confId);
    if (auto banner = m_views.holdView.lock()) {
        banner->setHidden(false);
        banner->changeTitle(1, HoldView::Texts{{"confid", target}});
    }
    auto others = delegate();
    if (others) others->stopCaption();
    setHidden(m_views.recordView.lock(), true);
    setHidden(m_views.speakerView.lock(), true);
    setHidden(m_views.liveView.lock(), true);
    if (!others) return;
    others->leaveMeetingChat();
    if (BoolClass::getIsReceivedContent()) others->hideReceivedContent();
    others->stopShareForTransfer();
}

void InCallNotices::onHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    if (!info) return;
    const std::string infoConfId = info->confId.value_or("");
    if (!infoConfId.empty()) m_confId = infoConfId;
    setHidden(m_views.groupBtn.lock(),
              !(Parameter::getParameterWithBool(Parameter::enabledGrouping) && info->isHoster));
    setHidden(m_views.inviteBtn.lock(),
              !(Parameter::getParameterWithBool(Parameter::inviteInConference) && info->isHoster));
    reloadVisibleWebPages(infoConfId);
}
