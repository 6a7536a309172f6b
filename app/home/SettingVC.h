// SettingVC: the settings screen, content of the settings window. A menu of five items (general,
// camera, audio, network, about) beside five page containers, one visible at a time. Each
// container hosts the page of its scene in the storyboard "Main" ("RoutineVC", "PreviewVC",
// "AudioView", "NetWorkVC", "AboutVC") when that scene is registered, and stays empty otherwise,
// so a page is hosted by registering its scene. The screen never talks to its pages beyond
// telling the page of the visible container that it appears and disappears, as the window and
// the menu show and hide it. It is also the settings view of the device menus
// (DeviceChooserSeam): chooseButton(true) shows the audio page, false the camera page. Every
// outlet is a view of its own name. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/call/DeviceChooserSeam.h"
#include "app/widgets/MenuStackView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class SettingVC : public pf::ui::ViewController, public DeviceChooserSeam {
public:
    enum class Page { general, camera, audio, network, about }; // menu order
    static constexpr std::size_t kPages = 5;
    static constexpr const char* kStoryboard = "Main";
    static constexpr double kWidth = 760;
    static constexpr double kHeight = 520;
    static constexpr double kMenuWidth = 180;

    static std::shared_ptr<SettingVC> create();
    // The scene identifier of a page in the storyboard "Main".
    static const char* sceneIdentifier(Page page);

    // The menu, the containers (the general one visible) and the pages whose scenes exist.
    void loadView() override;
    // Language observation, the texts, the general item selected and the items' choices.
    void viewDidLoad() override;
    // The visible page hears of the window's appearance and disappearance.
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    // Shows the audio page (true) or the camera page (false), as a menu click would.
    void chooseButton(bool audio) override;
    // Makes page `page` the visible one: containers, then the items' selection, then (camera
    // page only) ui_enablePreview(true) to the facade's delegate when it answers to it, then the
    // items' colours.
    void showPage(Page page);
    // The item labels from the table "home".
    void changeLanguage();

    // Outlets; null before the view is loaded.
    std::shared_ptr<MenuStackView> menuItem(Page page) const { return m_items[index(page)].lock(); }
    std::shared_ptr<pf::ui::TextField> itemLabel(Page page) const { return m_labels[index(page)].lock(); }
    std::shared_ptr<pf::ui::View> container(Page page) const { return m_containers[index(page)].lock(); }
    // The page hosted in a container; null when its scene is not registered.
    std::shared_ptr<pf::ui::ViewController> page(Page page) const { return m_pages[index(page)]; }
    // The page whose container shows.
    Page visiblePage() const { return m_visible; }

protected:
    SettingVC() = default;

private:
    static std::size_t index(Page page) { return static_cast<std::size_t>(page); }
    // The page of the visible container is told; null pages are skipped.
    enum class Appearance { willAppear, didAppear, willDisappear, didDisappear };
    void tell(Page page, Appearance appearance) const;

    std::array<std::weak_ptr<MenuStackView>, kPages> m_items;
    std::array<std::weak_ptr<pf::ui::TextField>, kPages> m_labels;
    std::array<std::weak_ptr<pf::ui::View>, kPages> m_containers;
    std::array<std::shared_ptr<pf::ui::ViewController>, kPages> m_pages; // the screen owns its pages
    Page m_visible = Page::general;
    bool m_onScreen = false; // between the window's appearance and disappearance
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
};
