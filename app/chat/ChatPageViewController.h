// ChatPageViewController: the meeting chat window's content. It lists the meeting
// conversation's stored messages (own on the right, others' on the left, private ones marked in
// the header), sends the input on Return to everyone or to the member chosen in the member
// popover (as the meeting's chat permission allows), inserts emoji at the caret, shows the
// permission and lets the host change it. When the history cannot keep the meeting's messages,
// it shows them from memory and tells the person once. It is made with its collaborators (the
// facade, the messages kept beside the history, the hub) and looks none of them up: it hears the
// hub as a listener (registered once, when its view loads) and reads and sends through the
// facade. The rows are the newest of the conversation: an opening reads the newest kPageRows on
// a worker, and a scroll that shows the first row reads the kPageRows before it, so the main
// thread's work does not grow with the conversation's length. A received message, a send and
// its acknowledgement have the history read again on a worker, one read at a time, from the
// first row to the end, and only rows of new or changed messages are built; renames are read so
// too, once for those that come within kNamesReadDelayMs, and only while the window shows. A
// person at the last row follows the newest rows (kRowsKept at most); one who scrolled back
// keeps the place and every row loaded while new rows come below, until back at the last row or
// sending. A read takes the history a page at a time (texts may be a megabyte each): pages of
// about kHistoryPageBytes over the messages the rows already show (whose texts never change), of
// kHistoryPageRows rows past them. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/ChatCollaborators.h"
#include "app/chat/ChatRows.h"
#include "app/chat/HSDelegate.h"
#include "app/chat/MessageModel.h"
#include "app/widgets/ChatManagerPopover.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class EmojiPopover;
class PeoplePopover;
class UnreadCount;
namespace pf {
class MainBoundWork;
}

