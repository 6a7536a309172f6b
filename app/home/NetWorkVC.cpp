// NetWorkVC: hosting the network test.
#include "app/home/NetWorkVC.h"

namespace {

constexpr double kWidth = 580;
constexpr double kHeight = 520;

} // namespace

std::shared_ptr<NetWorkVC> NetWorkVC::create() {
    return std::shared_ptr<NetWorkVC>(new NetWorkVC());
}

// The test view is made at the page's full size, and its mask lets it follow the page in both
// directions.
void NetWorkVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("netWorkView");
    auto test = NetworkTestView::create({0, 0, kWidth, kHeight});
    test->setIdentifier("networkTestView");
    test->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
    root->addSubview(test);
    // The outlet is weak, so the test lives only as long as the view tree holding it; the handlers
    // below lock it anew and do nothing once it is gone.
    m_networkTestView = test;
    setView(root);
}

void NetWorkVC::viewDidAppear() {
    ViewController::viewDidAppear();
    if (auto test = networkTestView()) test->getServerList();
}

void NetWorkVC::viewWillDisappear() {
    ViewController::viewWillDisappear();
    auto test = networkTestView();
    if (!test) return;
    // List and button are reset together, so the next appearance starts with a closed list and a
    // matching button.
    if (auto list = test->lineView()) list->setHidden(true);
    if (auto button = test->chooseLineBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}
