// PeoplePopover: the chat window's member picker: an everybody row, then the meeting's chat
// members without the user (read from the facade it is given), a search field that narrows the
// rows by name or pinyin, and a tick on the current choice. A click hands the chosen member to
// `block`. PeoplePopoverCell is one row. The search field is a text field here (the headless
// display has no search field of its own); its edits are the search. Main thread only.
#pragma once

#include <functional>
#include <memory>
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
    // Reads the members through `engine`.
    static std::shared_ptr<PeoplePopover> create(std::shared_ptr<HSEngineObj> engine);
    // Registers the nibs "PeoplePopover" and "PeoplePopoverCell".
    static void registerNibs();

    std::string chooseId;
    std::function<void(const std::shared_ptr<HSGroupMemberInfo>&)> block;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void refreshConversationMemberList();
    void onConversationMemberUpdateSuccessed() { getMemberList(); }
    void getMemberList();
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

protected:
    explicit PeoplePopover(std::shared_ptr<HSEngineObj> engine);

private:
    std::shared_ptr<HSEngineObj> m_engine;
    // The meeting's members without the user; false when the read failed.
    bool readMembers(std::vector<std::shared_ptr<HSGroupMemberInfo>>& out) const;
    void reload();

    std::weak_ptr<pf::ui::TextField> m_searchFd;
    std::weak_ptr<pf::ui::TableView> m_tab;
    std::weak_ptr<pf::ui::ProgressIndicator> m_waitView;
    pf::ui::EventSubscription m_searchEdits;
    pf::ui::EventSubscription m_searchEnds;
};
