// The chat window's content: its nib (outlets and the three popovers' anchors), the listener
// events, sending on Return, the history reloads and the table's rows. The row logic itself is
// in ChatRows.cpp. Main thread only.
#include "app/chat/ChatPageViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/bridge/kpsdk.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatSessionMessages.h"
#include "app/chat/ChatTexts.h"
#include "app/chat/EmojiPopover.h"
#include "app/chat/HSManager.h"
#include "app/chat/MessageCells.h"
#include "app/chat/PeoplePopover.h"
#include "app/chat/UnreadCount.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/Check.h"
#include "platform/foundation/MainBoundWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

using pf::ui::Rect;

namespace {

// The three popovers draw in the light system appearance, whatever the window's.
constexpr const char* kPopoverAppearance = "NSAppearanceNameAqua";
const Rect kContentBounds{0, 0, 420, 560};

std::shared_ptr<pf::ui::TextField> label(const char* id, Rect frame) {
    auto field = pf::ui::TextField::create(frame);
    field->setIdentifier(id);
    field->setEditable(false);
    field->setBordered(false);
    return field;
}

std::shared_ptr<pf::ui::Button> button(const char* id, Rect frame, std::string title = {}) {
    auto made = pf::ui::Button::create(frame, std::move(title));
    made->setIdentifier(id);
    return made;
}

std::shared_ptr<pf::ui::Popover> makePopover(const std::shared_ptr<pf::ui::ViewController>& content) {
    auto popover = pf::ui::Popover::create();
    popover->setContentViewController(content);
    popover->setContentSize(content->view()->bounds().size);
    popover->setAnimates(false);
    popover->setAppearanceName(kPopoverAppearance);
    popover->setBehavior(pf::ui::PopoverBehavior::semitransient);
    return popover;
}

void toggle(const std::shared_ptr<pf::ui::Popover>& popover, const std::shared_ptr<pf::ui::View>& anchor,
            pf::ui::RectEdge edge) {
    if (!popover) return;
    if (popover->isShown()) {
        popover->close();
        return;
    }
    if (anchor) popover->show(anchor->bounds(), anchor, edge);
}

} // namespace

std::shared_ptr<ChatPageViewController> ChatPageViewController::create(ChatCollaborators collaborators) {
    return std::shared_ptr<ChatPageViewController>(new ChatPageViewController(std::move(collaborators)));
}

ChatPageViewController::ChatPageViewController(ChatCollaborators collaborators)
    : pf::ui::ViewController(kNibName), m_collaborators(std::move(collaborators)) {
    PF_CHECK(m_collaborators.complete(), "the chat window is made with its facade, messages and hub");
    m_readHistory = [facade = m_collaborators.engine](const std::string& group, Reach reach,
                                                      const chatRows::RowSet* shown, const PageTaker& take,
                                                      HistorySpan& span) {
        return readHistory(*facade, group, reach, shown, take, span);
    };
}

namespace {

// What a message costs a page besides its text.
constexpr std::size_t kRowOverheadBytes = 512;

// Pages over the messages a read showed: the last position of each (ascending), each about
// kHistoryPageBytes of their texts, and the length of every text by position, to tell when the
// table no longer holds what the rows showed.
struct PagePlan {
    std::vector<std::uint64_t> ends;
    std::vector<std::pair<int, std::size_t>> lengths; // (position, text bytes), ascending

    PagePlan(const chatRows::RowSet* shown, const std::string& group) {
        if (!shown || shown->rows.size() != shown->sources.size()) return;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < shown->rows.size(); ++i) {
            const chatRows::RowSource& source = shown->sources[i];
            const int position = static_cast<int>(source.uuId);
            // Rows of another conversation, or not in the order of the table: nothing planned.
            if ((source.type == MessageBody::kPublic && source.groupId != group) ||
                (!lengths.empty() && position <= lengths.back().first)) {
                ends.clear();
                lengths.clear();
                return;
            }
            lengths.emplace_back(position, shown->rows[i]->content.size());
            bytes += shown->rows[i]->content.size() + kRowOverheadBytes;
            if (bytes >= ChatPageViewController::kHistoryPageBytes) {
                ends.push_back(source.uuId);
                bytes = 0;
            }
        }
        if (bytes > 0) ends.push_back(static_cast<std::uint64_t>(lengths.back().first));
    }
    // Whether every message of a planned page is the one the rows showed at its position.
    bool holds(const ChatPageViewController::HistoryPage& page) const {
        for (const auto& message : page) {
            if (!message) continue;
            const int position = static_cast<int>(message->uuId);
            auto at =
                std::lower_bound(lengths.begin(), lengths.end(), std::make_pair(position, std::size_t{0}));
            if (at == lengths.end() || at->first != position || at->second != message->content.size())
                return false;
        }
        return true;
    }
};

} // namespace

