// SettingVC: the menu, the containers and their pages, and switching between them.
#include "app/home/SettingVC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/Notifications.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/HoverStyle.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

namespace {

// Lays out a column of menu items beside stacked containers of equal size, puts a hosted page into
// each container whose scene is registered, and keeps one container visible. Items, labels,
// containers and pages sit in parallel arrays subscripted by the page's number. Menu clicks and
// chooseButton both end in showPage, which swaps containers and recolours the menu. Hosted pages
// learn of appearing and disappearing through tell, called from the window's four appearance
// events and from showPage; m_visible says whom to tell and m_onScreen whether a switch is worth
// telling.
constexpr double kItemHeight = 44;

// The outlet names of each row of the menu, in menu order.
struct Names {
    const char* item;
    const char* label;
    const char* container;
};
// Rows must stand in the order of the Page enum, since index(page) subscripts this table. The
// label name serves twice: as the view's identifier and as the key of its text in changeLanguage.
constexpr std::array<Names, SettingVC::kPages> kNames{{
    {"conventionalView", "conventionalLb", "conventionalContainer"},
    {"videoView", "videoLb", "videoContainer"},
    {"audioView", "audioLb", "audioContainer"},
    {"networkView", "networkLb", "networkContainer"},
    {"aboutView", "aboutLb", "aboutContainer"},
}};

// Loops over the pages run through this list, so a new page needs an entry here, a row in kNames,
// a larger kPages and a case in sceneIdentifier. Too few entries still compile: the rest would be
// value-initialised, which here means Page::general again.
constexpr std::array<SettingVC::Page, SettingVC::kPages> kAllPages{
    SettingVC::Page::general, SettingVC::Page::camera, SettingVC::Page::audio, SettingVC::Page::network,
    SettingVC::Page::about};

} // namespace

std::shared_ptr<SettingVC> SettingVC::create() {
    // The constructor is protected, so std::make_shared could not reach it.
    return std::shared_ptr<SettingVC>(new SettingVC());
}

const char* SettingVC::sceneIdentifier(Page page) {
    switch (page) {
    case Page::general:
        return "RoutineVC";
    case Page::camera:
        return "PreviewVC";
    case Page::audio:
        return "AudioView";
    case Page::network:
        return "NetWorkVC";
    case Page::about:
        return "AboutVC";
    }
    return "";
}

void SettingVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("settingView");
    const pf::ui::Rect pageFrame{kMenuWidth, 0, kWidth - kMenuWidth, kHeight};
    const auto storyboard = pf::ui::Storyboard::named(kStoryboard);
    for (Page page : kAllPages) {
        const std::size_t i = index(page);
        // Rows step down from the top edge: general gets y = 520 - 44 = 476, about gets 520 - 44 *
        // 5 = 300.
        auto item = MenuStackView::create(
            {0, kHeight - kItemHeight * static_cast<double>(i + 1), kMenuWidth, kItemHeight});
        item->setIdentifier(kNames[i].item);
        auto label = dialogParts::label(kNames[i].label, {24, 12, kMenuWidth - 32, 20});
        item->addSubview(label);
        root->addSubview(item);
        m_items[i] = item;
        m_labels[i] = label;

        auto box = pf::ui::View::create(pageFrame);
        box->setIdentifier(kNames[i].container);
        box->setHidden(page != Page::general); // the general page shows first
        root->addSubview(box);
        m_containers[i] = box;
        // A page arrives with its scene; until then its container stays empty.
        if (!storyboard.hasController(sceneIdentifier(page))) continue;
        auto hosted = storyboard.instantiate<pf::ui::ViewController>(sceneIdentifier(page));
        if (!hosted) continue;
        auto pageView = hosted->view();
        pageView->setFrame({0, 0, pageFrame.width(), pageFrame.height()});
        pageView->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        box->addSubview(pageView);
        // The container receives just the view; this shared pointer is what keeps the controller
        // for later calls of tell.
        m_pages[i] = hosted;
    }
    setView(root);
}

void SettingVC::viewDidLoad() {
    ViewController::viewDidLoad();
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // The observer reports later changes only, so the first texts are set directly.
    changeLanguage();
    if (auto general = menuItem(Page::general)) {
        // The starting state is set by hand because showPage has not run; it must agree with the
        // initial m_visible and with the one container loadView leaves unhidden.
        general->setIsSelect(true);
        setBackgroundColor(*general, hoverStyle::kHighlight, 1);
    }
    for (Page page : kAllPages)
        if (auto item = menuItem(page))
            item->chooseBlock = [weak = pf::weakSelf(this), page] {
                if (auto self = weak.lock()) self->showPage(page);
            };
}

void SettingVC::changeLanguage() {
    for (Page page : kAllPages)
        if (auto label = itemLabel(page)) label->setStringValue(homeTexts::text(kNames[index(page)].label));
}

void SettingVC::chooseButton(bool audio) {
    showPage(audio ? Page::audio : Page::camera);
}

// Switching from general to audio on screen runs: general willDisappear, audio willAppear, the
// containers swap, general didDisappear, audio didAppear. Choosing the page already visible tells
// nobody, yet visibility, selection and colours are applied again.
void SettingVC::showPage(Page page) {
    const Page before = m_visible;
    // Decided before m_visible changes. Off screen the choice is merely recorded, and
    // viewWillAppear tells the chosen page once the window shows.
    const bool switching = before != page && m_onScreen;
    if (switching) tell(before, Appearance::willDisappear);
    if (switching) tell(page, Appearance::willAppear);
    for (Page each : kAllPages)
        if (auto box = container(each)) box->setHidden(each != page);
    m_visible = page;
    for (Page each : kAllPages)
        if (auto item = menuItem(each)) item->setIsSelect(each == page);
    if (page == Page::camera) {
        // Nobody in the program answers this (the event streams offer none); the camera page
        // starts its preview itself when it appears.
        auto listener = kpsdk::shared().delegate();
        if (listener && listener->respondsTo(kpsdkNames::ui_enablePreview)) listener->ui_enablePreview(true);
    }
    for (Page each : kAllPages)
        if (auto item = menuItem(each))
            setBackgroundColor(*item, each == page ? hoverStyle::kHighlight : hoverStyle::kMenuRest, 1);
    if (switching) tell(before, Appearance::didDisappear);
    if (switching) tell(page, Appearance::didAppear);
}

void SettingVC::viewWillAppear() {
    ViewController::viewWillAppear();
    tell(m_visible, Appearance::willAppear);
}

void SettingVC::viewDidAppear() {
    ViewController::viewDidAppear();
    m_onScreen = true;
    tell(m_visible, Appearance::didAppear);
}

void SettingVC::viewWillDisappear() {
    ViewController::viewWillDisappear();
    tell(m_visible, Appearance::willDisappear);
}

void SettingVC::viewDidDisappear() {
    ViewController::viewDidDisappear();
    m_onScreen = false;
    tell(m_visible, Appearance::didDisappear);
}

// Calls the page's method directly and synchronously, so the order of calls in showPage is the
// order in which pages see the events.
void SettingVC::tell(Page page, Appearance appearance) const {
    auto hosted = m_pages[index(page)];
    if (!hosted) return;
    switch (appearance) {
    case Appearance::willAppear:
        hosted->viewWillAppear();
        break;
    case Appearance::didAppear:
        hosted->viewDidAppear();
        break;
    case Appearance::willDisappear:
        hosted->viewWillDisappear();
        break;
    case Appearance::didDisappear:
        hosted->viewDidDisappear();
        break;
    }
}
