// HomeVC: the service's pages in the Meetings and Contacts tabs.
#include "app/home/HomeVC.h"

void HomeVC::embedPages() {
    m_meetingPage = MymeetingWebVC::create();
    m_contactPage = ContactWebVC::create();
    using Placement = std::pair<std::shared_ptr<HomeWebVC>, std::shared_ptr<pf::ui::View>>;
    for (auto [page, tab] : {Placement{m_meetingPage, meetingView()}, Placement{m_contactPage, contactView()}}) {
        if (!tab) continue;
        auto pageView = page->view(); // loads the page and its first web view
        pageView->setFrame(tab->bounds());
        pageView->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        tab->addSubview(pageView);
    }
}

void HomeVC::showTab(Tab tab) {
    // A page appears when its tab was hidden; tapping the shown tab again changes nothing.
    auto content = tab == Tab::meetings ? meetingView() : tab == Tab::contacts ? contactView() : nullptr;
    const bool appears = content && content->isHidden();
    select(tab);
    if (!appears) return;
    if (tab == Tab::meetings && m_meetingPage) m_meetingPage->viewWillAppear();
    if (tab == Tab::contacts && m_contactPage) m_contactPage->viewWillAppear();
}
