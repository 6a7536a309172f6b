// The member picker: its nib and cell, the member list read from the messaging facade (the
// everybody row first), the search by name and pinyin, and the tick on the current choice.
#include "app/chat/PeoplePopover.h"

#include <utility>

#include "app/chat/ChatTexts.h"
#include "app/chat/Pinyin.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/MainBoundWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr const char* kCell = "PeoplePopoverCell";
const pf::ui::Rect kBounds{0, 0, 220, 260};

} // namespace

std::shared_ptr<PeoplePopoverCell> PeoplePopoverCell::create(pf::ui::Rect frame) {
    return std::shared_ptr<PeoplePopoverCell>(new PeoplePopoverCell(frame));
}

std::shared_ptr<PeoplePopover> PeoplePopover::create(std::shared_ptr<HSEngineObj> engine) {
    return std::shared_ptr<PeoplePopover>(new PeoplePopover(std::move(engine)));
}

PeoplePopover::PeoplePopover(std::shared_ptr<HSEngineObj> engine)
    : pf::ui::ViewController(kNibName), m_engine(std::move(engine)) {
    m_readMembers = [facade = m_engine](const std::string& group,
                                        std::vector<std::shared_ptr<HSGroupMemberInfo>>& out) {
        return facade ? facade->getConversationMemberList(group, false, out) : 1;
    };
}

void PeoplePopover::registerNibs() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto root = pf::ui::View::create(kBounds);
        auto search = pf::ui::TextField::create({8, kBounds.height() - 34, kBounds.width() - 16, 26});
        search->setIdentifier("searchFd");
        auto table = pf::ui::TableView::create({0, 0, kBounds.width(), kBounds.height() - 42});
        table->setIdentifier("tab");
        table->addTableColumn({"member", kBounds.width(), ""});
        auto spinner = pf::ui::ProgressIndicator::create({kBounds.width() / 2 - 10, 110, 20, 20},
                                                         pf::ui::ProgressIndicator::Style::spinning);
        spinner->setIdentifier("waitView");
        root->addSubview(search);
        root->addSubview(table);
        root->addSubview(spinner);
        if (auto* popover = dynamic_cast<PeoplePopover*>(&owner)) {
            popover->m_searchFd = search;
            popover->m_tab = table;
            popover->m_waitView = spinner;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
    pf::ui::Nib::registerNib(kCell, [](pf::ui::Responder&) {
        auto cell = PeoplePopoverCell::create({0, 0, kBounds.width(), 30});
        auto name = pf::ui::TextField::create({10, 5, kBounds.width() - 50, 20});
        name->setIdentifier("nameTf");
        name->setEditable(false);
        name->setBordered(false);
        auto tick = pf::ui::ImageView::create({kBounds.width() - 32, 7, 16, 16});
        tick->setIdentifier("chooseImg");
        tick->setImageNamed("deviceChoose.png");
        cell->addSubview(name);
        cell->addSubview(tick);
        cell->m_nameTf = name;
        cell->m_chooseImg = tick;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{cell};
    });
}

std::shared_ptr<HSGroupMemberInfo> PeoplePopover::everybody() {
    auto row = std::make_shared<HSGroupMemberInfo>();
    row->name = chatTexts::text("chat.all");
    row->hsuserId = "";
    return row;
}

void PeoplePopover::viewDidLoad() {
    ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<PeoplePopover>(shared_from_this());
    if (auto spinner = waitView()) spinner->setHidden(true);
    chooseId.clear();
    if (auto table = tab()) {
        table->registerNib(kCell, kCell);
        table->setDataSource(self);
        table->setDelegate(self);
    }
    if (auto search = searchFd()) {
        std::weak_ptr<PeoplePopover> weak = self;
        m_searchEdits = search->textChangeEvents().subscribe([weak](const std::string&) {
            if (auto me = weak.lock()) me->textValueChanged();
        });
        m_searchEnds = search->endEditingEvents().subscribe([weak](const std::string&) {
            if (auto me = weak.lock()) me->searchFieldDidEndSearching();
        });
    }
    members.clear();
    resultArray.clear();
}

void PeoplePopover::viewWillAppear() {
    ViewController::viewWillAppear();
    m_shown = true;
    if (auto search = searchFd()) search->setStringValue("");
    if (m_listStale) getMemberList();
}

void PeoplePopover::viewDidDisappear() {
    ViewController::viewDidDisappear();
    m_shown = false;
}

void PeoplePopover::reload() {
    if (auto table = tab()) table->reloadData();
}

void PeoplePopover::refreshConversationMemberList() {
    (void)view();
    members.clear();
    reload();
    DDlogWrapper::info("IM refreshConversationMemberList");
    m_listStale = false; // the list asked for now, or none, is what the picker shows
    auto spinner = waitView();
    if (spinner) {
        spinner->setHidden(false);
        spinner->startAnimation();
    }
    if (!m_engine || m_engine->refreshConversationMemberList() != 0) {
        if (spinner) {
            spinner->stopAnimation();
            spinner->setHidden(true);
        }
        DDlogWrapper::info("IM refreshConversationMemberList fail");
    }
}

