// Menus and their items: titles, key equivalents, states, submenus, enabled and hidden flags.
// A person choosing an enabled, visible item fires its `onSelect` on the next run-loop turn.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf::ui {

class Menu;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    static std::shared_ptr<MenuItem> create(std::string title, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(std::string key) { m_keyEquivalent = std::move(key); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isSeparator() const { return m_separator; }
    int state() const { return m_state; } // 0 off, 1 on, -1 mixed
    void setState(int state) { m_state = state; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const Value& representedObject() const { return m_represented; }
    void setRepresentedObject(Value v) { m_represented = std::move(v); }
    std::shared_ptr<Menu> submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    std::shared_ptr<Menu> menu() const { return m_menu.lock(); }

    // A person's choice; false (and nothing fired) when disabled, hidden or a separator.
    bool select();
    std::function<void()> onSelect;

private:
    friend class Menu;
    MenuItem() = default;
    std::string m_title;
    std::string m_keyEquivalent;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_separator = false;
    int m_state = 0;
    int m_tag = 0;
    Value m_represented;
    std::shared_ptr<Menu> m_submenu;
    std::weak_ptr<Menu> m_menu;
};

class Menu : public std::enable_shared_from_this<Menu> {
public:
    static std::shared_ptr<Menu> create(std::string title = {});

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return m_items; }
    std::shared_ptr<MenuItem> addItem(std::shared_ptr<MenuItem> item);
    std::shared_ptr<MenuItem> addItem(std::string title, std::string keyEquivalent = {});
    void insertItem(std::shared_ptr<MenuItem> item, std::size_t index);
    void removeItem(const std::shared_ptr<MenuItem>& item);
    void removeAllItems();
    std::shared_ptr<MenuItem> itemWithTitle(const std::string& title) const;
    std::shared_ptr<MenuItem> itemWithTag(int tag) const;
    // Follows titles through submenus: {"File", "Close"}. Null when a step is missing.
    std::shared_ptr<MenuItem> itemAtPath(const std::vector<std::string>& titles) const;
    std::shared_ptr<Menu> supermenu() const { return m_supermenu.lock(); }
    // The enabled, visible item (here or in a submenu) whose key equivalent is `key`; the
    // platform's menu key equivalents all use Command.
    std::shared_ptr<MenuItem> itemWithKeyEquivalent(const std::string& key) const;

private:
    friend class MenuItem;
    Menu() = default;
    std::string m_title;
    std::vector<std::shared_ptr<MenuItem>> m_items;
    std::weak_ptr<Menu> m_supermenu;
};

} // namespace pf::ui
