// VideoHomeViewController: the conference's notices in the view: the caption (scrolling passes
// on the layer clock, or static), the recording and live badges, the vote invitation, the
// watermark, attendance checks, chat options, the count of participants waiting on hold, the
// participant count, the conference information, transfers, the host's rights and the frame
// around a shared application window.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoHomeShareWindows.h"
#include "app/widgets/AppKitCategories.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using VC = VideoHomeViewController;
using Window = windowCenter::Window;

// Height of the caption strip. Both caption fields sit inside it, and the text's vertical centring
// is worked out from it.
constexpr double kStripHeight = 40;
constexpr double kStripBottomSpace = 76; // the strip stays clear of the bottom tool bar
constexpr double kWideCaptionMargin = 50;
constexpr double kFrameOutset = 3; // the shared-window frame's border outside the window

// Looks up a text in the table shared by this view's notices, so call sites pass only the key.
std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

// Outlets are weak and may be gone by the time an event arrives, so a null view is skipped
// silently instead of being checked at each call.
template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// Queues `work` on the main thread. Only a weak reference travels with it, so a queued notice
// neither keeps the view alive nor runs once the view is gone. Whatever `work` captures must own
// its data, since the caller has returned by then.
template <class Work> void later(VC& view, Work work) {
    pf::dispatchMain([weak = pf::weakSelf(&view), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

// Seconds of one scrolling pass by speed; 0: the caption does not move.
double passSeconds(std::int32_t speed) {
    // Speeds outside the three listed also give 0, for example 3. showCaption then leaves the text
    // standing in the message field without starting a pass.
    switch (speed) {
    case 2:
        return 24;
    case 5:
        return 17;
    case 8:
        return 12;
    default:
        return 0;
    }
}

// Size the caption is laid out in. It falls back to the whole view when the video area's outlet is
// gone, so callers get a usable size either way.
pf::ui::Size videoArea(VC& view) {
    auto area = view.videoBg();
    return area ? area->bounds().size : view.view()->bounds().size;
}

// The running caption ends: cleared first, so the stop notice of the removal counts nothing.
void stopCaption(VC& view) {
    // If the flag were still set, animationDidStop would take the removal for a finished pass,
    // lower Messagecount and start another pass on the hidden strip.
    view.isNeedAnimation = false;
    setHidden(view.messageView(), true);
    if (auto field = view.messageField()) field->ensureLayer().removeAllAnimations();
}

// Variant for captions of speed 0. It relies on showCaption having already placed and coloured the
// strip, and it swaps the scrolling field for the static one so that the two do not show together.
void showStaticCaption(VC& view, const KPMessageOverlay& overlay, const std::string& content, double width) {
    auto field = view.staticField();
    if (!field) return;
    // Measuring against twice the width lets a text too wide for the strip report that it is. On a
    // 1280 wide area a 1000 wide text is centred below, while a 1500 wide one starts at the left
    // so that its beginning stays readable.
    const pf::ui::Rect box = view.getLabelHeightWithText(content, 2 * width, overlay.fontSize);
    setHidden(view.messageField(), true);
    field->setHidden(false);
    field->setFont(pf::ui::Font::systemFont(overlay.fontSize));
    field->setStringValue(content);
    field->setUsesSingleLineMode(true); // a wider caption is cut at its tail
    field->setTextColor(KPUtils::colorWithHexString(overlay.foregroundColor.value_or("")));
    field->setAlignment(box.width() <= width ? pf::ui::TextAlignment::center : pf::ui::TextAlignment::left);
    // Centres the text in the strip: a 20 high text gets y = (40 - 20) / 2 = 10.
    field->setFrame({0, (kStripHeight - box.height()) / 2, width, box.height()});
}

// Opens a caption, replacing one that may still be running. Position, font, colours and text are
// set before the choice between static and scrolling, because setAnimation reads the field's text
// and fontInteger back.
void showCaption(VC& view, const KPMessageOverlay& overlay) {
    DDlogWrapper::info("[Info] 10041 user receive open message");
    const pf::ui::Size area = videoArea(view);
    const std::string content = overlay.content.value_or("");
    stopCaption(view);
    // Raised only after stopCaption has removed the old pass, so a stop report made during that
    // removal is not counted against the new caption.
    view.isNeedAnimation = true;
    auto strip = view.messageView();
    auto field = view.messageField();
    if (!strip || !field) return;
    strip->setHidden(false);
    view.verticalBorder = overlay.verticalBorder;
    view.Messagecount = overlay.displayRepetitions;
    // verticalBorder is a percentage of the area's height less the reserved space. With a 720 high
    // area, 50 gives y = 50 * 644 / 100 = 322, and 100 gives 644, which keeps the 40 high strip
    // inside the area.
    strip->setFrame(
        {0, view.verticalBorder * (area.height - kStripBottomSpace) / 100, area.width, kStripHeight});
    const double textWidth = view.getWidthWithText(content, kStripHeight, overlay.fontSize);
    // The field is at least as wide as the area: on 1280, a 600 wide text gets 1280 and a 1500
    // wide one gets 1550, the margin keeping its end from being cut.
    field->setFrame(
        {0, 0, textWidth > area.width ? textWidth + kWideCaptionMargin : area.width, kStripHeight});
    field->setFont(pf::ui::Font::systemFont(overlay.fontSize));
    field->setTextColor(KPUtils::colorWithHexString(overlay.foregroundColor.value_or("")));
    // Transparency is a percentage and alpha its complement: 0 gives an opaque strip, 30 gives 0.7
    // and 100 gives an invisible background. The text colour is not affected.
    setBackgroundColor(*strip, KPUtils::colorWithHexString(overlay.backgroundColor.value_or("")),
                       1.0f - static_cast<float>(overlay.transparency) / 100.0f);
    field->setStringValue(content);
    // Kept on the view because each repeated pass measures the text again, when the overlay is no
    // longer at hand.
    view.fontInteger = overlay.fontSize;
    if (overlay.displaySpeed == 0) {
        showStaticCaption(view, overlay, content, area.width);
        return;
    }
    field->setHidden(false);
    setHidden(view.staticField(), true);
    if (const double seconds = passSeconds(overlay.displaySpeed); seconds > 0) {
        // Stored so that animationDidStop can start the following passes with the same duration.
        view.timeInteger = static_cast<std::int64_t>(seconds);
        view.setAnimation(*field, static_cast<double>(view.timeInteger));
    }
}

// Only state 1 shows a badge, and `live` picks which one, so the two are never shown together. Any
// other state hides both.
void showRecording(VC& view, const KPRecordingInfo& info) {
    const bool recording = info.state == 1;
    setHidden(view.liveView(), !(recording && info.live));
    setHidden(view.recordView(), !(recording && !info.live));
}

// The web windows of grouping, invitation and conference control that are on screen get the
// conference id and reload their pages, in that order.
void reloadVisibleWebPages(const std::string& confId) {
    const std::pair<Window, WebTypes> pages[] = {{Window::webGroupWindow, WebTypes::grouping},
                                                 {Window::webInviteWindow, WebTypes::invite},
                                                 {Window::webConfControlWindow, WebTypes::confControl}};
    // A window that is missing, hidden or fails to be fetched is skipped by itself; the remaining
    // ones are still reloaded.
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

void frontInCallWindow(VC& view) {
    if (auto window = view.view()->window()) window->makeKeyAndOrderFront();
}

// Puts the button back to its idle look. Both ways a share ends here, a move into a group and a
// source that is gone, go through it.
void resetShareButton(VC& view) {
    if (auto button = view.shareBtn()) {
        button->setTitle(localized("video.share"));
        button->setImage(pf::ui::Image::named("share_content"));
    }
}

// The flag is cleared before the stored sites are laid out again, so code that reads it during the
// layout no longer sees received content.
void hideReceivedContent(VC& view) {
    if (view.contentWindow) view.contentWindow->view()->setHidden(true);
    BoolClass::setIsReceivedContent(false);
    view.setLayoutMode(view.siteInfoArr);
}

// Handles every non-zero transferState. The content steps are for type 1 alone, while the hold
// banner goes away whatever the type.
void finishTransfer(VC& view, const KPTransferInfo& info) {
    // transferToGroup clears this flag, so a share it stopped is not sent again here; content is
    // resent only if sharing is on when the transfer ends.
    if (info.transferType == 1 && BoolClass::getIsShareScreene()) {
        DDlogWrapper::info("UI onTransferInfoType = recover. if send content, resend");
        kpsdk::shared().kp_sendContent();
    }
    if (info.transferType == 1 && BoolClass::getIsReceivedContent()) hideReceivedContent(view);
    DDlogWrapper::info("UI onTransferInfoEnd");
    setHidden(view.holdView(), true);
}

// The participant is being moved into a group conference.
void transferToGroup(VC& view, const KPTransferInfo& info) {
    DDlogWrapper::info("UI onTransferInfoType = group");
    const std::string target = info.conference_no.value_or("");
    view.confId = target;
    reloadVisibleWebPages(view.confId);
    // The banner names the target conference and stays up until finishTransfer hides it.
    if (auto banner = view.holdView()) {
        banner->setHidden(false);
        banner->changeTitle(1, HoldView::Texts{{"confid", target}});
    }
    // The caption and the badges belong to the conference being left, so none of them may carry
    // over into the group.
    stopCaption(view);
    setHidden(view.recordView(), true);
    setHidden(view.speakerView(), true);
    setHidden(view.liveView(), true);
    // A visible chat button is taken as the sign of a joined chat. The button and both flags are
    // reset even when no chat service handler is there to log out.
    if (auto chat = view.chatBtn(); chat && !chat->isHidden()) {
        view.isJoinHS = false;
        chat->setHidden(true);
        if (auto services = seam::handler<ChatServicesSeam>("onTransferInfo:"))
            services->getHSEngine().logout();
        BoolClass::setIsIMLogin(false);
    }
    if (BoolClass::getIsReceivedContent()) hideReceivedContent(view);
    if (BoolClass::getIsShareScreene()) {
        kpsdk::shared().kp_stopContent();
        frontInCallWindow(view);
        BoolClass::setIsShareScreene(false);
        resetShareButton(view);
        hideShareWindows("onTransferInfo:");
    }
}

} // namespace

// ---- Caption ----

void VideoHomeViewController::onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) {
    if (!overlay) return;
    // The lambda shares ownership of the overlay, which therefore lives until the main thread gets
    // to it. The `enable` field decides between opening and closing.
    later(*this, [overlay](VC& view) {
        if (overlay->enable) {
            showCaption(view, *overlay);
            return;
        }
        DDlogWrapper::info("[Info] 10042 user receive close message");
        stopCaption(view);
    });
}

// Starts one pass of the text from the view's right edge until it has fully left on the left. The
// duration is fixed, so longer texts move faster: on a 1280 wide view a 1500 wide text covers 2780
// points in the given seconds. fontInteger must already be set.
void VideoHomeViewController::setAnimation(pf::ui::TextField& field, double seconds) {
    const double width = videoArea(*this).width;
    const std::string& text = field.stringValue();
    const double height = getLabelHeightWithText(text, 2 * width, static_cast<double>(fontInteger)).height();
    const double textWidth = getWidthWithText(text, height, static_cast<double>(fontInteger));
    const double y = -(kStripHeight - height) / 2;
    auto pass = pf::ui::BasicAnimation::withKeyPath("position");
    pass->fromValue = pf::ui::Point{view()->bounds().width(), y};
    pass->toValue = pf::ui::Point{-textWidth, y};
    pass->duration = seconds;
    pass->fillMode = pf::ui::FillMode::forwards;
    pass->removedOnCompletion = true;
    // shared_from_this needs the view to be owned by a shared_ptr. As delegate, the view gets the
    // stop notice that drives the repetitions.
    pass->delegate = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    field.ensureLayer().addAnimation(*pass);
}

// The next pass starts until the repetitions are used up; 0 or fewer repetitions never end by
// themselves.
void VideoHomeViewController::animationDidStop(const pf::ui::Animation&, bool) {
    if (!isNeedAnimation) return;
    // The count is lowered before the test, so 3 repetitions go 2, 1, 0 and the caption closes
    // after the third pass. Starting from 0 the first stop gives -1, and the test for zero is not
    // met.
    --Messagecount;
    if (Messagecount == 0) {
        stopCaption(*this);
        return;
    }
    if (auto field = messageField()) setAnimation(*field, static_cast<double>(timeInteger));
}

// ---- Badges, votes, watermark, attendance, chat options ----

void VideoHomeViewController::onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    if (!info) return;
    later(*this, [info](VC& view) { showRecording(view, *info); });
}

void VideoHomeViewController::onVoteInvitation(std::string voteId) {
    // The id is stored and the button shown before the window is looked up, so both remain in
    // place when the lookup fails and the method returns early.
    Parameter::saveParameterWithString(voteId, Parameter::voteID);
    setHidden(voteBtn(), false);
    voteID = voteId;
    auto found = windowCenter::shared().getAs<WebWindow>(Window::webVoteWindow);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string("onVoteInvitation: ") +
                           (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto window = found.value()->window()) window->makeKeyAndOrderFront();
    found.value()->loadWebPage(WebTypes::vote);
}

void VideoHomeViewController::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    if (!options) return;
    // Recorded even when the label is gone. The label's text is refreshed on each notice, also
    // when the watermark is switched off.
    isShowWater = options->enabled;
    if (auto label = waterMarkLb()) {
        label->setHidden(!options->enabled);
        label->setStringValue(kpsdk::shared().kp_getDisplayName());
    }
}

