// The meeting-password prompt as the registry makes it, filled the way the call end fills it
// (setConfInfo) and confirmed as a person would, with the program's facade recording the
// engine calls: the signed-in join with the number and the password as typed, the guest joins
// of the private server and the cloud with their ports and security, the stop without a
// private address, and the confirm button's state around the first edit and the program's
// emptying of the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/home/NeedPasswordWindow.h"
#include "platform/av/CaptureDevice.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

using State = QNSTAnswerButtonState;
constexpr const char* kGuestJoin = "joinConferenceWithLocation:port:conference_number:display_name:password:";

class MeetingPasswordTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        pf::av::CaptureDevice::resetAuthorization();
    }

    // What the call end does: forward, then the meeting, found through the seam.
    static std::shared_ptr<NeedPasswordWindow> show(const std::string& number, const std::string& name) {
        auto found = windowCenter::shared().getNeedPasswordWindow<NeedPasswordWindow>();
        EXPECT_TRUE(found.ok());
        auto prompt = found.value();
        prompt->window()->makeKeyAndOrderFront();
        auto seam = seam::controller<MeetingPasswordSeam>(windowCenter::Window::needPasswordWindow, "test");
        EXPECT_NE(seam, nullptr);
        if (seam) seam->setConfInfo(number, name);
        drain();
        return prompt;
    }
    static void confirmWith(const std::string& password) {
        ASSERT_TRUE(pf::ui::automation::type("passwordTf", password).ok());
        probe().clearCalls();
        auto clicked = pf::ui::automation::click("passwordBtn");
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        drain();
    }
    static std::vector<std::string> lastArguments(const char* selector) {
        auto call = probe().lastCall(selector);
        return call ? call->arguments : std::vector<std::string>{"(not called)"};
    }
};

TEST_F(MeetingPasswordTest, SignedInTheMeetingIsJoinedAgainWithItsPassword) {
    BoolClass::setIsLogin(true);
    auto prompt = show("1002", "Ann");
    EXPECT_EQ(prompt->window()->level(), 3);
    EXPECT_EQ(prompt->passwordTitleLb()->stringValue(),
              LanguageTool::localizedString("meetingPassword", "home"));
    confirmWith("4321");
    EXPECT_EQ(lastArguments("joinConference:display_name:password:svcCallType:"),
              (std::vector<std::string>{"1002", "Ann", "4321", "0"}));
    EXPECT_FALSE(prompt->window()->isVisible());
    EXPECT_EQ(prompt->passwordTf()->stringValue(), "");
}

TEST_F(MeetingPasswordTest, SignedInThePasswordReachesTheEngineAsTyped) {
    BoolClass::setIsLogin(true);
    // Glued to the number with a "*" and split again, these would lose a part or their blanks.
    for (const char* typed : {"43 21", "a*b", "*", "x*y*z "}) {
        SCOPED_TRACE(typed);
        show("1002", "Ann");
        confirmWith(typed);
        EXPECT_EQ(lastArguments("joinConference:display_name:password:svcCallType:"),
                  (std::vector<std::string>{"1002", "Ann", typed, "0"}));
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), "1002");
    }
}

TEST_F(MeetingPasswordTest, AGuestJoinsThePrivateServerOrTheCloudWithTheirPorts) {
    struct Case {
        const char* name;
        LoginTypes type;
        const char* port; // "port" for the private server, "cloudServerPort" for the cloud; nullptr: missing
        const char* sent; // the port the engine is given
        const char* secure; // "enableSecure:" argument; nullptr: not called
    };
    const Case cases[] = {
        {"private, no port", LoginTypes::privateServer, nullptr, "0", "true"},
        {"private, empty", LoginTypes::privateServer, "", "0", "true"},
        {"private, letters", LoginTypes::privateServer, "abc", "0", "true"},
        {"private, 70000", LoginTypes::privateServer, "70000", "70000", "true"},
        {"private, largest", LoginTypes::privateServer, "4294967295", "4294967295", "true"},
        {"private, too large", LoginTypes::privateServer, "4294967296", "0", "true"},
        {"cloud, empty", LoginTypes::cloud, "", "0", nullptr},
        {"cloud, 443", LoginTypes::cloud, "443", "443", nullptr},
        {"cloud, letters", LoginTypes::cloud, "abc", "0", nullptr},
        {"cloud, too large", LoginTypes::cloud, "4294967296", "0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_home.path() / "parameter.plist");
        enumClass::setLoginType(c.type);
        pf::Dictionary deployment{{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example"}};
        if (c.type == LoginTypes::privateServer) {
            Parameter::saveParameterWithString("10.0.0.5", Parameter::privateAddress);
            if (c.port) Parameter::saveParameterWithString(c.port, Parameter::port);
        } else if (c.port) {
            deployment.set("cloudServerPort", c.port);
        }
        useDeployment(deployment);
        auto prompt = show("1002", "Guest");

        confirmWith("43 21"); // blanks are sent as typed

        const std::string server = c.type == LoginTypes::privateServer ? "10.0.0.5" : "cloud.example";
        EXPECT_EQ(lastArguments(kGuestJoin),
                  (std::vector<std::string>{server, c.sent, "1002", "Guest", "43 21"}));
        EXPECT_EQ(lastArguments("enableSecure:"),
                  c.secure ? std::vector<std::string>{c.secure} : std::vector<std::string>{"(not called)"});
        EXPECT_FALSE(prompt->window()->isVisible());
    }
}

TEST_F(MeetingPasswordTest, WithoutAPrivateAddressNothingHappensAndThePromptStays) {
    enumClass::setLoginType(LoginTypes::privateServer);
    Parameter::saveParameterWithBool(false, Parameter::enableSecure);
    auto prompt = show("1002", "Guest");
    confirmWith("4321");
    EXPECT_EQ(probe().selectors(), std::vector<std::string>{"enableSecure:"});
    EXPECT_EQ(lastArguments("enableSecure:"), std::vector<std::string>{"false"});
    EXPECT_TRUE(prompt->window()->isVisible());
    EXPECT_EQ(prompt->passwordTf()->stringValue(), "4321");
}

TEST_F(MeetingPasswordTest, TheButtonWorksBeforeTheFirstEditAndKeepsItsStateWhenTheFieldIsEmptied) {
    BoolClass::setIsLogin(true);
    auto prompt = show("1002", "Ann");
    auto button = prompt->passwordBtn();
    EXPECT_EQ(button->buttonState(), State::normal); // usable though the field is empty
    ASSERT_TRUE(pf::ui::automation::click("passwordBtn").ok());
    drain();
    EXPECT_EQ(lastArguments("joinConference:display_name:password:svcCallType:").at(2), "");

    // From the first edit on, the field decides; the program's emptying after a join does not.
    prompt = show("1002", "Ann");
    ASSERT_TRUE(pf::ui::automation::type("passwordTf", "x").ok());
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok());
    EXPECT_EQ(button->buttonState(), State::disabled);
    confirmWith("4321");
    EXPECT_EQ(prompt->passwordTf()->stringValue(), "");
    prompt = show("1002", "Ann");
    EXPECT_EQ(button->buttonState(), State::normal); // as when last confirmed
}

} // namespace
} // namespace hometest
