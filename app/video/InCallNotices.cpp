// InCallNotices: the in-view notice, the hold mode, the call-quality and mute handlers, and the
// conference's notices. The web windows, the vote window and the small-video window are reached
// through the registry, the meeting chat through its seam.
#include "app/video/InCallNotices.h"

#include <algorithm>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/video/InCallViews.h"
#include "app/video/TextMeasuring.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using VC = VideoHomeViewController;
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

InCallNotices::InCallNotices(VideoHomeViewController& view) : m_view(view) {}

void InCallNotices::setUp() {
    m_isshowNotworkAlert = true;
    m_isOnHold = m_isRecivedMute = m_isShowWater = false;
    setHidden(m_view.holdView(), true);
    if (!m_attendenceCheckAlert)
        m_attendenceCheckAlert = GeneralPromptWC::create(PromptCategory::attendenceCheck, std::string());
}

void InCallNotices::resetForCallEnd() {
    m_isRecivedMute = m_isShowWater = m_isOnHold = false;
    setHidden(m_view.holdView(), true);
    setHidden(m_view.voteBtn(), true);
}

// ---- The in-view notice ----

void InCallNotices::showNotice(std::string_view key, std::int64_t seconds) {
    setHidden(m_view.hud(), false);
    if (auto title = m_view.hudTitle()) {
        title->setStringValue(localized(key));
        getAlertViewWidth(title->stringValue());
    }
    persendMethod(seconds);
}

void InCallNotices::getAlertViewWidth(const std::string& text) {
    const double width = getWidthWithText(text, kNoticeTextHeight, kNoticeFontSize);
    if (auto constraint = m_view.alertViewConstraint())
        constraint->setConstant(width < kNoticeWideText ? width + kNoticeMargin : kNoticeMaxWidth);
}

void InCallNotices::persendMethod(std::int64_t seconds) {
    const pf::Millis delay = std::max<std::int64_t>(seconds, 0) * 1000;
    pf::dispatchMainAfter(delay, [weak = pf::weakSelf(&m_view)] {
        if (auto self = weak.lock()) self->notices().hiddenHUD();
    });
}

void InCallNotices::hiddenHUD() {
    setHidden(m_view.hud(), true);
}

void InCallNotices::showNotwordAlert() {
    m_isshowNotworkAlert = true;
}

// ---- Hold ----

void InCallNotices::setOnHoldMode(bool onHold) {
    auto small = windowCenter::shared().getLocalWC();
    auto smallWindow = small.ok() && small.value() ? small.value()->window() : nullptr;
    if (onHold) {
        m_isOnHold = true;
        m_view.tiles().hidePaging();
        if (auto banner = m_view.holdView()) {
            banner->setHidden(false);
            banner->changeTitle(HoldTypes::hold);
        }
        if (smallWindow) smallWindow->orderOut();
        setHidden(m_view.confInfoBtn(), true);
        m_view.hiddenLocal();
        m_view.toolbar().hiddenTool();
        return;
    }
    m_isOnHold = false;
    setHidden(m_view.holdView(), true);
    setHidden(m_view.confInfoBtn(), false);
    auto audio = m_view.audioViewBg();
    if (smallWindow) {
        if (audio && !audio->isHidden())
            smallWindow->orderOut();
        else
            smallWindow->orderFront();
    }
    setHidden(m_view.showLocalBtn(), true);
}

// ---- Call quality and the host's microphone control ----