int ChatPageViewController::readHistoryInPages(HSEngineObj& facade, const std::string& group,
                                               HistorySpan span, const chatRows::RowSet* shown,
                                               const PageTaker& take) {
    // A message's row number is its position: rows are only ever appended, and their texts never
    // change, so the rows shown tell how long the pages over their positions are, and the pages
    // (each a wait for the history's lock, which its writers hold while they work) are few.
    // The pages leave the unread messages unread: the window marks read what it showed, once it
    // shows it (a read under way when the window closes shows nothing).
    constexpr auto keep = HSEngineObj::ReadMark::keepUnread;
    const PagePlan plan(shown, group);
    std::size_t planned = 0; // pages of the plan taken; past its end (or once it failed) none
    while (planned < plan.ends.size() && plan.ends[planned] < span.first)
        ++planned; // rows no longer kept
    for (std::uint64_t end = span.first - 1; end < span.last;) {
        const std::uint64_t start = end;
        const bool fromPlan = planned < plan.ends.size();
        end = std::min(fromPlan ? plan.ends[planned++] : end + kHistoryPageRows, span.last);
        HistoryPage page;
        const int result = facade.getConversationMessage(group, static_cast<int>(end),
                                                         static_cast<int>(end - start), page, keep);
        if (result != 0) return result;
        // The table holds other messages than the rows showed (another conversation's, or a
        // conversation deleted and begun again): pages of kHistoryPageRows from here on.
        if (fromPlan && !plan.holds(page)) planned = plan.ends.size();
        take(page);
    }
    return 0;
}

int ChatPageViewController::readHistory(HSEngineObj& facade, const std::string& group, Reach reach,
                                        const chatRows::RowSet* shown, const PageTaker& take,
                                        HistorySpan& span) {
    constexpr auto keep = HSEngineObj::ReadMark::keepUnread;
    span = {};
    const int count = facade.getConversationMessageCount(group);
    if (count <= 0) {
        HistoryPage page; // an empty or missing table: the facade's answer, as to a read of it all
        const int result =
            facade.getConversationMessage(group, kHistoryPageRows, kHistoryPageRows, page, keep);
        if (result == 0) take(page);
        return result;
    }
    const auto end = static_cast<std::uint64_t>(count);
    const std::uint64_t shownFirst = shown ? shown->first : 0;
    const bool again = reach == Reach::again || reach == Reach::againKeeping || reach == Reach::againAll;
    // Rows of no read of the history, or of one begun anew since (kept aside): the newest.
    if (again && (shownFirst == 0 || shownFirst > end)) reach = Reach::newest;
    if (reach != Reach::newest && reach != Reach::earlier) {
        constexpr auto kKept = static_cast<std::uint64_t>(kRowsKept);
        const std::uint64_t kept = reach != Reach::againAll && end > kKept ? end - kKept + 1 : 1;
        span = {std::max(shownFirst, kept), end};
        return readHistoryInPages(facade, group, span, shown, take);
    }
    if (reach == Reach::earlier && (shownFirst <= 1 || shownFirst > end)) return 0; // nothing before
    const std::uint64_t last = reach == Reach::earlier ? shownFirst - 1 : end;
    // Back from the last a page at a time, until the pages hold kPageRows messages that show;
    // taken oldest first.
    std::vector<HistoryPage> pages;
    std::size_t messages = 0;
    std::uint64_t first = last + 1;
    while (first > 1 && messages < static_cast<std::size_t>(kPageRows) &&
           last + 1 - first < static_cast<std::uint64_t>(kMostPositionsBack)) {
        const std::uint64_t top = first - 1;
        const std::uint64_t length = std::min<std::uint64_t>(
            {static_cast<std::uint64_t>(kHistoryPageRows), kPageRows - messages, top});
        HistoryPage page;
        const int result =
            facade.getConversationMessage(group, static_cast<int>(top), static_cast<int>(length), page, keep);
        if (result != 0) return result;
        first = top - length + 1;
        messages += page.size();
        pages.push_back(std::move(page));
    }
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        take(*page);
    span = {first, last};
    return 0;
}

