// The member picker: its nib and cell, the member list read from the messaging facade (the
// everybody row first), the search by name and pinyin, and the tick on the current choice.
#include "app/chat/PeoplePopover.h"

#include <utility>

#include "app/chat/ChatTexts.h"
#include "app/chat/Pinyin.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/StateHolders.h"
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
    : pf::ui::ViewController(kNibName), m_engine(std::move(engine)) {}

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
    if (auto search = searchFd()) search->setStringValue("");
}

void PeoplePopover::reload() {
    if (auto table = tab()) table->reloadData();
}

void PeoplePopover::refreshConversationMemberList() {
    (void)view();
    members.clear();
    reload();
    DDlogWrapper::info("IM refreshConversationMemberList");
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

bool PeoplePopover::readMembers(std::vector<std::shared_ptr<HSGroupMemberInfo>>& out) const {
    const std::string group = StringClass::getGroupID().value_or("");
    return m_engine && m_engine->getConversationMemberList(group, false, out) == 0;
}

void PeoplePopover::getMemberList() {
    (void)view();
    members.clear();
    if (auto spinner = waitView()) {
        spinner->stopAnimation();
        spinner->setHidden(true);
    }
    members.push_back(everybody());
    std::vector<std::shared_ptr<HSGroupMemberInfo>> read;
    if (readMembers(read)) members.insert(members.end(), read.begin(), read.end());
    resultArray = members;
    reload();
}

void PeoplePopover::textValueChanged() {
    resultArray.clear();
    auto search = searchFd();
    const std::string text = search ? search->stringValue() : std::string();
    if (!text.empty()) {
        for (const auto& member : members)
            if (member && pinyin::matches(member->name, text)) resultArray.push_back(member);
    } else {
        std::vector<std::shared_ptr<HSGroupMemberInfo>> read;
        if (readMembers(read)) {
            resultArray.push_back(everybody());
            resultArray.insert(resultArray.end(), read.begin(), read.end());
        }
    }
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
