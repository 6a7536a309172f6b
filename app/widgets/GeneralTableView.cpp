// GeneralTableView: filling the rows by kind, building each row, and what a choice or a
// deletion does.
#include "app/widgets/GeneralTableView.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/widgets/DeviceDisplayName.h"
#include "app/widgets/DropDownListContent.h"
#include "app/widgets/GeneralCell.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

namespace {

// Fills a drop-down list with languages, call numbers, media devices or server lines and acts on
// the row the user picks. reloadData stores the kind and the entries, then reloads the table,
// which asks back for the row count and for one cell per row. Each cell gets callbacks that lead
// to a chose... method or to deleteHistoryRow; these do the SDK or storage work, tell the host and
// hide the list. The stored kind and entries are shared by all these steps, so the entries have to
// fit the kind when the table asks for cells.
const pf::ui::Color kCurrentText = pf::ui::Color::fromHex("0x4381ff");
const pf::ui::Color kOtherText = pf::ui::Color::fromHex("0x313131");

// The SDK's device kind of a device list.
KPDeviceType deviceKind(GeneralTableViewTypes type) {
    switch (type) {
    case GeneralTableViewTypes::microphone:
        return KPDeviceType::microphone;
    case GeneralTableViewTypes::speaker:
        return KPDeviceType::speaker;
    // Camera also stands for the kinds that are no devices, so callers use this only for the three
    // device lists.
    default:
        return KPDeviceType::camera;
    }
}

// An entry holding a null pointer, or an object without a name or address, gives the empty text.
// For a device this is the system's own name, not the localised one that fillDeviceRow shows.
std::string entryText(const GeneralListEntry& entry) {
    if (auto text = std::get_if<std::string>(&entry)) return *text;
    if (auto device = std::get_if<std::shared_ptr<KPDevice>>(&entry); device && *device)
        return (*device)->name.value_or(std::string());
    if (auto line = std::get_if<std::shared_ptr<KPServerInfo>>(&entry); line && *line)
        return (*line)->address.value_or(std::string());
    return {};
}

// The current choice's mark and text colour, or neither.
void markRow(GeneralCell& cell, bool current) {
    // Sets both the marked and the unmarked look, because a reused row may still carry the mark of
    // an earlier entry.
    if (auto mark = cell.selectImg()) mark->setHidden(!current);
    if (auto text = cell.valueLb()) text->setTextColor(current ? kCurrentText : kOtherText);
}

// Hiding the button alone would not last: GeneralCell shows it again on pointer entry unless its
// hideBtn flag is set too.
void hideDeleteButton(GeneralCell& cell) {
    if (auto button = cell.deleteBtn()) button->setHidden(true);
    cell.setHideBtn(true);
}

} // namespace

std::shared_ptr<GeneralTableView> GeneralTableView::create(pf::ui::Rect frame) {
    std::shared_ptr<GeneralTableView> list(new GeneralTableView(frame));
    // Loading waits until the shared pointer exists, because building the content calls
    // shared_from_this on the list.
    list->loadContent();
    return list;
}

void GeneralTableView::registerNib() {
    registerDropDownListNib("GeneralTableView", kRowHeight, [](pf::ui::Responder& owner) {
        auto* list = dynamic_cast<GeneralTableView*>(&owner);
        // Hands out the address of the member, so the nib function can store the new table in it.
        return list ? &list->m_tabView : nullptr;
    });
}

void GeneralTableView::reloadData(GeneralTableViewTypes kind) {
    m_type = kind;
    switch (kind) {
    case GeneralTableViewTypes::language:
        // The names are fixed and not localised. fillLanguageRow compares against the same two
        // strings, so a change here has to be made there as well.
        m_listArr = {std::string("中文"), std::string("English")};
        break;
    case GeneralTableViewTypes::historyNumber:
        m_listArr.clear();
        // A history that was never stored counts as an empty one and gives a list without rows.
        for (auto& number : Parameter::getHistoryCallNumberList().value_or(std::vector<std::string>{}))
            m_listArr.emplace_back(std::move(number));
        break;
    case GeneralTableViewTypes::camera:
    case GeneralTableViewTypes::microphone:
    case GeneralTableViewTypes::speaker:
        m_listArr.clear();
        for (auto& device : kpsdk::shared().kp_getDevices(deviceKind(kind)))
            m_listArr.emplace_back(std::move(device));
        break;
    case GeneralTableViewTypes::serverLine:
        // On failure the method leaves before the reload, and loadServerLines has not touched the
        // entries.
        if (!loadServerLines()) return;
        break;
    default:
        // Only a value cast from an unchecked integer gets here.
        m_listArr.clear();
        DDlogWrapper::info("GeneralTableView.reloadData: list type " +
                           std::to_string(static_cast<int>(kind)) + " is not handled; the list stays empty");
        break;
    }
    reloadTable();
}

