// InCallChatBadge: the unread count on the chat button, the message preview's popover and its
// timed close (a one-shot main-queue delay that is never cancelled), and the chat window's
// opening.
#include "app/video/InCallChatBadge.h"

#include <algorithm>

#include "app/core/DDlogWrapper.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/video/TextMeasuring.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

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
    pf::ui::AttributedString title(localized("video.chat"), white);
    if (unread != 0) {
        pf::ui::TextAttributes orange;
        orange.foregroundColor = pf::ui::Color::rgb(1, 149.0 / 255, 0, 1);
        title.append("（" + std::to_string(unread) + "）", orange);
    }
    return title;
}

} // namespace

std::shared_ptr<InCallChatBadge> InCallChatBadge::create() {
    return std::shared_ptr<InCallChatBadge>(new InCallChatBadge());
}

void InCallChatBadge::connect(Views views, std::weak_ptr<InCallChatBadgeDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

void InCallChatBadge::makePopover() {
    if (auto chat = seam::handler<ChatServicesSeam>("MsgCountPopover"))
        m_msgPopover = chat->makeMsgCountPopover();
    if (!m_msgPopover) m_msgPopover = pf::ui::ViewController::create();
    m_popover = pf::ui::Popover::create();
    m_popover->setContentViewController(m_msgPopover);
    m_popover->setAnimates(false);
    m_popover->setAppearanceName("NSAppearanceNameAqua");
    m_popover->setBehavior(pf::ui::PopoverBehavior::semitransient);
}

// The badge and the chat button's title with the conversation's unread count.
void InCallChatBadge::showUnread(const char* caller) {
    std::int32_t unread = 0;
    if (auto chat = seam::handler<ChatServicesSeam>(caller))
        unread = chat->getConversationUnreadMessageCount(StringClass::getGroupID().value_or(""));
    outlet::setHidden(m_views.msgCount.lock(), unread == 0);
    if (auto chat = m_views.chatBtn.lock()) chat->setAttributedTitle(chatTitle(unread));
}

void InCallChatBadge::onMessageReciveData(const ChatMessagePreview& message) {
    if (m_isVisible) return; // the chat window shows the message itself
    if (auto others = delegate()) others->revealToolBarsForNews();
    showUnread("onMessageReciveData:");
    closePreview();
    showPreview(message);
}

void InCallChatBadge::hsjoinSuccess() {
    m_isJoinHS = true;
    if (auto others = delegate()) {
        others->showToolbarButtons();
        if (others->isAudioOnly()) outlet::setHidden(m_views.menuViewBg.lock(), true);
    }
    showUnread("hsjoinSuccess");
}

void InCallChatBadge::showPreview(const ChatMessagePreview& message) {
    const std::string name = message.name + "：";
    const double nameWidth = getWidthWithText(name, kPreviewHeight, kPreviewFontSize);
    const double width = getWidthWithText(name + message.content, kPreviewHeight, kPreviewFontSize);
    if (auto content = std::dynamic_pointer_cast<MessagePreviewContent>(m_msgPopover)) {
        if (auto field = content->nameTitle()) field->setStringValue(name);
        if (auto field = content->msgTitle()) field->setStringValue(message.content);
        if (auto constraint = content->nameConstraint()) constraint->setConstant(nameWidth);
        if (auto constraint = content->msgConstraint())
            constraint->setConstant(std::min(kPreviewTextLimit, width) - nameWidth);
    }
    if (!m_popover) return;
    m_popover->setContentSize(width > kPreviewTextLimit
                                  ? pf::ui::Size{kPreviewTextLimit + kPreviewMargin, kPreviewHeight}
                                  : pf::ui::Size{width + kPreviewMargin, kPreviewHeight});
    auto anchor = m_views.moreBtn.lock();
    if (!anchor || !anchor->window() || !m_popover->contentViewController()) {
        DDlogWrapper::info("VideoHomeViewController: no shown \"more\" button to preview the message under");
        return;
    }
    m_popover->show(anchor->bounds(), anchor, pf::ui::RectEdge::minY);
    hiddenPopover();
}

void InCallChatBadge::hiddenPopover() {
    pf::dispatchMainAfter(kPreviewMs, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->closePreview();
    });
}

void InCallChatBadge::closePreview() {
    if (m_popover && m_popover->isShown()) m_popover->close();
}

void InCallChatBadge::openChat(incall::ChatFrom from) {
    const bool fromChatButton = from == incall::ChatFrom::chatButton;
    auto chat = seam::handler<ChatServicesSeam>(fromChatButton ? "chatBtn" : "msgCount");
    if (!chat) return;
    chat->showChatWindow(StringClass::getGroupID().value_or(""), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->setIsVisible(false);
    });
    m_isVisible = true;
    chat->refreshChatWindow();
    if (fromChatButton) outlet::setState(m_views.chatBtn.lock(), QNSTAnswerButtonState::normal);
    outlet::setHidden(m_views.msgCount.lock(), true);
    if (fromChatButton) outlet::setHidden(m_views.menuViewBg.lock(), true);
    if (auto button = m_views.chatBtn.lock()) {
        pf::ui::TextAttributes white;
        white.foregroundColor = pf::ui::Color::rgb(1, 1, 1, 1);
        button->setAttributedTitle(pf::ui::AttributedString(localized("video.chat"), white));
    }
}

void InCallChatBadge::chatEnded() {
    m_isJoinHS = false;
    showServiceNotice({});
}

void InCallChatBadge::showServiceNotice(const std::string& line) {
    auto field = m_views.serviceNotice.lock();
    if (!field) return;
    field->setStringValue(line);
    field->setHidden(line.empty());
}

void InCallChatBadge::leaveChat(const char* caller) {
    auto button = m_views.chatBtn.lock();
    if (!button || button->isHidden()) return; // the meeting's chat was never joined
    m_isJoinHS = false;
    if (auto others = delegate()) others->showChatButton();
    if (auto chat = seam::handler<ChatServicesSeam>(caller)) chat->logout();
    BoolClass::setIsIMLogin(false);
}