void ChatPageViewController::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        const double w = kContentBounds.width();
        const double h = kContentBounds.height();
        auto root = pf::ui::View::create(kContentBounds);
        auto title = label("winTitleLb", {16, h - 36, w - 32, 24});
        auto table = pf::ui::TableView::create({0, 150, w, h - 190});
        table->setIdentifier("mainTab");
        table->addTableColumn({"message", w, ""});
        auto bottom = pf::ui::View::create({0, 0, w, 150});
        bottom->setIdentifier("bottomView");
        auto sendTitle = label("sendTitle", {12, 116, 90, 22});
        auto custom = pf::ui::View::create({104, 114, 150, 26});
        custom->setIdentifier("customView");
        auto chooseName = label("chooseName", {6, 2, 110, 22});
        // The two choosers' buttons are named after their actions: the in-call tool bar's chat
        // button already answers to "chatBtn" on screen.
        auto chooseBtn = button("choosePeopleBtn", {0, 0, 150, 26});
        custom->addSubview(chooseName);
        custom->addSubview(chooseBtn);
        auto chat = pf::ui::View::create({w - 140, 114, 128, 26});
        chat->setIdentifier("chatView");
        auto chatBtn = button("chooseChatBtn", {0, 0, 128, 26});
        chat->addSubview(chatBtn);
        auto emoji = button("emojiBtn", {12, 84, 26, 26}, "☺");
        auto input = pf::ui::TextView::create({12, 8, w - 24, 72});
        input->setIdentifier("inputView");
        // The overlay covers the input and the emoji button only: the host must still reach
        // the permission control above it to lift the muting.
        auto mute = pf::ui::View::create({0, 0, w, 112});
        mute->setIdentifier("allMuteView");
        auto muteLb = label("allMuteLb", {12, 44, w - 24, 24});
        mute->addSubview(muteLb);
        // The chat service's news, in one line at the top of the messages.
        auto service = label("chatServiceLb", {16, h - 62, w - 32, 22});
        service->setHidden(true);
        for (const std::shared_ptr<pf::ui::View>& part :
             {std::shared_ptr<pf::ui::View>(sendTitle), std::shared_ptr<pf::ui::View>(custom),
              std::shared_ptr<pf::ui::View>(chat), std::shared_ptr<pf::ui::View>(emoji),
              std::shared_ptr<pf::ui::View>(input), std::shared_ptr<pf::ui::View>(mute)})
            bottom->addSubview(part);
        root->addSubview(title);
        root->addSubview(table);
        root->addSubview(bottom);
        root->addSubview(service);
        if (auto* vc = dynamic_cast<ChatPageViewController*>(&owner)) {
            vc->m_winTitleLb = title;
            vc->m_mainTab = table;
            vc->m_bottomView = bottom;
            vc->m_sendTitle = sendTitle;
            vc->m_customView = custom;
            vc->m_chooseName = chooseName;
            vc->m_chooseBtn = chooseBtn;
            vc->m_chatView = chat;
            vc->m_chatBtn = chatBtn;
            vc->m_emojiBtn = emoji;
            vc->m_inputView = input;
            vc->m_allMuteView = mute;
            vc->m_allMuteLb = muteLb;
            vc->m_chatServiceLb = service;
            // The overlay's own text, as the window's layout gives it.
            muteLb->setStringValue(chatTexts::text("chat.allMuted"));
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

void ChatPageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    m_chooseId.clear();
    auto self = std::static_pointer_cast<ChatPageViewController>(shared_from_this());
    m_collaborators.hub->addHSDelegate(self);
    readUserIds();

    std::weak_ptr<ChatPageViewController> weak = self;
    auto& center = pf::NotificationCenter::defaultCenter();
    // Only this window's closing concerns the chat: other windows come and go while it is open.
    m_observers.push_back(center.addObserver(pf::ui::kWindowWillCloseNotification, nullptr,
                                             [weak](const pf::Notification& notification) {
                                                 auto me = weak.lock();
                                                 if (!me || !me->view()) return;
                                                 auto window = me->view()->window();
                                                 if (window && notification.object == window.get())
                                                     me->windowWillClose();
                                             }));
    m_observers.push_back(center.addObserver("changeLanguage", nullptr, [weak](const pf::Notification&) {
        if (auto me = weak.lock()) me->changeLanguage();
    }));
    changeLanguage();

    m_emojiVc = EmojiPopover::create(m_collaborators.hub);
    m_popover = makePopover(m_emojiVc);

    m_peopleVc = PeoplePopover::create(m_collaborators.engine);
    m_peopleVc->block = [weak](const std::shared_ptr<HSGroupMemberInfo>& member) {
        auto me = weak.lock();
        if (!me || !member) return;
        me->m_chooseId = member->hsuserId;
        if (auto name = me->chooseName()) name->setStringValue(member->name);
        if (me->m_peoplePopover && me->m_peoplePopover->isShown()) me->m_peoplePopover->close();
    };
    m_peoplePopover = makePopover(m_peopleVc);

    m_chatManagerVC = ChatManagerPopover::create();
    m_chatManagerVC->chooseType = [weak](KPChatOptionsType option) {
        if (auto me = weak.lock()) me->applyChatOption(option);
    };
    m_chatPopover = makePopover(m_chatManagerVC);

    if (auto custom = customView()) {
        pf::ui::Layer& layer = custom->ensureLayer();
        layer.setMasksToBounds(true);
        layer.setBorderWidth(1);
        layer.setBorderColor(pf::ui::Color::rgb(193.0 / 255, 193.0 / 255, 193.0 / 255, 1));
    }
    bindControls();
}

void ChatPageViewController::bindControls() {
    auto self = std::static_pointer_cast<ChatPageViewController>(shared_from_this());
    std::weak_ptr<ChatPageViewController> weak = self;
    if (auto table = mainTab()) {
        table->setDataSource(self);
        table->setDelegate(self);
        table->registerNib("MessageLeftCell", "MessageLeftCell");
        table->registerNib("MessageRightCell", "MessageRightCell");
    }
    if (auto input = inputView()) input->setDelegate(self);
    pf::rx::onTap(chooseBtn(), weak, m_disposeBag, &ChatPageViewController::choosePeopleBtn);
    pf::rx::onTap(chatBtn(), weak, m_disposeBag, &ChatPageViewController::chooseChatBtn);
    const auto emoji = emojiBtn();
    pf::rx::onTap(emoji, m_disposeBag, [weak, button = std::weak_ptr<pf::ui::Button>(emoji)] {
        if (auto me = weak.lock()) me->buttonMethodAciton(button.lock());
    });
}

