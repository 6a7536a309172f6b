// The fixture of the status overlay's tests: the widgets' fixture (manual clock, a visible key
// window, the widgets area registered, a fresh shared overlay per test), and a record of the
// overlay's notices with the clock time each came at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "WidgetsFixture.h"
#include "app/core/Seam.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace widgetstest {

class ProgressHUDTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        for (const char* name : {ProgressHUD::willAppear, ProgressHUD::didAppear, ProgressHUD::willDisappear,
                                 ProgressHUD::didDisappear, ProgressHUD::didReceiveMouseDownEvent})
            m_tokens.push_back(pf::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const pf::Notification& notice) {
                    m_notices.push_back({notice.name, pf::RunLoop::main().nowMs()});
                }));
    }

    static ProgressHUD& hud() { return ProgressHUD::shared(); }

    // How many notices of `name` came so far.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& notice : m_notices)
            n += notice.name == name;
        return n;
    }
    // The first willDisappear's clock time after `since`, or -1.
    pf::Millis hideStartedAt(pf::Millis since) const {
        for (const auto& notice : m_notices)
            if (notice.name == ProgressHUD::willDisappear && notice.at >= since) return notice.at;
        return -1;
    }
    // Steps to 1 ms before `ms` after `start` and then to it: true when the overlay began to
    // hide exactly then (and was still fully shown just before).
    bool hidesAt(pf::Millis start, pf::Millis ms) {
        auto& loop = pf::RunLoop::main();
        loop.advance(start + ms - 1 - loop.nowMs());
        if (hideStartedAt(start) != -1 || !ProgressHUD::isVisible()) return false;
        loop.advance(1);
        return hideStartedAt(start) == start + ms;
    }

    struct Notice {
        std::string name;
        pf::Millis at;
    };
    std::vector<Notice> m_notices;
    std::vector<std::unique_ptr<pf::ObserverToken>> m_tokens;
};

} // namespace widgetstest