class ChatPageViewController : public pf::ui::ViewController,
                               public HSDelegate,
                               public pf::ui::TextViewDelegate,
                               public pf::ui::TableViewDataSource,
                               public pf::ui::TableViewDelegate {
public:
    static constexpr const char* kNibName = "ChatPageViewController";
    // A rename has the history read this long after it (main run loop clock), so the renames
    // that come meanwhile share the read: a member renaming itself without pause would otherwise
    // keep a read of the whole history under way.
    static constexpr std::int64_t kNamesReadDelayMs = 500;
    // The rows a read takes at once of the messages no earlier read showed, whose lengths it
    // does not know (a text may be a megabyte).
    static constexpr int kHistoryPageRows = 16;
    // The newest messages an opening shows, and those a scroll to the first row adds before it
    // (fewer at the conversation's start).
    static constexpr int kPageRows = 50;
    // The most of the conversation's newest positions a read again takes, so a flood or a long
    // stay costs each read the same. At the last row the table follows the newest and keeps these
    // alone; the person scrolls back for the earlier ones, and keeps them (as they were read)
    // while reading there.
    static constexpr int kRowsKept = 2 * kPageRows;
    // The most positions one opening or scroll reads back to find kPageRows messages it shows
    // (another member's private messages and other kinds are not shown): a scroll that still
    // shows the first row reads on.
    static constexpr int kMostPositionsBack = 16 * kPageRows;
    // About the bytes of texts a read takes at once of the messages the rows already show: few
    // pages over a long history of short lines, each a wait for the history's lock, which its
    // writers hold while they work.
    static constexpr std::size_t kHistoryPageBytes = std::size_t{8} << 20;
    // Some of the stored history's messages, oldest first; the taker may let them go.
    using HistoryPage = std::vector<std::shared_ptr<MessageBody>>;
    using PageTaker = std::function<void(HistoryPage& page)>;
    // Which stored messages a read takes.
    enum class Reach {
        newest,       // the newest kPageRows shown (reading back at most kMostPositionsBack)
        again,        // those from the rows' first to the end, the newest kRowsKept positions at most
        earlier,      // kPageRows shown before the rows' first, read back as the newest are
        againKeeping, // again; the rows shown before those stay as they are (the person reads back)
        againAll,     // those from the rows' first to the end, all of them (renames, read back)
    };
    // The stored history's positions a read covered, from 1 (first > last: none).
    struct HistorySpan {
        std::uint64_t first = 1;
        std::uint64_t last = 0;
    };
    // Reads what `reach` asks of the meeting `group`'s stored history, the rows of the last read
    // being `shown` (may be null; its first position tells where they begin), oldest first,
    // handing it to `take` page by page, and says in `span` which positions it covered: 0, or the
    // facade's error (then what was taken is not used). Called on the main thread or on a worker.
    using HistoryReader =
        std::function<int(const std::string& group, Reach reach, const chatRows::RowSet* shown,
                          const PageTaker& take, HistorySpan& span)>;
    // The facade's reader above, to the end of the table as it stands when the read begins (a
    // message stored meanwhile comes with the read its own event asks for).
    static int readHistory(HSEngineObj& facade, const std::string& group, Reach reach,
                           const chatRows::RowSet* shown, const PageTaker& take, HistorySpan& span);
    // The facade's history of `group` at the positions of `span`, oldest first, in pages planned
    // over `shown` as above. 0, or the facade's error.
    static int readHistoryInPages(HSEngineObj& facade, const std::string& group, HistorySpan span,
                                  const chatRows::RowSet* shown, const PageTaker& take);
    // Reads, sends and hears through `collaborators`, all three given.
    static std::shared_ptr<ChatPageViewController> create(ChatCollaborators collaborators);
    // Registers the nib that builds the window's content with its outlets.
    static void registerNib();

    // For the opener.
    void refresh();
    void callend();
    bool isVisible() const { return m_isVisible; }
    // Hiding (false after true) drops the reads asked for while visible that have not begun.
    void setIsVisible(bool visible);
    const std::function<void()>& msgHiddenBlock() const { return m_msgHiddenBlock; }
    void setMsgHiddenBlock(std::function<void()> block) { m_msgHiddenBlock = std::move(block); }
    const std::string& groupStr() const { return m_groupStr; }
    void setGroupStr(std::string group) { m_groupStr = std::move(group); }

    // Chat listener.
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override;
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override;
    void onHSError(std::shared_ptr<HSError> error) override;
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) override;
    void onConversationMemberUpdateSuccessed() override;
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) override {}
    void onCallEnd() override;
    void emojiStr(const std::string& emoji) override;

    // Actions.
    void choosePeopleBtn();
    void chooseChatBtn();
    void buttonMethodAciton(const std::shared_ptr<pf::ui::Button>& sender);

    // Text view: Return sends, Shift+Return breaks the line.
    bool doCommandBySelector(pf::ui::TextView& textView, const std::string& selector) override;
    void textDidChange(pf::ui::TextView&) override {}

    // Table.
    int numberOfRows(pf::ui::TableView&) override;
    double heightOfRow(pf::ui::TableView& table, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;
    bool shouldSelectRow(pf::ui::TableView&, int) override { return false; }

    // History reload, now: the rows from the stored conversation, again (a failed read keeps
    // them), or, once the history could not keep this meeting's messages, from the ones kept in
    // memory. Rows already built for unchanged messages are kept.
    void getAllMsg();
    // The same read on a worker, its rows applied here afterwards (with a table reload and a
    // scroll to the last row); a read asked for while one runs is done once after it. A reload
    // done here, or the window's closing, meanwhile makes the worker's rows stale: they are
    // dropped. Reads mark nothing read: once the window shows the rows of a read, the messages
    // up to the newest of them are taken off the unread count and marked read (on a worker
    // after a background read), so what a read under way at the window's closing took, or what
    // came after it, stays unread. One asked for while the window was visible reads nothing if
    // the window hid before it began; one asked for while hidden (an acknowledgement's) reads in
    // any case.
    void getAllMsgInBackground();
    // The rows; built by a history reload on first need. The list holds until the rows change
    // (a reload applied, the window closed): read it again after the run loop turned.
    const std::vector<std::shared_ptr<MessageModel>>& messages();
    // Whether the conversation holds messages before the rows' first that a scroll back brings.
    bool hasEarlierMessages() const { return m_rows && m_rows->first > 1; }
    // A read of the history on the worker is under way, or one more is due after it or on the
    // main loop's next turn: the rows may still change.
    bool readsPending() const { return m_reading || m_readAgain || m_earlierWanted || m_namesReadScheduled; }
    void addMessage(const std::string& text);
    static double getStringHeightWithText(const std::string& text, double fontSize, double viewWidth);
    void changeLanguage();
    void windowWillClose();
    // Applies a chat permission to the window's controls.
    void applyChatOption(KPChatOptionsType option);
    // The line on the chat service (out of reach, untrusted, back) over the messages; the empty
    // line hides it.
    void showServiceNotice(const std::string& line);
    // Tests: the history is read through `reader` instead of the facade.
    void setHistoryReader(HistoryReader reader) { m_readHistory = std::move(reader); }
    // Tests: `hook` runs on the worker as each background read begins, before it reads (or
    // finds the window hidden meanwhile).
    void setBackgroundReadStart(std::function<void()> hook) { m_backgroundReadStart = std::move(hook); }

    void viewDidLoad() override;
    // Reads the renames that came while hidden.
    void viewWillAppear() override;
    void viewDidDisappear() override;

    // State.
    const std::string& userId() const { return m_userId; }
    const std::string& deviceId() const { return m_deviceId; }
    const std::string& chooseId() const { return m_chooseId; }

    // Outlets and parts.
    std::shared_ptr<pf::ui::TableView> mainTab() const { return m_mainTab.lock(); }
    std::shared_ptr<pf::ui::View> bottomView() const { return m_bottomView.lock(); }
    std::shared_ptr<pf::ui::Button> emojiBtn() const { return m_emojiBtn.lock(); }
    std::shared_ptr<pf::ui::TextView> inputView() const { return m_inputView.lock(); }
    std::shared_ptr<pf::ui::TextField> sendTitle() const { return m_sendTitle.lock(); }
    std::shared_ptr<pf::ui::TextField> winTitleLb() const { return m_winTitleLb.lock(); }
    std::shared_ptr<pf::ui::View> customView() const { return m_customView.lock(); }
    std::shared_ptr<pf::ui::TextField> chooseName() const { return m_chooseName.lock(); }
    std::shared_ptr<pf::ui::View> chatView() const { return m_chatView.lock(); }
    std::shared_ptr<pf::ui::View> allMuteView() const { return m_allMuteView.lock(); }
    std::shared_ptr<pf::ui::TextField> allMuteLb() const { return m_allMuteLb.lock(); }
    std::shared_ptr<pf::ui::TextField> chatServiceLb() const { return m_chatServiceLb.lock(); }
    std::shared_ptr<pf::ui::Button> chooseBtn() const { return m_chooseBtn.lock(); }
    std::shared_ptr<pf::ui::Button> chatBtn() const { return m_chatBtn.lock(); }
    const std::shared_ptr<EmojiPopover>& emojiVc() const { return m_emojiVc; }
    const std::shared_ptr<PeoplePopover>& peopleVc() const { return m_peopleVc; }
    const std::shared_ptr<ChatManagerPopover>& chatManagerVC() const { return m_chatManagerVC; }
    const std::shared_ptr<pf::ui::Popover>& popover() const { return m_popover; }
    const std::shared_ptr<pf::ui::Popover>& chatPopover() const { return m_chatPopover; }
    const std::shared_ptr<pf::ui::Popover>& peoplePopover() const { return m_peoplePopover; }

protected:
    explicit ChatPageViewController(ChatCollaborators collaborators);

private:
    void readUserIds();
    chatRows::Identity identity();
    // A read of `reach` on the worker now, or once the one under way is in.
    void askRead(Reach reach, std::shared_ptr<pf::MainBoundWork> marked);
    // The read due next, unless one is under way.
    void startNextRead();
    // The worker's read; `shownSince`: the hiding count when it was asked for while visible;
    // `marked`: its mark for the display's settling, made when it was asked for (null: now).
    void startBackgroundRead(Reach reach, std::optional<std::uint64_t> shownSince,
                             std::shared_ptr<pf::MainBoundWork> marked);
    // A read's rows, and how many of the messages up to the newest of them were unread.
    struct ReadRows {
        std::shared_ptr<const chatRows::RowSet> rows;
        std::int64_t unread = 0;
        std::string group; // the conversation read
    };
    // Reads and builds the rows: any thread. `kept`: the messages kept in memory instead of the
    // history; `unread`: where the unread count is kept (counted only for rows of the history).
    static std::optional<ReadRows> readRows(const HistoryReader& reader, Reach reach,
                                            const std::string& group, const chatRows::Identity& who,
                                            const std::shared_ptr<const chatRows::RowSet>& previous,
                                            const std::vector<std::shared_ptr<MessageBody>>* kept,
                                            HSEngineObj& engine, const UnreadCount& unread);
    void applyBackgroundRead(Reach reach, std::optional<ReadRows> read, std::uint64_t generation);
    // Where the person reads, scrolled back from the last row: the history's position of the first
    // row in view and how far into it the view begins. None at the last row (or with no rows).
    struct Place {
        std::uint64_t position = 0;
        double into = 0; // points
    };
    std::optional<Place> readingPlace();
    // Rows of a read again or of the newest: the table follows the newest row when `follow` or
    // when the person is at the last row; else the person's place stays in view, with the rows
    // loaded above it.
    void showReadRows(std::shared_ptr<const chatRows::RowSet> rows, std::string group, bool follow);
    // The table shows the rows again with `place` where it was.
    void keepPlace(const Place& place);
    // The rows of an earlier read, above the rows shown: the person's place stays in view.
    void placeEarlierRows(std::shared_ptr<const chatRows::RowSet> rows);
    // The first row shows and earlier messages are stored: a read of them is asked for.
    void wantEarlierRows();
    // After the table placed its rows: asks for the earlier messages when the first row shows.
    void afterPlacing();
    // While the window shows, takes the messages up to the newest row shown (`unread` of them
    // unread) off the unread count, and marks them read: here, or on a worker.
    enum class MarkOn { here, worker };
    void markShownRead(MarkOn where, std::int64_t unread);
    // A background read for renamed members after `delayMs`, so the renames delivered meanwhile
    // share it; none while hidden.
    void scheduleNamesRead(std::int64_t delayMs);
    void reloadAndScroll();
    void bindControls();
    // Tells the person, each once, that an earlier history was found damaged and kept aside
    // (naming the copy) and that the history cannot keep this meeting's messages.
    void tellHistoryNotices();

    const ChatCollaborators m_collaborators;
    HistoryReader m_readHistory; // through the facade, unless a test replaced it
    std::function<void()> m_backgroundReadStart;
    std::shared_ptr<EmojiPopover> m_emojiVc;
    std::shared_ptr<PeoplePopover> m_peopleVc;
    std::shared_ptr<ChatManagerPopover> m_chatManagerVC;
    std::shared_ptr<pf::ui::Popover> m_popover;
    std::shared_ptr<pf::ui::Popover> m_chatPopover;
    std::shared_ptr<pf::ui::Popover> m_peoplePopover;
    bool m_isVisible = false;
    std::function<void()> m_msgHiddenBlock;
    std::weak_ptr<pf::ui::TableView> m_mainTab;
    std::weak_ptr<pf::ui::View> m_bottomView;
    std::weak_ptr<pf::ui::Button> m_emojiBtn;
    std::weak_ptr<pf::ui::TextView> m_inputView;
    std::string m_userId;
    std::string m_deviceId;
    std::string m_groupStr;
    std::string m_chooseId;
    std::weak_ptr<pf::ui::TextField> m_sendTitle;
    std::weak_ptr<pf::ui::TextField> m_winTitleLb;
    // The rows shown and what they were built from; null until the first read.
    std::shared_ptr<const chatRows::RowSet> m_rows;
    std::string m_rowsGroup; // the conversation they were read for
    // Moves when a reload here applies its rows, a background read starts, and the window closes;
    // a background read's rows apply only when it has not moved since the read started.
    std::uint64_t m_readGeneration = 0;
    bool m_reading = false;            // a background read runs
    bool m_readAgain = false;          // another was asked for meanwhile
    Reach m_againReach = Reach::again; // what that one reads: again, or the newest
    // For that one: the hiding count when it was last asked for while visible; none once it was
    // asked for while hidden.
    std::optional<std::uint64_t> m_againShownSince;
    // And its mark, made when it was first asked for: a display settling after the ask (a
    // Return's) waits for it.
    std::shared_ptr<pf::MainBoundWork> m_againMark;
    bool m_earlierWanted = false; // the first row showed: a read of the messages before it is due
    std::shared_ptr<pf::MainBoundWork> m_earlierMark; // its mark, made when the first row showed
    bool m_placingRows = false; // the table places rows the program gave it: no scroll of the person's
    bool m_followNext = false;  // an own send: the next rows read again show the newest
    // How often the window hid (visible, then not); workers read it before they read.
    const std::shared_ptr<std::atomic<std::uint64_t>> m_hides = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool m_shown = false;              // between viewWillAppear and viewDidDisappear
    bool m_namesStale = false;         // a member was renamed since the last read began
    bool m_namesReadScheduled = false; // scheduleNamesRead's time has not come yet
    std::weak_ptr<pf::ui::View> m_customView;
    std::weak_ptr<pf::ui::TextField> m_chooseName;
    std::weak_ptr<pf::ui::View> m_chatView;
    std::weak_ptr<pf::ui::View> m_allMuteView;
    std::weak_ptr<pf::ui::TextField> m_allMuteLb;
    std::weak_ptr<pf::ui::TextField> m_chatServiceLb;
    std::weak_ptr<pf::ui::Button> m_chooseBtn;
    std::weak_ptr<pf::ui::Button> m_chatBtn;
    std::vector<std::unique_ptr<pf::ObserverToken>> m_observers;
    pf::rx::DisposeBag m_disposeBag;
};
