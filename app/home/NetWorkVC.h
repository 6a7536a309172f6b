// NetWorkVC: the network page of the settings, host of the network test (NetworkTestView). Each
// time the page appears it asks for the server lines again, so a server changed elsewhere shows;
// each time it goes away the line list closes and its button returns to normal. A running test
// goes on while the page is hidden. Main thread only.
#pragma once

#include <memory>

#include "app/widgets/NetworkTestView.h"
#include "platform/ui/ViewController.h"

class NetWorkVC : public pf::ui::ViewController {
public:
    static constexpr const char* kIdentifier = "NetWorkVC"; // its scene in the storyboard "Main"

    static std::shared_ptr<NetWorkVC> create();

    // The page: the network test filling it.
    void loadView() override;
    // After the default handling, the test asks for the server lines.
    void viewDidAppear() override;
    // After the default handling, the line list is hidden and its button set to normal.
    void viewWillDisappear() override;

    // The hosted test; null before the view is loaded.
    std::shared_ptr<NetworkTestView> networkTestView() const { return m_networkTestView.lock(); }

protected:
    NetWorkVC() = default;

private:
    std::weak_ptr<NetworkTestView> m_networkTestView; // the page's view owns it
};