void ChatPageViewController::readUserIds() {
    auto info = kpsdk::shared().kp_getUserInfo();
    m_userId = info ? std::to_string(info->userId) : "0";
    m_deviceId = info ? std::to_string(info->deviceId) : "0";
}

void ChatPageViewController::applyChatOption(KPChatOptionsType option) {
    if (auto mute = allMuteView()) mute->setHidden(true);
    auto title = sendTitle();
    auto custom = customView();
    switch (option) {
    case KPChatOptionsType::allMuted:
        if (auto mute = allMuteView()) mute->setHidden(false);
        break;
    case KPChatOptionsType::publicAndPrivate:
        if (title) {
            title->setHidden(false);
            title->setStringValue(chatTexts::text("chat.sendTo"));
        }
        if (custom) custom->setHidden(false);
        break;
    case KPChatOptionsType::publicOnly:
        if (title) {
            title->setHidden(true);
            title->setStringValue(chatTexts::text("chat.onlypublic"));
        }
        if (custom) custom->setHidden(true);
        break;
    }
}

void ChatPageViewController::refresh() {
    (void)view();
    const KPChatOptionsType option = kpsdk::shared().kp_getInConfChatOptions();
    if (m_chatPopover && m_chatPopover->isShown()) m_chatPopover->close();
    if (auto host = chatView()) host->setHidden(!kpsdk::shared().kp_isConferenceHoster());
    applyChatOption(option);
    if (m_chatManagerVC) m_chatManagerVC->setChatOptions(option);
    readUserIds();
    callend();
    // The newest rows, read on a worker: the console waits for them a moment, and what comes
    // later shows as it comes. Nothing is read here meanwhile.
    // Another meeting's rows go at once; a read of them under way is stale.
    const std::string group = StringClass::getGroupID().value_or("");
    if (!m_rows || m_rowsGroup != group) {
        m_rows = std::make_shared<const chatRows::RowSet>();
        m_rowsGroup = group;
        ++m_readGeneration;
    }
    askRead(Reach::newest, std::make_shared<pf::MainBoundWork>());
    reloadAndScroll();
    tellHistoryNotices();
}

void ChatPageViewController::callend() {
    m_chooseId.clear();
    if (auto name = chooseName()) name->setStringValue(chatTexts::text("chat.all"));
}

chatRows::Identity ChatPageViewController::identity() {
    auto user = m_collaborators.engine->getUserInfo();
    return {BoolClass::getIsLogin(), m_userId, m_deviceId, user ? user->userId : ""};
}

namespace {

// Within this many points of the end the person is at the last row.
constexpr double kAtEndPoints = 1;

// `later` (a read that began past the first rows of `shown`) with the rows of `shown` before its
// first position above it: the rows a person reading back had loaded.
std::shared_ptr<const chatRows::RowSet> withRowsAbove(const chatRows::RowSet& shown,
                                                      std::shared_ptr<const chatRows::RowSet> later) {
    std::size_t above = 0;
    while (above < shown.sources.size() && above < shown.rows.size() &&
           shown.sources[above].uuId < later->first)
        ++above;
    if (above == 0) return later;
    auto joined = std::make_shared<chatRows::RowSet>(*later); // its identity and day too
    const auto end = static_cast<std::ptrdiff_t>(above);
    joined->rows.insert(joined->rows.begin(), shown.rows.begin(), shown.rows.begin() + end);
    joined->heights.insert(joined->heights.begin(), shown.heights.begin(), shown.heights.begin() + end);
    joined->sources.insert(joined->sources.begin(), shown.sources.begin(), shown.sources.begin() + end);
    joined->first = shown.first;
    return joined;
}

} // namespace

void ChatPageViewController::getAllMsg() {
    const std::string group = StringClass::getGroupID().value_or("");
    if (group.empty()) return; // no conversation joined: nothing to read
    // A history that cannot keep this meeting's messages would show none of them (or only the
    // older ones): they are shown from memory instead.
    ChatSessionMessages& session = *m_collaborators.session;
    std::optional<std::vector<std::shared_ptr<MessageBody>>> kept;
    if (session.historyFailed(group)) kept = session.messages(group);
    // A person reading back keeps the rows loaded above the newest.
    const Reach reach = readingPlace() && m_rowsGroup == group ? Reach::againKeeping : Reach::again;
    auto read = readRows(m_readHistory, reach, group, identity(), m_rows, kept ? &*kept : nullptr,
                         *m_collaborators.engine, *m_collaborators.unread);
    if (!read) return;
    m_rows = std::move(read->rows);
    m_rowsGroup = group;
    ++m_readGeneration; // a background read under way is older than these rows
    m_namesStale = false;
    markShownRead(MarkOn::here, read->unread); // this thread reads the history here already
}

