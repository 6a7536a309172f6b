// The listener hub: weakly held listeners told on the main queue, asynchronously, in
// registration order; twice registered, twice told; a removal does not stop a delivery already
// posted; the call-end broadcast and the seam's listeners of received messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "platform/foundation/ResetHooks.h"
#include "app/chat/hssdk.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/core/CoreFixture.h"

namespace {

using Lines = std::vector<std::string>;

class NamedListener : public HSDelegate {
public:
    NamedListener(std::string name, Lines& heard) : m_name(std::move(name)), m_heard(heard) {}
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        m_heard.push_back(m_name + " message " + message->content);
    }
    void onCallEnd() override { m_heard.push_back(m_name + " callEnd"); }
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) override { m_heard.push_back(m_name + " member"); }

private:
    std::string m_name;
    Lines& m_heard;
};

// Like the in-call view: hears only received messages.
class MessageCounter : public ChatMessageListener {
public:
    void onMessageReciveData(const ChatMessagePreview& message) override { contents.push_back(message.content); }
    Lines contents;
};

std::shared_ptr<MessageBody> message(const std::string& content) {
    auto body = std::make_shared<MessageBody>();
    body->content = content;
    return body;
}

// The program's hub; the test scope drops its listeners.
class ChatHub : public coretest::CoreTest {
protected:
    std::shared_ptr<NamedListener> listen(const std::string& name) {
        auto listener = std::make_shared<NamedListener>(name, m_heard);
        m_listeners.push_back(listener);
        HSManager::sharedInstance().addHSDelegate(listener);
        return listener;
    }
    static void send(const std::string& content) {
        HSManager::sharedInstance().delegates().send([body = message(content)](HSDelegate& l) {
            l.onMessageReciveData(body);
        });
    }

    Lines m_heard;
    std::vector<std::shared_ptr<NamedListener>> m_listeners;
};

TEST_F(ChatHub, TellsEveryListenerLaterOnMainInRegistrationOrderAndTwiceWhenRegisteredTwice) {
    auto a = listen("a");
    listen("b");
    HSManager::sharedInstance().addHSDelegate(a);
    send("1");
    send("2");
    EXPECT_TRUE(m_heard.empty()); // nothing before the main queue runs
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_heard, (Lines{"a message 1", "b message 1", "a message 1", "a message 2", "b message 2",
                              "a message 2"}));
}

TEST_F(ChatHub, ARemovedListenerStillGetsWhatWasAlreadyPostedAndNothingLater) {
    auto a = listen("a");
    send("before");
    HSManager::sharedInstance().removeHSDelegate(a);
    send("after");
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_heard, (Lines{"a message before"}));
}

TEST_F(ChatHub, HoldsListenersWeaklyAndSkipsOnesGoneBeforeDelivery) {
    auto a = listen("a");
    listen("b");
    send("1");
    m_listeners.erase(m_listeners.begin());
    a.reset(); // gone while its delivery waits
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_heard, (Lines{"b message 1"}));
}

// Each test's scope drops the program's hub's listeners: none hears a later test's messages.
TEST_F(ChatHub, TheTestScopeDropsTheHubsListeners) {
    auto a = listen("a");
    pf::runResetHooks(); // what the scope runs between two tests
    EXPECT_EQ(HSManager::sharedInstance().delegates().count(), 0u);
    send("later");
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_heard.empty());
}

TEST_F(ChatHub, TheCallEndAndTheSeamsListenersGoThroughTheHub) {
    auto services = ChatServices::create(
        hssdk::create(HSEngineObj::create(), HSManager::sharedInstance().shared_from_this()));
    listen("a");
    auto counter = std::make_shared<MessageCounter>();
    services->addListener(counter);
    services->addListener(counter); // as a call start that forgot the last call's removal
    services->notifyCallEnd();
    send("1");
    services->removeListener(counter);
    send("2");
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_heard, (Lines{"a callEnd", "a message 1", "a message 2"}));
    EXPECT_EQ(counter->contents, (Lines{"1", "1"})); // twice registered; "1" was posted before the removal
}

} // namespace
