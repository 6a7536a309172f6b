// The meeting chat's registration: its services answer the chat-services seam with the
// program's wrapper, and the launch's messaging step starts the library in Documents/log.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/bridge/ChatServicesSeam.h"
#include "app/chat/ChatArea.h"
#include "app/chat/ChatServices.h"
#include "app/chat/hssdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/Seam.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"

namespace {

class ChatArea : public coretest::CoreTest {
protected:
    void TearDown() override {
        AppDelegate::initMessaging = nullptr;
        CoreTest::TearDown();
    }
};

TEST_F(ChatArea, RegistersTheProgramsWrapperAndTheLaunchsMessagingStep) {
    registerChatArea();
    auto chat = seam::handler<ChatServicesSeam>("test");
    ASSERT_NE(chat, nullptr);
    auto services = std::dynamic_pointer_cast<ChatServices>(chat);
    ASSERT_NE(services, nullptr);
    const ChatCollaborators given = services->collaborators();
    EXPECT_EQ(given.engine.get(), &hssdk::shared().getHSEngine());
    EXPECT_EQ(given.session.get(), &hssdk::shared().sessionMessages());
    EXPECT_EQ(given.hub.get(), &HSManager::sharedInstance()); // the program's hub
    ASSERT_TRUE(AppDelegate::initMessaging);

    // Started where every test of this program starts the library, which logs to one folder.
    pftest::ScopedEnv home("QUORVANE_HOME", chattest::messagingHome().string());
    AppDelegate::initMessaging();
    EXPECT_TRUE(std::filesystem::is_directory(chattest::messagingHome() / "log"));
    EXPECT_NE(hssdk::shared().getHSEngine().delegate(), nullptr);
}

} // namespace