std::optional<ChatPageViewController::ReadRows> ChatPageViewController::readRows(
    const HistoryReader& reader, Reach reach, const std::string& group, const chatRows::Identity& who,
    const std::shared_ptr<const chatRows::RowSet>& previous,
    const std::vector<std::shared_ptr<MessageBody>>* kept, HSEngineObj& engine, const UnreadCount& unread) {
    chatRows::RowBuilder builder(who, previous.get());
    if (kept) {
        builder.add(*kept); // every message kept: nothing before them to scroll back to
        return ReadRows{builder.finish(), 0, group};
    }
    const PageTaker take = [&builder](HistoryPage& page) { builder.add(page); };
    HistorySpan span;
    if (reader(group, reach, previous.get(), take, span) != 0) return std::nullopt;
    const bool read = span.first <= span.last;
    ReadRows rows;
    rows.group = group;
    if (reach == Reach::earlier) {
        if (previous) builder.keep(*previous); // after the earlier ones, as they are
        rows.rows = builder.finish(read ? span.first : previous ? previous->first : 0);
        return rows; // older than what was shown and marked
    }
    rows.rows = builder.finish(read ? span.first : 0);
    if (reach == Reach::againKeeping && previous && previous->first > 0 && rows.rows->first > previous->first)
        rows.rows = withRowsAbove(*previous, std::move(rows.rows));
    // The unread messages that showing these rows takes off the count, counted before: the
    // marking in the history comes after, and the badge may read the count meanwhile.
    if (!rows.rows->sources.empty())
        rows.unread = engine.getConversationUnreadMessageCount(group, unread.markingUpTo(group),
                                                               rows.rows->sources.back().uuId);
    return rows;
}

void ChatPageViewController::markShownRead(MarkOn where, std::int64_t unread) {
    if (!m_shown || !m_rows || m_rows->sources.empty()) return;
    const std::string group = StringClass::getGroupID().value_or("");
    // Rows kept in memory are numbered apart from the history's.
    if (group.empty() || m_collaborators.session->historyFailed(group)) return;
    // The rows follow the history's order: the last is the newest position shown. Off the count
    // at once; the history's marking follows.
    const std::uint64_t last = m_rows->sources.back().uuId;
    m_collaborators.unread->shown(group, last, unread);
    auto mark = [engine = m_collaborators.engine, unread = m_collaborators.unread, group, last]() mutable {
        (void)engine->markConversationReadUpTo(group, last);
        unread->marked(group, last);
        pf::dispatchMain([engine = std::move(engine)] {}); // its last holder lets it go on main
    };
    if (where == MarkOn::here)
        mark();
    else
        pf::dispatchGlobal(std::move(mark));
}

void ChatPageViewController::setIsVisible(bool visible) {
    if (m_isVisible && !visible) m_hides->fetch_add(1);
    m_isVisible = visible;
}

void ChatPageViewController::getAllMsgInBackground() {
    askRead(Reach::again, nullptr);
}

void ChatPageViewController::askRead(Reach reach, std::shared_ptr<pf::MainBoundWork> marked) {
    const std::optional<std::uint64_t> shownSince =
        m_isVisible ? std::optional<std::uint64_t>(m_hides->load()) : std::nullopt;
    if (m_reading) {
        // One more read once this one is in, so the last message is shown. Asked for while
        // hidden too, it reads in any case; the newest, when any ask was for them.
        m_againShownSince = !m_readAgain || (m_againShownSince && shownSince) ? shownSince : std::nullopt;
        m_againReach = m_readAgain && m_againReach == Reach::newest ? Reach::newest : reach;
        m_readAgain = true;
        if (!m_againMark) m_againMark = marked ? std::move(marked) : std::make_shared<pf::MainBoundWork>();
        return;
    }
    startBackgroundRead(reach, shownSince, std::move(marked));
}

void ChatPageViewController::startNextRead() {
    if (m_reading) return; // its rows' applying starts the next
    // The earlier rows first: the person scrolling back waits for them, and in a busy meeting a
    // read again is asked for before each one ends, so after it they would never come.
    if (std::exchange(m_earlierWanted, false)) {
        const bool earlier = hasEarlierMessages();
        if (earlier)
            startBackgroundRead(Reach::earlier,
                                m_isVisible ? std::optional<std::uint64_t>(m_hides->load()) : std::nullopt,
                                std::move(m_earlierMark));
        m_earlierMark.reset();
        if (earlier) return;
    }
    if (std::exchange(m_readAgain, false)) {
        startBackgroundRead(std::exchange(m_againReach, Reach::again),
                            std::exchange(m_againShownSince, std::nullopt), std::move(m_againMark));
        m_againMark.reset();
    }
}

