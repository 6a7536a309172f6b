// PeoplePopover: the chat window's member picker: an everybody row, then the meeting's chat
// members without the user (read from the facade it is given, on a worker, and only while the
// picker is shown), a search field that narrows the rows by name or pinyin, and a tick on the
// current choice. A click hands the chosen member to `block`. PeoplePopoverCell is one row. The
// search field is a text field here (the headless display has no search field of its own); its
// edits are the search. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hssdk/HSEngineObj.h"
#include "hssdk/HSModels.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class PeoplePopoverCell : public pf::ui::View {
public:
    static std::shared_ptr<PeoplePopoverCell> create(pf::ui::Rect frame = {});
    std::shared_ptr<pf::ui::TextField> nameTf() const { return m_nameTf.lock(); }
    std::shared_ptr<pf::ui::ImageView> chooseImg() const { return m_chooseImg.lock(); }

protected:
    explicit PeoplePopoverCell(pf::ui::Rect frame) : View(frame) {}

private:
    friend class PeoplePopover;
    std::weak_ptr<pf::ui::TextField> m_nameTf;
    std::weak_ptr<pf::ui::ImageView> m_chooseImg;
};

class PeoplePopover : public pf::ui::ViewController,
                      public pf::ui::TableViewDataSource,
                      public pf::ui::TableViewDelegate {
public:
    static constexpr const char* kNibName = "PeoplePopover";
    // Reads the meeting `group`'s members without the user into `out`: 0, or the facade's error.
    // Called on a worker.
    using MemberReader =
        std::function<int(const std::string& group, std::vector<std::shared_ptr<HSGroupMemberInfo>>& out)>;
    // Reads the members through `engine`.
    static std::shared_ptr<PeoplePopover> create(std::shared_ptr<HSEngineObj> engine);
    // Registers the nibs "PeoplePopover" and "PeoplePopoverCell".
    static void registerNibs();

    std::string chooseId;
    std::function<void(const std::shared_ptr<HSGroupMemberInfo>&)> block;

    void viewDidLoad() override;
    // Shows a member list that came while hidden.
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void refreshConversationMemberList();
    void onConversationMemberUpdateSuccessed() { getMemberList(); }
    // Rebuilds the rows from the members read again: only while shown (a list that comes while
    // hidden is read when the picker appears), on a worker, and once for the lists that came
    // before that read began; the rows change when it is in, narrowed by a search typed meanwhile.
    void getMemberList();
    // An emptied search reads the members again, as getMemberList does; an edit before that
    // read is in drops it.
    void textValueChanged();
    void searchFieldDidEndSearching();

    int numberOfRows(pf::ui::TableView&) override { return static_cast<int>(members.size()); }
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column, int row) override;
    bool shouldSelectRow(pf::ui::TableView&, int row) override;

    std::shared_ptr<pf::ui::TextField> searchFd() const { return m_searchFd.lock(); }
    std::shared_ptr<pf::ui::TableView> tab() const { return m_tab.lock(); }
    std::shared_ptr<pf::ui::ProgressIndicator> waitView() const { return m_waitView.lock(); }

    std::vector<std::shared_ptr<HSGroupMemberInfo>> resultArray;
    std::vector<std::shared_ptr<HSGroupMemberInfo>> members;

    // The everybody row: the localised "chat.all" and an empty messaging id.
    static std::shared_ptr<HSGroupMemberInfo> everybody();

    // Tests: the members are read through `reader` instead of the facade.
    void setMemberReader(MemberReader reader) { m_readMembers = std::move(reader); }

protected:
    explicit PeoplePopover(std::shared_ptr<HSEngineObj> engine);

private:
    // What a read's members are for: the list (getMemberList), or an emptied search.
    enum class ReadFor { list, emptiedSearch };
    // Reads the members on a worker. The read starts on the next turn of the main loop, so the
    // lists already delivered to it share it; while one is under way, one more follows it.
    void requestRead(ReadFor purpose);
    void scheduleRead();
    void startRead();
    void applyRead(ReadFor purpose, std::uint64_t searchEdits, bool ok,
                   std::vector<std::shared_ptr<HSGroupMemberInfo>> read);
    void reload();

    std::shared_ptr<HSEngineObj> m_engine;
    MemberReader m_readMembers;
    bool m_shown = false;                // between viewWillAppear and viewDidDisappear
    bool m_listStale = false;            // a member list came while hidden
    bool m_reading = false;              // a read is scheduled or under way
    std::optional<ReadFor> m_wanted;     // the next read's purpose; a list's rows serve a search too
    std::uint64_t m_searchEditCount = 0; // search edits so far
    std::uint64_t m_wantedEdits = 0;     // m_searchEditCount at the next read's emptied search

    std::weak_ptr<pf::ui::TextField> m_searchFd;
    std::weak_ptr<pf::ui::TableView> m_tab;
    std::weak_ptr<pf::ui::ProgressIndicator> m_waitView;
    pf::ui::EventSubscription m_searchEdits;
    pf::ui::EventSubscription m_searchEnds;
};