void VideoHomeViewController::onAttendenceCheck(std::string attendanceId) {
    // The view holds on to this prompt, unlike the one in checkInEnd; a new check replaces the
    // held one.
    attendenceCheckAlert = GeneralPromptWC::create(PromptCategory::attendenceCheck, attendanceId);
    if (auto window = attendenceCheckAlert->window()) window->makeKeyAndOrderFront();
}

// The shown window keeps the prompt; the view holds none.
void VideoHomeViewController::checkInEnd() {
    auto prompt = GeneralPromptWC::create(PromptCategory::checkInEnd, std::string());
    if (auto window = prompt->window()) window->makeKeyAndOrderFront();
}

void VideoHomeViewController::onInConfChatOptions(KPChatOptionsType) {
    // The option's value is not used: the chat window is refreshed whichever option arrives.
    if (auto chat = seam::handler<ChatServicesSeam>("onInConfChatOptions:")) chat->refreshChatWindow();
}

// ---- Waiting participants, participant count, conference information ----

void VideoHomeViewController::onParticipantHold(std::int32_t waiting) {
    auto badge = holdBg();
    // With people waiting, the badge appears only for the host and only while the hold banner
    // exists and is hidden. If that does not hold, the badge keeps its present state.
    if (waiting == 0) {
        setHidden(badge, true);
    } else if (kpsdk::shared().kp_isConferenceHoster() && holdView() && holdView()->isHidden()) {
        if (auto count = numberTitle()) count->setStringValue(std::to_string(waiting));
        setHidden(badge, false);
        // The bars are brought up first and their hiding is scheduled afterwards, so the host gets
        // to see them before they go again.
        showToolBars();
        scheduleHiddenTool();
    }
    // Half the width as radius turns a square badge into a circle, for example 10 for a width of
    // 20.
    if (badge) badge->ensureLayer().setCornerRadius(badge->frame().width() / 2);
}