void ChatPageViewController::startBackgroundRead(Reach reach, std::optional<std::uint64_t> shownSince,
                                                 std::shared_ptr<pf::MainBoundWork> marked) {
    const std::string group = StringClass::getGroupID().value_or("");
    if (group.empty()) return;
    // A person reading back keeps the rows loaded above the newest kRowsKept, as they are: the
    // read costs what one at the last row does. After renames it reads them all, so that every
    // row carries the new names.
    if (reach == Reach::again && !m_followNext && readingPlace())
        reach = m_namesStale ? Reach::againAll : Reach::againKeeping;
    m_reading = true;
    if (reach != Reach::earlier) m_namesStale = false; // this read sees every rename stored so far
    const std::uint64_t generation = ++m_readGeneration;
    // Once the history failed, the messages kept in memory take its place (copies: rows are
    // built from them on the worker).
    std::optional<std::vector<std::shared_ptr<MessageBody>>> kept;
    ChatSessionMessages& session = *m_collaborators.session;
    if (session.historyFailed(group)) kept = session.messages(group);
    // Marked, so the display settles with these rows (the console shows them after a Return).
    if (!marked) marked = std::make_shared<pf::MainBoundWork>();
    pf::dispatchGlobal([weak = pf::weakSelf(this), reader = m_readHistory, reach, group, marked,
                        who = identity(), previous = m_rows, generation, kept = std::move(kept), shownSince,
                        hides = m_hides, start = m_backgroundReadStart, engine = m_collaborators.engine,
                        unread = m_collaborators.unread]() mutable {
        // Worker: the facade's read and the new rows, page by page; nothing of the window is
        // touched here, and nothing is marked read before the window shows the rows.
        if (start) start();
        std::optional<ReadRows> read;
        // Hidden since it was asked for: nobody would see these rows.
        const bool wanted = !shownSince || hides->load() == *shownSince;
        if (wanted)
            read = readRows(reader, reach, group, who, previous, kept ? &*kept : nullptr, *engine, *unread);
        // The reader and the facade (which they hold) and the earlier rows go back with the
        // result, so their last holder lets them go on the main thread.
        pf::dispatchMain([weak, read = std::move(read), reader = std::move(reader),
                          previous = std::move(previous), engine = std::move(engine), reach,
                          generation]() mutable {
            if (auto self = weak.lock()) self->applyBackgroundRead(reach, std::move(read), generation);
        });
        marked.reset(); // posted: the display's settling now runs it
    });
}

void ChatPageViewController::applyBackgroundRead(Reach reach, std::optional<ReadRows> read,
                                                 std::uint64_t generation) {
    m_reading = false;
    // A failed read keeps the rows; one overtaken by a later reload or a close is stale.
    if (read && generation == m_readGeneration) {
        if (reach == Reach::earlier) {
            placeEarlierRows(std::move(read->rows));
        } else {
            // The opening and an own send show the newest.
            const bool follow = reach == Reach::newest || std::exchange(m_followNext, false);
            showReadRows(std::move(read->rows), std::move(read->group), follow);
            markShownRead(MarkOn::worker, read->unread); // shown now: the history is written off this thread
        }
    }
    startNextRead();
}

std::optional<ChatPageViewController::Place> ChatPageViewController::readingPlace() {
    auto table = mainTab();
    if (!m_rows || m_rows->sources.empty() || !table) return std::nullopt;
    const int rows = table->numberOfRows();
    if (rows == 0 ||
        table->scrollOffset() + table->frame().height() >= table->rectOfRow(rows - 1).maxY() - kAtEndPoints)
        return std::nullopt;
    const std::vector<int> visible = table->visibleRows();
    if (visible.empty() || static_cast<std::size_t>(visible.front()) >= m_rows->sources.size())
        return std::nullopt;
    return Place{m_rows->sources[static_cast<std::size_t>(visible.front())].uuId,
                 table->scrollOffset() - table->rectOfRow(visible.front()).minY()};
}

void ChatPageViewController::showReadRows(std::shared_ptr<const chatRows::RowSet> rows, std::string group,
                                          bool follow) {
    std::optional<Place> place;
    if (!follow && group == m_rowsGroup) place = readingPlace();
    // Rows the person loaded that a read asked for at the last row left out (the person scrolled
    // back before it came) stay above.
    if (place && m_rows && m_rows->first > 0 && rows->first > m_rows->first)
        rows = withRowsAbove(*m_rows, std::move(rows));
    m_rows = std::move(rows);
    m_rowsGroup = std::move(group);
    if (place)
        keepPlace(*place);
    else
        reloadAndScroll();
}

void ChatPageViewController::keepPlace(const Place& place) {
    auto table = mainTab();
    if (!table) return;
    // The row of the message read first, or of the first one after it when it no longer shows.
    const std::vector<chatRows::RowSource>& sources = m_rows->sources;
    auto at = std::find_if(sources.begin(), sources.end(),
                           [&](const chatRows::RowSource& source) { return source.uuId == place.position; });
    if (at == sources.end())
        at = std::find_if(sources.begin(), sources.end(),
                          [&](const chatRows::RowSource& source) { return source.uuId > place.position; });
    m_placingRows = true;
    table->reloadData();
    if (at != sources.end())
        table->scrollTo(table->rectOfRow(static_cast<int>(at - sources.begin())).minY() + place.into);
    else
        table->scrollTo(table->scrollOffset());
    m_placingRows = false;
    afterPlacing();
}

void ChatPageViewController::placeEarlierRows(std::shared_ptr<const chatRows::RowSet> rows) {
    // The read kept the rows shown after the earlier ones: these are the new rows on top.
    const std::size_t before = m_rows ? m_rows->rows.size() : 0;
    const std::size_t added = rows->rows.size() > before ? rows->rows.size() - before : 0;
    double above = 0;
    for (std::size_t i = 0; i < added; ++i)
        above += rows->heights[i];
    m_rows = std::move(rows);
    auto table = mainTab();
    if (!table) return;
    const double offset = table->scrollOffset();
    m_placingRows = true;
    table->reloadData();
    table->scrollTo(offset + above); // what the person looked at stays in view
    m_placingRows = false;
    afterPlacing();
}

