// Named notifications: matching by name and sender, and removal during delivery.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace {

// Observers on a local center append to a list, so the list shows who was called and in what
// order. A null sender on registration matches all senders, while an address matches only posts
// from that object. Each returned token keeps its observer registered, so the tests hold them in
// variables.
TEST(NotificationCenter, DeliversByNameAndSenderWithUserInfo) {
    pf::NotificationCenter center;
    int sender = 0, otherSender = 0;
    std::vector<std::string> seen;
    auto any = center.addObserver("changeLanguage", nullptr, [&](const pf::Notification& n) {
        seen.push_back("any:" + n.userInfo["lang"].stringOr("?"));
    });
    auto fromSender = center.addObserver("changeLanguage", &sender, [&](const pf::Notification&) {
        seen.push_back("sender");
    });
    center.post("changeLanguage", &otherSender, pf::Dictionary{{"lang", "en"}});
    center.post("changeLanguage", &sender, pf::Dictionary{{"lang", "zh-Hans"}});
    center.post("SHOWLOGINWINDOW");
    EXPECT_EQ(seen, (std::vector<std::string>{"any:en", "any:zh-Hans", "sender"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    pf::NotificationCenter center;
    std::vector<std::string> seen;
    // Declared ahead of the first observer so that its callback can capture the pointer by
    // reference before the second token exists.
    std::unique_ptr<pf::ObserverToken> second;
    auto first = center.addObserver("createZip", nullptr, [&](const pf::Notification&) {
        seen.push_back("first");
        second.reset(); // the next observer goes away mid-delivery
    });
    second = center.addObserver("createZip", nullptr, [&](const pf::Notification&) { seen.push_back("second"); });
    center.post("createZip");
    // On this post the callback resets a pointer that is already empty, which does nothing.
    center.post("createZip");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "first"}));
    first->remove();
    // The second observer went with its token and the first by remove(), so none is left.
    EXPECT_EQ(center.observerCount("createZip"), 0u);
}

} // namespace
