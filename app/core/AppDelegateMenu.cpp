// AppDelegate: the main menu (the menu resource), the menu items' action and the about window.
#include <string>

#include "app/core/AboutWindowController.h"
#include "app/core/AppDelegate.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/windowCenter.h"
#include "app/core/toolsFile.h"
#include "platform/ui/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// An item whose choice goes to the delegate's action with the item itself.
std::shared_ptr<pf::ui::MenuItem> addActionItem(pf::ui::Menu& menu,
                                                const std::weak_ptr<AppDelegate>& delegate,
                                                const std::string& keyEquivalent = {}) {
    auto item = menu.addItem(std::string(), keyEquivalent);
    item->onSelect = [delegate, weakItem = std::weak_ptr<pf::ui::MenuItem>(item)] {
        auto self = delegate.lock();
        auto chosen = weakItem.lock();
        if (self && chosen) self->menuItemAction(chosen);
    };
    return item;
}

} // namespace

void AppDelegate::loadMainMenu() {
    auto weak = std::weak_ptr<AppDelegate>(shared_from_this());
    auto bar = pf::ui::Menu::create();
    // The application-name menu: titled at launch; its items get their texts from the language.
    auto appItem = bar->addItem(InfoDictionary::text("CFBundleName"));
    auto appMenu = pf::ui::Menu::create();
    appItem->setSubmenu(appMenu);
    m_aboutCompanyBtn = addActionItem(*appMenu, weak);
    m_checkVersionBtn = addActionItem(*appMenu, weak);
    appMenu->addItem(pf::ui::MenuItem::separator());
    auto exit = appMenu->addItem(std::string(), "q");
    // Quitting always goes through the application, which asks this delegate.
    exit->onSelect = [] { pf::ui::Application::shared().terminate(); };
    m_exitAppBtn = exit;
    m_appName = appItem;
    // The second menu.
    auto secondItem = bar->addItem(std::string());
    auto second = pf::ui::Menu::create();
    secondItem->setSubmenu(second);
    m_sendLogBtn = addActionItem(*second, weak);
    m_meunName = second;
    pf::ui::Application::shared().setMainMenu(bar);
}

void AppDelegate::menuItemAction(const std::shared_ptr<pf::ui::MenuItem>& item) {
    if (!item) return;
    if (item == sendLogBtn()) {
        auto& center = windowCenter::shared();
        if (auto shown = center.opFeedBackWin(true, false); !shown) {
            DDlogWrapper::info("menuItemAction: " + shown.error().message);
            return;
        }
        // A fresh form every time the window is asked for.
        if (auto form = center.getAs<FeedbackForm>(windowCenter::Window::feedBackWin))
            form.value()->clearInfo();
    } else if (item == checkVersionBtn()) {
        toolsFile::checkVersion(false);
    } else if (item == aboutCompanyBtn()) {
        if (auto about = aboutWindow())
            if (auto window = about->window()) window->makeKeyAndOrderFront();
    }
}

std::shared_ptr<pf::ui::WindowController> AppDelegate::aboutWindow() {
    if (m_aboutWindow) return m_aboutWindow;
    auto made = pf::ui::Storyboard::named(AboutWindowController::kStoryboard)
                    .instantiate<pf::ui::WindowController>(AboutWindowController::kIdentifier);
    if (!made) return nullptr;
    if (auto window = made->window()) {
        window->setLevel(pf::ui::levelFloating);
        window->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
        window->setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
        window->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
    }
    m_aboutWindow = made;
    return m_aboutWindow;
}