void ChatPageViewController::wantEarlierRows() {
    if (m_earlierWanted || !m_shown || !hasEarlierMessages()) return;
    m_earlierWanted = true;
    m_earlierMark = std::make_shared<pf::MainBoundWork>(); // the scroll's settling waits for them
    startNextRead();
}

void ChatPageViewController::afterPlacing() {
    auto table = mainTab();
    if (!table || !hasEarlierMessages()) return;
    // Too few rows to fill the table, or a short page above: read on.
    const std::vector<int> visible = table->visibleRows();
    if (!visible.empty() && visible.front() == 0) wantEarlierRows();
}

const std::vector<std::shared_ptr<MessageModel>>& ChatPageViewController::messages() {
    if (!m_rows) {
        getAllMsg();
        if (!m_rows) m_rows = std::make_shared<const chatRows::RowSet>();
    }
    return m_rows->rows;
}

void ChatPageViewController::reloadAndScroll() {
    auto table = mainTab();
    if (!table) return;
    m_placingRows = true;
    table->reloadData();
    const int rows = static_cast<int>(messages().size());
    if (rows > 0) table->scrollRowToVisible(rows - 1);
    m_placingRows = false;
    afterPlacing();
}

void ChatPageViewController::addMessage(const std::string& text) {
    const KPChatOptionsType option = kpsdk::shared().kp_getInConfChatOptions();
    if (option == KPChatOptionsType::allMuted) return;
    const std::string group = StringClass::getGroupID().value_or("");
    // With public chat only, a member chosen earlier no longer receives private messages.
    const bool toMember = !m_chooseId.empty() && option != KPChatOptionsType::publicOnly;
    const std::string conversation = toMember ? m_chooseId : group;
    if (conversation.empty()) return;
    HSEngineObj& engine = *m_collaborators.engine;
    (void)engine.sendMessage(HSEngineObj::kTextMessage, conversation, text);
    // Kept in memory too, in case the history cannot keep it (which may show only later).
    auto user = engine.getUserInfo();
    auto receiver = chooseName();
    m_collaborators.session->addSent(
        group, ChatSessionMessages::sentMessage(conversation, text, toMember,
                                                receiver ? receiver->stringValue() : "", identity(),
                                                user ? user->userName : ""));
    // The library stored the message before sendMessage returned: the worker's read shows it,
    // with the newest rows, wherever the person was reading.
    m_followNext = true;
    getAllMsgInBackground();
    if (auto input = inputView()) input->setString("");
}

bool ChatPageViewController::doCommandBySelector(pf::ui::TextView& textView, const std::string& selector) {
    if (selector != "insertNewline:") return false;
    const auto& event = pf::ui::Application::shared().currentEvent();
    if (event && (event->modifierFlags & pf::ui::modifierShift)) {
        textView.insertNewlineIgnoringFieldEditor();
        return true;
    }
    if (!textView.string().empty()) addMessage(textView.string());
    return true;
}

void ChatPageViewController::emojiStr(const std::string& emoji) {
    if (auto input = inputView()) {
        const auto inserted = chatRows::insertEmoji(input->string(), input->selectedRange().location, emoji);
        input->setString(inserted.text);
        input->setSelectedRange({inserted.caret, 0});
    }
    if (m_popover && m_popover->isShown()) m_popover->close();
}

void ChatPageViewController::onMessageReciveData(std::shared_ptr<MessageBody>) {
    if (!m_isVisible) return;
    // Off the main thread: a busy chat sends messages faster than a whole history is read.
    getAllMsgInBackground();
}

void ChatPageViewController::onMessageSendSucceed(std::shared_ptr<MessageState>) {
    getAllMsgInBackground();
}

void ChatPageViewController::onHSError(std::shared_ptr<HSError> error) {
    DDlogWrapper::info("IM on error:" + (error ? error->reason : std::string("(null)")));
    // A history that cannot keep messages: from now on the rows come from memory (the wrapper
    // noted the failure before this call).
    const bool history = error && error->type == HSError::kHistoryUnavailable;
    if (error && (error->type == HSError::kPublishFailed || history)) {
        // Rows from memory are numbered apart from the history's: no place to keep among them.
        const std::optional<Place> place = history ? std::nullopt : readingPlace();
        getAllMsg();
        if (place)
            keepPlace(*place);
        else
            reloadAndScroll();
    }
    if (history || (error && error->type == HSError::kHistoryKeptAside)) tellHistoryNotices();
}

void ChatPageViewController::tellHistoryNotices() {
    // Each once, while the window is shown; what was met while it was closed is told when it
    // opens. Both in one notice when both are new: a second would replace the first at once.
    if (!m_isVisible) return;
    ChatSessionMessages& session = *m_collaborators.session;
    const std::string group = StringClass::getGroupID().value_or("");
    std::string text;
    if (auto copy = session.takeKeptAsideNotice(group))
        text = chatTexts::text("chat.historyKeptAside") + " " + *copy;
    if (session.takeNotice(group))
        text += (text.empty() ? "" : "\n") + chatTexts::text("chat.historyNotSaved");
    if (text.empty()) return;
    ProgressHUD::show(text, "", ProgressHUDMode::info, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                      ProgressHUDPosition::center, true);
}

