// ContactWebVC: the contacts tab of the home window, the service's contacts page
// ("/webapp/#/contacts"), from which a person calls a contact point-to-point. When the engine
// reports the client registered, the page is asked to refresh ("window.onRefresh"). Main thread
// only.
#pragma once

#include <memory>

#include "app/home/HomeWebVC.h"

class ContactWebVC : public HomeWebVC {
public:
    static std::shared_ptr<ContactWebVC> create() { return std::shared_ptr<ContactWebVC>(new ContactWebVC()); }

protected:
    ContactWebVC() = default;
    std::string pageName() const override { return "ContactWebVC"; }
    std::string pagePath() const override { return "/webapp/#/contacts?token="; }
    std::string addressLogPrefix() const override { return "contacts url: "; }
    WebTypes pageType() const override { return WebTypes::contacts; }
    void didRegister() override { onRefreshPage(); }
};
