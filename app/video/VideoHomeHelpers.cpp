// VideoHomeViewController: the small services its commands and events share (the timed hiding
// of the in-view notice, text measuring) and its chat listener: while the chat window is closed,
// a received message shows the unread count on the chat button and a three-second preview under
// the "more" button. The notice and preview hides are one-shot main-queue delays that are never
// cancelled; the tool-bar hide is the view's delayed perform (VideoHomeViewController.cpp).
#include "app/video/VideoHomeViewController.h"

#include <algorithm>
#include <cstdio>

#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "hssdk/HSModels.h"

namespace {

constexpr pf::Millis kPreviewMs = 3'000;
constexpr double kPreviewHeight = 44;
constexpr double kPreviewFontSize = 14;
constexpr double kPreviewTextLimit = 200; // wider texts are cut; the popover stops at 225
constexpr double kPreviewMargin = 25;

// The chat button's word in white, then the count in orange in full-width parentheses.
pf::ui::AttributedString chatTitle(std::int32_t unread) {
    pf::ui::TextAttributes white;
    white.foregroundColor = pf::ui::Color::rgb(1, 1, 1, 1);
    pf::ui::AttributedString title(LanguageTool::localizedString("video.chat", "localization"), white);
    if (unread != 0) {
        pf::ui::TextAttributes orange;
        orange.foregroundColor = pf::ui::Color::rgb(1, 149.0 / 255, 0, 1);
        title.append("（" + std::to_string(unread) + "）", orange);
    }
    return title;
}

} // namespace

// ---- Notice ----

void VideoHomeViewController::persendMethod(std::int64_t seconds) {
    const pf::Millis delay = std::max<std::int64_t>(seconds, 0) * 1000;
    pf::dispatchMainAfter(delay, [weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->hiddenHUD();
    });
}

void VideoHomeViewController::hiddenHUD() {
    if (auto notice = hud()) notice->setHidden(true);
}

void VideoHomeViewController::showNotwordAlert() {
    isshowNotworkAlert = true;
}

// ---- Text measuring (the display's system font metric) ----

pf::ui::Rect VideoHomeViewController::getLabelHeightWithText(const std::string& text, double width,
                                                             double fontSize) const {
    if (text.empty()) return {};
    return {{0, 0}, pf::ui::Font::systemFont(fontSize).boundingSize(text, width)};
}

double VideoHomeViewController::getWidthWithText(const std::string& text, double /*height*/,
                                                 double fontSize) const {
    if (text.empty()) return 0;
    return pf::ui::Font::systemFont(fontSize).boundingSize(text, 0).width;
}

// ---- Chat badge and preview ----

void VideoHomeViewController::onMessageReciveData(const MessageBody& message) {
    if (isVisible()) return; // the chat window shows the message itself
    if (auto bottom = buttomViewBg(); bottom && bottom->isHidden()) {
        if (!isOnHold) showToolBars();
        scheduleHiddenTool();
    }
    std::int32_t unread = 0;
    if (auto chat = seam::handler<ChatServicesSeam>("onMessageReciveData:"))
        unread = chat->getConversationUnreadMessageCount(StringClass::getGroupID().value_or(""));
    if (auto badge = msgCount()) badge->setHidden(unread == 0);
    if (auto chat = chatBtn()) chat->setAttributedTitle(chatTitle(unread));
    if (popover && popover->isShown()) popover->close();
    showPreview(message);
}

// The meeting's chat was joined: the tool bar as the mode and the settings allow, and the chat
// button with the conversation's unread count.
void VideoHomeViewController::hsjoinSuccess() {
    isJoinHS = true;
    auto show = [](const auto& control, bool visible) {
        if (control) control->setHidden(!visible);
    };
    const auto audio = audioViewBg();
    if (!audio || audio->isHidden()) {
        const bool camera = Parameter::getParameterWithBool(Parameter::cameraEnabled);
        show(cameraBtn(), camera);
        show(cameraDevicesBtn(), camera);
        show(shareBtn(), Parameter::getParameterWithBool(Parameter::screenShareEnabled));
        show(videoLayoutBtn(), true);
    } else {
        show(cameraBtn(), false);
        show(cameraDevicesBtn(), false);
        show(shareBtn(), false);
        show(videoLayoutBtn(), false);
        show(menuViewBg(), false);
    }
    show(chatBtn(), true);
    std::int32_t unread = 0;
    if (auto chat = seam::handler<ChatServicesSeam>("hsjoinSuccess"))
        unread = chat->getConversationUnreadMessageCount(StringClass::getGroupID().value_or(""));
    show(msgCount(), unread != 0);
    if (auto chat = chatBtn()) chat->setAttributedTitle(chatTitle(unread));
}

void VideoHomeViewController::showPreview(const MessageBody& message) {
    const std::string name = message.name + "：";
    const double nameWidth = getWidthWithText(name, kPreviewHeight, kPreviewFontSize);
    const double width = getWidthWithText(name + message.content, kPreviewHeight, kPreviewFontSize);
    if (auto content = std::dynamic_pointer_cast<MessagePreviewContent>(msgPopover)) {
        if (auto field = content->nameTitle()) field->setStringValue(name);
        if (auto field = content->msgTitle()) field->setStringValue(message.content);
        if (auto constraint = content->nameConstraint()) constraint->setConstant(nameWidth);
        if (auto constraint = content->msgConstraint())
            constraint->setConstant(std::min(kPreviewTextLimit, width) - nameWidth);
    }
    if (!popover) return;
    popover->setContentSize(width > kPreviewTextLimit
                                ? pf::ui::Size{kPreviewTextLimit + kPreviewMargin, kPreviewHeight}
                                : pf::ui::Size{width + kPreviewMargin, kPreviewHeight});
    auto anchor = moreBtn();
    if (!anchor || !anchor->window() || !popover->contentViewController()) {
        DDlogWrapper::info(std::string(kLogTag) + ": no shown \"more\" button to preview the message under");
        return;
    }
    popover->show(anchor->bounds(), anchor, pf::ui::RectEdge::minY);
    hiddenPopover();
}

void VideoHomeViewController::hiddenPopover() {
    pf::dispatchMainAfter(kPreviewMs, [weak = pf::weakSelf(this)] {
        auto self = weak.lock();
        if (self && self->popover && self->popover->isShown()) self->popover->close();
    });
}

// The meeting chat's preview content; a plain controller while the chat is absent (nothing
// then arrives to preview).
std::shared_ptr<pf::ui::ViewController> VideoHomeViewController::makeMsgCountPopover() {
    if (auto chat = seam::handler<ChatServicesSeam>("MsgCountPopover"))
        if (auto content = chat->makeMsgCountPopover()) return content;
    return pf::ui::ViewController::create();
}
