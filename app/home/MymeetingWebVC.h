// MymeetingWebVC: the meetings tab of the home window, the service's page of the user's
// meetings ("/webapp/#/conferences"). From it a person joins or starts a meeting (the join
// dialog), writes an invitation mail, and the page renews its token or clears its cache. When
// the engine reports the client registered, the web view is built again. A bare "joinConf"
// attaches the join dialog to the home window. Main thread only.
#pragma once

#include <memory>

#include "app/home/HomeWebVC.h"

class MymeetingWebVC : public HomeWebVC {
public:
    static std::shared_ptr<MymeetingWebVC> create();
    void openEmptyJoinDialog() override;

protected:
    MymeetingWebVC() = default;
    std::string pageName() const override { return "MymeetingWebVC"; }
    std::string pagePath() const override { return "/webapp/#/conferences?token="; }
    std::string addressLogPrefix() const override { return "my meeting url: "; }
    WebTypes pageType() const override { return WebTypes::myMeetings; }
    void didRegister() override { createWKWebView(); }
};
