// WebWindow: a floating window that shows one of the conference service's in-call pages
// (invitation, grouping, conference control, vote) through its WebKitPage. windowCenter makes
// four of them from the nib "WebWindow" and keeps them; the in-call view and the share bar show
// them, set their conference id and load their page. A hidden window keeps its page; the next
// loadWebPage replaces it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/StateHolders.h"
#include "app/widgets/CustomWindowController.h"

class WebKitPage;

class WebWindow : public CustomWindowController {
public:
    static constexpr const char* kNibName = "WebWindow";

    // `identifier` names the window for automation (the registry's name of the window).
    static std::shared_ptr<WebWindow> create(std::string identifier = {});
    // Registers the nib "WebWindow": a window filled by a WebKitPage ("webPage").
    static void registerNib();

    // The page (outlet, held by the window's content).
    std::shared_ptr<WebKitPage> webPage() const { return m_webPage.lock(); }

    // Loads page `type` in the page (1 invitation, 2 grouping, 3 conference control, 4 vote).
    void loadWebPage(WebTypes type);
    // The conference id the page puts into the addresses it builds afterwards.
    void setConfID(const std::string& confID);

    // No miniaturize or zoom button, movable by its background, a white layer-backed content
    // view, floating level.
    void windowDidLoad() override;

protected:
    explicit WebWindow(std::string identifier)
        : CustomWindowController(kNibName), m_identifier(std::move(identifier)) {}

private:
    std::string m_identifier;
    std::weak_ptr<WebKitPage> m_webPage;
};