bool GeneralTableView::loadServerLines() {
    std::string address, port;
    // A private login takes the address and port the user's settings hold; other logins take those
    // of the cloud service from the info dictionary.
    if (enumClass::loginType() == LoginTypes::privateServer) {
        address = Parameter::getParameterWithString(Parameter::privateAddress);
        if (address.empty()) return false;
        port = Parameter::getParameterWithString(Parameter::port);
    } else {
        address = InfoDictionary::cloudLocationServerAddress();
        port = InfoDictionary::cloudServerPort();
        // Only the cloud branch replaces a missing port by "0"; a private port is passed on as
        // stored.
        if (port.empty()) port = "0";
    }
    // The old lines are dropped only here, after the early return for an empty private address.
    m_listArr.clear();
    for (auto& line : kpsdk::shared().kp_getServerList(address, port, KPServerType::conference))
        m_listArr.emplace_back(std::move(line));
    return true;
}

void GeneralTableView::reloadTable() {
    auto table = tabView();
    if (!table) return;
    // Comes before the placement, because the table's height is fitted to its rows and has to see
    // the new count.
    table->reloadData();
    if (auto panel = view()) placeDropDownTable(*panel, *table);
}

int GeneralTableView::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(m_listArr.size());
}

pf::Value GeneralTableView::objectValue(pf::ui::TableView&, const std::string&, int row) {
    if (row < 0 || row >= static_cast<int>(m_listArr.size())) return {};
    return pf::Value(entryText(m_listArr[static_cast<std::size_t>(row)]));
}

// A GeneralCell from the table's pool (or the nib) with the list's type, filled by type:
//   language: the text, marked and blue when it is the UI language's ("English" for "en",
//     "中文" otherwise), no delete button;
//   historyNumber: the number, the delete button while the pointer is over the row (its
//     `hideBtn` is left as it is), choosing and deleting the row;
//   camera, microphone, speaker: the shown name (DeviceDisplayName.h), marked and blue when its
//     id is the SDK's current device's, no delete button;
//   serverLine: the address, no delete button.
// Every callback holds the list weakly.
std::shared_ptr<pf::ui::View> GeneralTableView::viewFor(pf::ui::TableView& table, const std::string&,
                                                        int row) {
    // The row is checked against the current entries before indexing; an index outside them gets
    // no view.
    if (row < 0 || row >= static_cast<int>(m_listArr.size())) return nullptr;
    // The cell may come from the table's pool with the content of an earlier row, so the branches
    // below set its text and callbacks anew.
    auto cell = std::dynamic_pointer_cast<GeneralCell>(table.makeView(GeneralCell::kIdentifier, this));
    if (!cell) return nullptr;
    const GeneralListEntry& entry = m_listArr[static_cast<std::size_t>(row)];
    const std::string text = entryText(entry);
    auto weak = pf::weakSelf(this);
    cell->setType(m_type);
    switch (m_type) {
    case GeneralTableViewTypes::language:
        fillLanguageRow(*cell, text);
        break;
    case GeneralTableViewTypes::historyNumber:
        if (auto label = cell->valueLb()) label->setStringValue(text);
        cell->chooseBlock = [weak](const std::string& number) {
            // The host's callback is read from the list at click time, so one that is set after
            // the row was filled still takes effect.
            if (auto self = weak.lock()) self->choseText(self->chooseHistoryNumber, number);
        };
        // The index is the one the row had when it was filled. deleteHistoryRow reloads the table,
        // so later rows are filled again with their new index: after row 0 goes, the former row 1
        // is filled as row 0.
        cell->deleteBlock = [weak, row] {
            if (auto self = weak.lock()) self->deleteHistoryRow(row);
        };
        break;
    case GeneralTableViewTypes::camera:
    case GeneralTableViewTypes::microphone:
    case GeneralTableViewTypes::speaker:
        // get_if gives null when the entry holds another alternative, and the row is then left as
        // it came.
        if (auto device = std::get_if<std::shared_ptr<KPDevice>>(&entry)) fillDeviceRow(*cell, *device);
        break;
    case GeneralTableViewTypes::serverLine:
        hideDeleteButton(*cell);
        if (auto label = cell->valueLb()) label->setStringValue(text);
        if (auto line = std::get_if<std::shared_ptr<KPServerInfo>>(&entry)) cell->setServerInfo(*line);
        cell->chooseServerInfo = [weak](const std::shared_ptr<KPServerInfo>& info) {
            if (auto self = weak.lock()) self->choseServerInfo(info);
        };
        break;
    }
    return cell;
}