void InCallNotices::onNetworkQuality(float quality) {
    pf::dispatchMain([weak = pf::weakSelf(&m_view), quality] {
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

void InCallNotices::onMuteSpeakingDetected() {
    incall::later(m_view, [](VC& view) {
        if (!tipsOff()) view.notices().showNotice("alert.micmute", kTipSeconds);
    });
}

void InCallNotices::onWarn(std::shared_ptr<KPWarn> warn) {
    incall::later(m_view, [warn](VC& view) {
        if (!warn) return;
        auto& notices = view.notices();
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
    if (auto mute = m_view.muteBtn()) {
        mute->setTitle(localized(on ? "video.mute" : "video.unmute"));
        mute->setImage(pf::ui::Image::named(on ? "share_mic_n" : "share_mic_s"));
    }
}

// The host asks the user to unmute: one sheet at a time on the in-call window; its answer
// switches the microphone, and the button then shows what the engine reports.
void InCallNotices::askToUnmute() {
    if (m_isRecivedMute) return;
    auto window = m_view.view()->window();
    if (!window) {
        DDlogWrapper::info(std::string(VideoHomeViewController::kLogTag) +
                           ": no in-call window to ask to unmute in");
        return;
    }
    m_isRecivedMute = true;
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.sure"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText("");
    alert->setInformativeText(localized("alert.nnmuteAudioIndication"));
    alert->setAlertStyle(pf::ui::AlertStyle::informational);
    alert->beginSheetModal(window, [weak = pf::weakSelf(&m_view)](int response) {
        auto self = weak.lock();
        if (!self) return;
        auto& notices = self->notices();
        auto& sdk = kpsdk::shared();
        if (response == pf::ui::kAlertFirstButtonReturn || response == pf::ui::kAlertSecondButtonReturn) {
            notices.m_isRecivedMute = false;
            (void)sdk.kp_enableMic(response == pf::ui::kAlertFirstButtonReturn);
        }
        notices.showMicrophone(sdk.kp_micEnabled());
    });
}

void InCallNotices::onMicMutedShow(std::int32_t muted) {
    incall::later(m_view, [muted](VC& view) {
        auto& notices = view.notices();
        auto mute = view.muteBtn();
        // A state the button already shows is dropped without notice or log.
        const char* shownTitle = muted != 0 ? "video.unmute" : "video.mute";
        if (mute && mute->title() == localized(shownTitle)) return;
        if (muted != 0) {
            notices.showNotice("alert.nospeak", kHostMuteSeconds);
            notices.m_isservermute = true;
            setHidden(view.handBtn(), false);
            notices.m_ismyselfmute = true;
            DDlogWrapper::info("[Info] 10026 user have been muted by meeting manager.");
            notices.showMicrophone(false);
        } else {
            DDlogWrapper::info("[Info] 10027 user have been unmuted by meeting manager.");
            notices.showNotice("alert.speak", kHostMuteSeconds);
            notices.m_isservermute = false;
            setHidden(view.handBtn(), true);
            notices.m_ismyselfmute = false;
            notices.showMicrophone(true);
        }
    });
}

// ---- Badges, votes, watermark, attendance, chat options ----

void InCallNotices::showRecording(const KPRecordingInfo& info) {
    const bool recording = info.state == 1;
    setHidden(m_view.liveView(), !(recording && info.live));
    setHidden(m_view.recordView(), !(recording && !info.live));
}

void InCallNotices::onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    if (!info) return;
    incall::later(m_view, [info](VC& view) { view.notices().showRecording(*info); });
}

void InCallNotices::onVoteInvitation(std::string voteId) {
    Parameter::saveParameterWithString(voteId, Parameter::voteID);
    setHidden(m_view.voteBtn(), false);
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
    if (auto label = m_view.waterMarkLb()) {
        label->setHidden(!options->enabled);
        label->setStringValue(kpsdk::shared().kp_getDisplayName());
    }
}

void InCallNotices::showWatermarkAgain() {
    if (!m_isShowWater) return;
    if (auto mark = m_view.waterMarkLb()) {
        mark->setHidden(false);
        m_view.rotateByCenter(*mark);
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
    auto badge = m_view.holdBg();
    auto banner = m_view.holdView();
    if (waiting == 0) {
        setHidden(badge, true);
    } else if (kpsdk::shared().kp_isConferenceHoster() && banner && banner->isHidden()) {
        if (auto count = m_view.numberTitle()) count->setStringValue(std::to_string(waiting));
        setHidden(badge, false);
        m_view.toolbar().showToolBars();
        m_view.toolbar().scheduleHiddenTool();
    }
    if (badge) badge->ensureLayer().setCornerRadius(badge->frame().width() / 2);
}

void InCallNotices::onParticipant(std::int32_t count) {
    incall::later(m_view, [count](VC& view) {
        if (auto button = view.meetingBtn())
            button->setTitle(localized("video.meetingmanagement") + "(" + std::to_string(count) + ")");
    });
}

void InCallNotices::onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    if (!info || info->confName.value_or("").empty()) return;
    setHidden(m_view.confInfoBtn(), info->allowToShareConfInfo.value_or("") == "false");
    if (auto window = m_view.view()->window()) window->setTitle(*info->confName);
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
    if (info.transferType == 1 && BoolClass::getIsReceivedContent()) m_view.share().hideReceivedContent();
    DDlogWrapper::info("UI onTransferInfoEnd");
    setHidden(m_view.holdView(), true);
}

// The participant is being moved into a group conference.
void InCallNotices::transferToGroup(const KPTransferInfo& info) {
    DDlogWrapper::info("UI onTransferInfoType = group");
    const std::string target = info.conference_no.value_or("");
    m_confId = target;
    reloadVisibleWebPages(m_confId);
    if (auto banner = m_view.holdView()) {
        banner->setHidden(false);
        banner->changeTitle(1, HoldView::Texts{{"confid", target}});
    }
    m_view.caption().stopCaption();
    setHidden(m_view.recordView(), true);
    setHidden(m_view.speakerView(), true);
    setHidden(m_view.liveView(), true);
    if (auto chat = m_view.chatBtn(); chat && !chat->isHidden())
        m_view.chatBadge().leaveChat("onTransferInfo:");
    if (BoolClass::getIsReceivedContent()) m_view.share().hideReceivedContent();
    m_view.share().stopForTransfer();
}

void InCallNotices::onHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    if (!info) return;
    const std::string infoConfId = info->confId.value_or("");
    if (!infoConfId.empty()) m_confId = infoConfId;
    setHidden(m_view.groupBtn(),
              !(Parameter::getParameterWithBool(Parameter::enabledGrouping) && info->isHoster));
    setHidden(m_view.inviteBtn(),
              !(Parameter::getParameterWithBool(Parameter::inviteInConference) && info->isHoster));
    reloadVisibleWebPages(infoConfId);
}