void VideoHomeViewController::onParticipant(std::int32_t count) {
    later(*this, [count](VC& view) {
        if (auto button = view.meetingBtn())
            button->setTitle(localized("video.meetingmanagement") + "(" + std::to_string(count) + ")");
    });
}

void VideoHomeViewController::onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    // Information without a name is dropped whole, so it changes neither the title nor the button.
    if (!info || info->confName.value_or("").empty()) return;
    // Only the exact text "false" hides the button; an absent value or any other text leaves it
    // shown.
    setHidden(confInfoBtn(), info->allowToShareConfInfo.value_or("") == "false");
    if (auto window = view()->window()) window->setTitle(*info->confName);
}

// ---- Transfers and host rights ----

void VideoHomeViewController::onTransferConference(std::string) {
    // Only logged; the view changes for a transfer are made in onTransferInfo.
    DDlogWrapper::info("UI onTransferConference");
}

void VideoHomeViewController::onTransferInfo(std::shared_ptr<KPTransferInfo> info) {
    if (!info) return;
    // Any non-zero state ends a transfer. State 0 acts only for type 0, the move into a group;
    // state 0 with another type changes nothing.
    if (info->transferState != 0)
        finishTransfer(*this, *info);
    else if (info->transferType == 0)
        transferToGroup(*this, *info);
}