void GeneralTableView::fillLanguageRow(GeneralCell& cell, const std::string& text) {
    if (auto label = cell.valueLb()) label->setStringValue(text);
    hideDeleteButton(cell);
    const std::string current = LanguageTool::userLanguage() == "en" ? "English" : "中文";
    markRow(cell, text == current);
    // The host receives the label's text, such as "English", and not a language code such as "en".
    cell.chooseBlock = [weak = pf::weakSelf(this)](const std::string& language) {
        if (auto self = weak.lock()) self->choseText(self->chooseLanguage, language);
    };
}

void GeneralTableView::fillDeviceRow(GeneralCell& cell, const std::shared_ptr<KPDevice>& device) {
    const KPDeviceType kind = deviceKind(m_type);
    hideDeleteButton(cell);
    cell.setDevice(device);
    if (auto label = cell.valueLb())
        label->setStringValue(device ? deviceDisplayName(kind, *device) : std::string());
    auto current = kpsdk::shared().kp_getDevice(kind);
    // Ids are compared rather than pointers, so another object for the same device still matches.
    // Without a device or a current one the row stays unmarked.
    markRow(cell, device && current && device->id == current->id);
    cell.chooseDevice = [weak = pf::weakSelf(this)](const std::shared_ptr<KPDevice>& chosen) {
        if (auto self = weak.lock()) self->choseDevice(chosen);
    };
}

void GeneralTableView::choseText(const std::function<void(const std::string&)>& callback,
                                 const std::string& text) {
    // The host may drop its last reference to the list inside the callback; this one keeps it
    // alive for setHidden.
    auto self = shared_from_this();
    // `callback` refers to a member of the list, so a copy is called in case the host replaces
    // that member meanwhile. The list hides even when no callback is set.
    if (auto told = callback) told(text);
    setHidden(true);
}

void GeneralTableView::choseDevice(const std::shared_ptr<KPDevice>& device) {
    auto self = shared_from_this();
    // The SDK switches before the host hears of it, so the host reads the new device.
    if (device) kpsdk::shared().kp_setDevice(deviceKind(m_type), device->id);
    // A null device skips the switch above, but the host is still told and the list still hides.
    if (auto told = chooseDevice) told(device);
    setHidden(true);
}

void GeneralTableView::choseServerInfo(const std::shared_ptr<KPServerInfo>& info) {
    auto self = shared_from_this();
    // No server is selected here: the list only passes the line on, and acting on it is left to
    // the host.
    if (auto told = chooseServerInfo) told(info);
    setHidden(true);
}

void GeneralTableView::deleteHistoryRow(int row) {
    auto self = shared_from_this();
    // The index fits the stored history because reloadData copies its numbers one for one and in
    // order.
    Parameter::removeHistoryCallNumberWithIndex(row);
    // Reads the history again instead of erasing one entry, so the rows show what is really
    // stored.
    reloadData(m_type);
    setHidden(true);
    // The history hosts hear of it through the facade's deleteHistory stream, when one listens.
    auto listener = kpsdk::shared().delegate();
    // Called last, so a listener that reads the history finds the number already removed. A
    // delegate that does not respond to this name is skipped.
    if (listener && listener->respondsTo(kpsdkNames::ui_deleteHistory)) listener->ui_deleteHistory("");
}

// The empty bodies of mouseDown and mouseUp end the click here: neither calls the base class, so a
// press beside the rows has no effect through this view.
void GeneralTableView::mouseDown(const pf::ui::Event&) {}

void GeneralTableView::mouseUp(const pf::ui::Event&) {}

void GeneralTableView::layout() {
    NibView::layout();
    // Only the panel is resized here; reloadTable fits the table to it at the next reload or draw.
    if (auto panel = view()) panel->setFrame(bounds());
}

void GeneralTableView::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    auto table = tabView();
    // Accepts the null pointers that view() and tabView() give before the content is loaded.
    styleDropDownList(view().get(), table.get(), kRowHeight);
    // Filling the rows again at each draw brings the marks up to date: after a device switch made
    // elsewhere, the next draw marks the new current device.
    reloadTable();
}