void ChatPageViewController::onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) {
    if (member && !m_chooseId.empty() && m_chooseId == member->hsuserId)
        if (auto name = chooseName()) name->setStringValue(member->name);
    // The member's rows carry its new name once the history is read again. A member list reports
    // one rename per member, thousands at once: a read each, here, held the main thread for
    // seconds, and for nobody while the window was hidden.
    m_namesStale = true;
    if (m_shown) scheduleNamesRead(kNamesReadDelayMs);
}

void ChatPageViewController::scheduleNamesRead(std::int64_t delayMs) {
    if (m_namesReadScheduled) return;
    m_namesReadScheduled = true;
    pf::dispatchMainAfter(delayMs, [weak = pf::weakSelf(this)] {
        auto self = weak.lock();
        if (!self) return;
        self->m_namesReadScheduled = false;
        // Hidden meanwhile, the read waits for the window to show; a read begun meanwhile (an
        // opening's) already has the names.
        if (self->m_shown && self->m_namesStale) self->getAllMsgInBackground();
    });
}

void ChatPageViewController::viewWillAppear() {
    ViewController::viewWillAppear();
    m_shown = true;
    if (m_namesStale) scheduleNamesRead(0); // what came while hidden, at once
}

void ChatPageViewController::viewDidDisappear() {
    ViewController::viewDidDisappear();
    m_shown = false;
}

void ChatPageViewController::onConversationMemberUpdateSuccessed() {
    if (m_peopleVc) m_peopleVc->onConversationMemberUpdateSuccessed();
}

void ChatPageViewController::onCallEnd() {
    if (auto shown = view()->window()) shown->close();
}

void ChatPageViewController::choosePeopleBtn() {
    if (m_peoplePopover && m_peoplePopover->isShown()) {
        m_peoplePopover->close();
        return;
    }
    if (m_peopleVc) m_peopleVc->refreshConversationMemberList();
    toggle(m_peoplePopover, customView(), pf::ui::RectEdge::maxY);
}

void ChatPageViewController::chooseChatBtn() {
    toggle(m_chatPopover, chatView(), pf::ui::RectEdge::maxY);
}

void ChatPageViewController::buttonMethodAciton(const std::shared_ptr<pf::ui::Button>& sender) {
    auto emoji = emojiBtn();
    if (!sender || sender != emoji) return;
    toggle(m_popover, emoji, pf::ui::RectEdge::minY);
    if (auto input = inputView()) input->setSelectedRange(input->selectedRange());
}

int ChatPageViewController::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(messages().size());
}

double ChatPageViewController::getStringHeightWithText(const std::string& text, double fontSize, double viewWidth) {
    return pf::ui::Font::systemFont(fontSize).boundingSize(text, viewWidth).height;
}

double ChatPageViewController::heightOfRow(pf::ui::TableView&, int row) {
    const auto& rows = messages();
    if (row < 0 || row >= static_cast<int>(rows.size())) return chatRows::rowHeight("");
    return m_rows->heights[static_cast<std::size_t>(row)]; // measured once, when the row was built
}

std::shared_ptr<pf::ui::View> ChatPageViewController::viewFor(pf::ui::TableView& table, const std::string&, int row) {
    const auto& rows = messages();
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    // The first row shows: the messages before it come next (a scroll back, or too few rows).
    if (row == 0 && !m_placingRows) wantEarlierRows();
    const MessageModel& m = *rows[static_cast<std::size_t>(row)];
    auto cell = std::dynamic_pointer_cast<MessageCell>(
        table.makeView(m.type == MessageModel::kOwn ? "MessageRightCell" : "MessageLeftCell", this));
    if (!cell) return nullptr;
    if (auto content = cell->content()) content->setStringValue(m.content);
    if (auto time = cell->time()) time->setStringValue(m.time);
    if (auto state = cell->sendState()) {
        const std::string said = chatRows::sendStateText(m);
        state->setStringValue(said);
        state->setHidden(said.empty());
    }
    if (auto name = cell->name()) {
        if (m.msgType == MessageBody::kPrivate)
            name->setAttributedStringValue(chatRows::privateHeader(m));
        else
            name->setStringValue(m.name);
    }
    return cell;
}

void ChatPageViewController::showServiceNotice(const std::string& line) {
    auto field = chatServiceLb();
    if (!field) return;
    field->setStringValue(line);
    field->setHidden(line.empty());
}

void ChatPageViewController::changeLanguage() {
    if (auto title = sendTitle()) title->setStringValue(chatTexts::text("chat.sendTo"));
    if (auto title = winTitleLb()) title->setStringValue(localized("video.chat"));
    // The target's name follows the language; a chosen member keeps being shown by name.
    if (auto name = chooseName(); name && m_chooseId.empty())
        name->setStringValue(chatTexts::text("chat.all"));
}

void ChatPageViewController::windowWillClose() {
    if (m_msgHiddenBlock) m_msgHiddenBlock();
    m_rows = std::make_shared<const chatRows::RowSet>();
    ++m_readGeneration; // a read under way no longer fills the closed window
    m_readAgain = false;
    m_againMark.reset();
    m_earlierWanted = false;
    m_earlierMark.reset();
    m_followNext = false;
    if (auto table = mainTab()) table->reloadData();
    setIsVisible(false);
}
