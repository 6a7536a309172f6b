// Menus, items and a person's choice.
#include "platform/ui/Menu.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

// Builds trees of menus and items, finds items in them, and carries out a choice. A menu owns its
// items and points back from them through weak links, which insertItem and setSubmenu keep up
// whichever is called first. Lookups return an item or null; select() then queues its action on
// the main run loop.
std::shared_ptr<MenuItem> MenuItem::create(std::string title, std::string keyEquivalent) {
    auto item = std::shared_ptr<MenuItem>(new MenuItem());
    item->m_title = std::move(title);
    item->m_keyEquivalent = std::move(keyEquivalent);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = create({});
    item->m_separator = true;
    // Disabled, so the key lookup passes over it.
    item->m_enabled = false;
    return item;
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
    PF_UI_MAIN_THREAD();
    m_submenu = std::move(submenu);
    // Empty while the item is in no menu; insertItem sets the link when the item is added.
    if (m_submenu) m_submenu->m_supermenu = m_menu;
}

// True means the action was queued, not that it has run. The post holds the item weakly, so an
// item released before that turn does nothing, and onSelect is read only then.
bool MenuItem::select() {
    PF_UI_MAIN_THREAD();
    if (!m_enabled || m_hidden || m_separator) return false;
    RunLoop::main().post([weak = weakSelf(this)] {
        auto self = weak.lock();
        if (self && self->onSelect) self->onSelect();
    });
    return true;
}

std::shared_ptr<Menu> Menu::create(std::string title) {
    auto menu = std::shared_ptr<Menu>(new Menu());
    menu->m_title = std::move(title);
    return menu;
}

std::shared_ptr<MenuItem> Menu::addItem(std::shared_ptr<MenuItem> item) {
    insertItem(item, m_items.size());
    return item;
}

std::shared_ptr<MenuItem> Menu::addItem(std::string title, std::string keyEquivalent) {
    return addItem(MenuItem::create(std::move(title), std::move(keyEquivalent)));
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, std::size_t index) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(item != nullptr, "insertItem: no item");
    item->m_menu = weakSelf(this);
    if (item->m_submenu) item->m_submenu->m_supermenu = weakSelf(this);
    // An index past the end appends: 9 in a menu of 3 items becomes 3.
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_items.size())), std::move(item));
}

void Menu::removeItem(const std::shared_ptr<MenuItem>& item) {
    PF_UI_MAIN_THREAD();
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    if (item) item->m_menu.reset();
}

void Menu::removeAllItems() {
    PF_UI_MAIN_THREAD();
    for (auto& item : m_items) item->m_menu.reset();
    m_items.clear();
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(const std::string& title) const {
    for (auto& item : m_items)
        if (item->title() == title) return item;
    return nullptr;
}

std::shared_ptr<MenuItem> Menu::itemWithTag(int tag) const {
    for (auto& item : m_items)
        if (item->tag() == tag) return item;
    return nullptr;
}

// Searches depth first, each item before its submenu, and the first match wins. A hidden or
// disabled item is skipped along with everything beneath it.
std::shared_ptr<MenuItem> Menu::itemWithKeyEquivalent(const std::string& key) const {
    for (auto& item : m_items) {
        if (item->isHidden() || !item->isEnabled()) continue;
        // Without the empty check, an empty key would match the first item that has no shortcut.
        if (!key.empty() && item->keyEquivalent() == key) return item;
        if (auto sub = item->submenu())
            if (auto found = sub->itemWithKeyEquivalent(key)) return found;
    }
    return nullptr;
}

// Follows one title per level: {"File", "Open"} finds "File" here, then "Open" in its submenu. An
// empty path gives null.
std::shared_ptr<MenuItem> Menu::itemAtPath(const std::vector<std::string>& titles) const {
    const Menu* menu = this;
    std::shared_ptr<MenuItem> item;
    for (auto& title : titles) {
        if (!menu) return nullptr;
        item = menu->itemWithTitle(title);
        if (!item) return nullptr;
        // Null for an item without a submenu, which matters only if more titles follow.
        menu = item->submenu().get();
    }
    return item;
}

} // namespace pf::ui
