// ExpiryAlertOwner: the held alerts and their closing observations.
#include "app/login/ExpiryAlertOwner.h"

#include <algorithm>
#include <vector>

#include "app/widgets/AlertWC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessGlobal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace expiryAlertOwner {

namespace {

struct Held {
    std::shared_ptr<AlertWC> alert;
    std::unique_ptr<pf::ObserverToken> closing;
};

std::vector<Held>& held() {
    // Dropped before the windows' registry closes what is still open (a test's end).
    static const pf::ProcessGlobal<std::vector<Held>> all(pf::ResetStage::owners, "held expiry alerts",
                                                          [](std::vector<Held>& alerts) { alerts.clear(); });
    return *all;
}

void release(const AlertWC* alert) {
    auto& all = held();
    all.erase(std::remove_if(all.begin(), all.end(), [alert](const Held& entry) { return entry.alert.get() == alert; }),
              all.end());
}

} // namespace

void keep(const std::shared_ptr<AlertWC>& alert) {
    auto window = alert ? alert->window() : nullptr;
    if (!window) return;
    const AlertWC* key = alert.get();
    auto closing = pf::NotificationCenter::defaultCenter().addObserver(
        pf::ui::kWindowWillCloseNotification, window.get(), [key](const pf::Notification&) {
            // Not during the notice: the alert is still closing itself.
            pf::RunLoop::main().post([key] { release(key); });
        });
    held().push_back(Held{alert, std::move(closing)});
}

std::size_t count() {
    return held().size();
}

} // namespace expiryAlertOwner