void VideoHomeViewController::onHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    if (!info) return;
    const std::string infoConfId = info->confId.value_or("");
    // An empty id must not wipe the conference id already known.
    if (!infoConfId.empty()) confId = infoConfId;
    // Grouping and inviting each need both the setting and the host's role, so losing the role
    // hides the buttons again.
    setHidden(groupBtn(), !(Parameter::getParameterWithBool(Parameter::enabledGrouping) && info->isHoster));
    setHidden(inviteBtn(),
              !(Parameter::getParameterWithBool(Parameter::inviteInConference) && info->isHoster));
    reloadVisibleWebPages(infoConfId);
}

// ---- The shared application window ----

void VideoHomeViewController::onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) {
    if (!status) return;
    // The checks run from strongest to weakest: a source that is gone ends the share, a minimised
    // one only takes the frame off screen, and only an overlaid one gets the frame placed.
    if (!status->isAlive) {
        BoolClass::setIsShareScreene(false);
        frontInCallWindow(*this);
        resetShareButton(*this);
        kpsdk::shared().kp_stopContent();
        hideShareWindows("onContentSourceStatusChange:");
        return;
    }
    if (status->isMinimized) {
        // Uses the call for existing windows, since there is no point in creating a frame just to
        // hide it.
        windowCenter::shared().orderOutIfCreated(Window::shareApplicationWindow);
        return;
    }
    if (!status->isOverlaidor) return;
    auto found = windowCenter::shared().get(Window::shareApplicationWindow);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info("onContentSourceStatusChange: " +
                           (found.ok() ? std::string("no window") : found.error().message));
        return;
    }
    auto window = found.value()->window();
    if (!window) return;
    window->makeKeyAndOrderFront();
    // The SDK's origin is the main screen's top left; the window system's its bottom left.
    const double screenHeight = pf::ui::Screen::mainScreen()->frame().height();
    // Flips y and widens the frame by 3 on each side. On a 1080 high screen, a window at 100, 200
    // sized 800 by 600 gets y = 1080 - 200 - 600 - 3 = 277, so the frame is 97, 277, 806, 606.
    window->setFrame({status->x - kFrameOutset, screenHeight - status->y - status->height - kFrameOutset,
                      status->width + 2 * kFrameOutset, status->height + 2 * kFrameOutset});
}