void PeoplePopover::getMemberList() {
    (void)view();
    if (!m_shown) {
        // Nobody sees the rows: a service's every list would otherwise cost a read of every
        // member, all of them waiting for the member writer.
        m_listStale = true;
        return;
    }
    m_listStale = false;
    requestRead(ReadFor::list);
}

void PeoplePopover::requestRead(ReadFor purpose) {
    // One read serves both: the list's rows are what an emptied search shows too.
    m_wanted = m_wanted == ReadFor::list ? ReadFor::list : purpose;
    if (purpose == ReadFor::emptiedSearch) m_wantedEdits = m_searchEditCount;
    if (!m_reading) scheduleRead(); // else it starts on its turn, or follows the one under way
}

void PeoplePopover::scheduleRead() {
    m_reading = true;
    pf::dispatchMain([weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->startRead();
    });
}

void PeoplePopover::startRead() {
    const ReadFor purpose = m_wanted.value_or(ReadFor::list);
    m_wanted.reset();
    const std::uint64_t edits = m_wantedEdits;
    const std::string group = StringClass::getGroupID().value_or("");
    // Marked, so the display settles with these rows.
    auto marked = std::make_shared<pf::MainBoundWork>();
    pf::dispatchGlobal(
        [weak = pf::weakSelf(this), reader = m_readMembers, group, purpose, edits, marked]() mutable {
            // Worker: the facade's read; nothing of the picker is touched here.
            std::vector<std::shared_ptr<HSGroupMemberInfo>> read;
            const bool ok = reader && reader(group, read) == 0;
            // The reader goes back with the result, so its last holder lets it go on the main thread.
            pf::dispatchMain(
                [weak, reader = std::move(reader), purpose, edits, ok, read = std::move(read)]() mutable {
                    if (auto self = weak.lock()) self->applyRead(purpose, edits, ok, std::move(read));
                });
            marked.reset(); // posted: the display's settling now runs it
        });
}

void PeoplePopover::applyRead(ReadFor purpose, std::uint64_t searchEdits, bool ok,
                              std::vector<std::shared_ptr<HSGroupMemberInfo>> read) {
    m_reading = false;
    if (purpose == ReadFor::list) {
        members.clear();
        if (auto spinner = waitView()) {
            spinner->stopAnimation();
            spinner->setHidden(true);
        }
        members.push_back(everybody());
        if (ok) members.insert(members.end(), read.begin(), read.end());
        // A list that comes while a search is typed shows what the search finds in it: the rows
        // a person narrowed stay narrowed.
        auto search = searchFd();
        const std::string text = search ? search->stringValue() : std::string();
        if (!text.empty())
            std::erase_if(
                members, [&](const auto& member) { return !member || !pinyin::matches(member->name, text); });
        resultArray = members;
        reload();
    } else if (searchEdits == m_searchEditCount) {
        // An emptied search shows everybody and the members, or nothing when they cannot be read.
        resultArray.clear();
        if (ok) {
            resultArray.push_back(everybody());
            resultArray.insert(resultArray.end(), read.begin(), read.end());
        }
        members = resultArray;
        reload();
    }
    if (!m_wanted) return;
    if (!m_shown) {
        // Hidden meanwhile: a list is read when the picker appears, a search is over.
        m_listStale = m_listStale || m_wanted == ReadFor::list;
        m_wanted.reset();
        return;
    }
    scheduleRead();
}

void PeoplePopover::textValueChanged() {
    ++m_searchEditCount;
    auto search = searchFd();
    const std::string text = search ? search->stringValue() : std::string();
    if (text.empty()) return requestRead(ReadFor::emptiedSearch);
    resultArray.clear();
    for (const auto& member : members)
        if (member && pinyin::matches(member->name, text)) resultArray.push_back(member);
    members = resultArray;
    reload();
}

void PeoplePopover::searchFieldDidEndSearching() {
    resultArray.clear();
    auto search = searchFd();
    const std::string text = search ? search->stringValue() : std::string();
    if (!text.empty()) {
        for (const auto& member : members)
            if (member && pinyin::matches(member->name, text)) resultArray.push_back(member);
    } else {
        resultArray = members;
    }
    reload();
}

std::shared_ptr<pf::ui::View> PeoplePopover::viewFor(pf::ui::TableView& table, const std::string&, int row) {
    if (row < 0 || row >= static_cast<int>(members.size())) return nullptr;
    auto cell = std::dynamic_pointer_cast<PeoplePopoverCell>(table.makeView(kCell, this));
    if (!cell) return nullptr;
    const auto& member = members[static_cast<std::size_t>(row)];
    if (auto name = cell->nameTf()) name->setStringValue(member ? member->name : "");
    const bool ticked = chooseId.empty() ? row == 0 : (member && member->hsuserId == chooseId);
    if (auto tick = cell->chooseImg()) tick->setHidden(!ticked);
    return cell;
}

bool PeoplePopover::shouldSelectRow(pf::ui::TableView&, int row) {
    if (row < 0 || row >= static_cast<int>(members.size())) return false;
    const auto member = members[static_cast<std::size_t>(row)];
    if (block) block(member);
    chooseId = member ? member->hsuserId : "";
    return true;
}
