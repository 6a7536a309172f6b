// Sign-ins through the facade against the simulated service: the service accepts only the
// password as the SDK encrypted it, and the outcome comes back as the loginSucceed or error
// stream on the main loop.
#include <gtest/gtest.h>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/bridge/BridgeFixture.h"

namespace {

// Turns the two result streams into one string that a test can wait for and compare.
class ServiceSignIn : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Makes the test's own thread the main loop, so the streams deliver while outcome() runs
        // it.
        pf::RunLoop::main().bindToCurrentThread();
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
        m_sdk->rx().loginSucceed().subscribe([this](const std::shared_ptr<KPUserInfo>& user) {
            m_outcome = "signed in " + user->username.value_or("");
        }).disposed(m_bag);
        m_sdk->rx().error().subscribe([this](const std::shared_ptr<KPError>& error) {
            // An error is kept only when nothing has arrived yet, while a success overwrites
            // whatever is there.
            if (m_outcome.empty()) m_outcome = "error " + std::to_string(error->code);
        }).disposed(m_bag);
    }
    // Runs the main loop until a result is in or the limit of 5000 passes. After a timeout it
    // returns an empty string, which matches no expected text. Taking the value out also empties
    // m_outcome, without which the next wait would end at once with the old result.
    std::string outcome() {
        pf::RunLoop::main().runUntil([this] { return !m_outcome.empty(); }, 5000);
        return std::exchange(m_outcome, {});
    }

    std::string m_outcome;
    // Declared after m_outcome and so destroyed before it: the subscriptions end before the string
    // they write to.
    pf::rx::DisposeBag m_bag;
};

TEST_F(ServiceSignIn, AccountPasswordIsAcceptedOnlyAsTheSdkEncryptedIt) {
    struct Case {
        const char* name;
        std::string ssoAddress;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {{"ordinary road", "", "demo123", "signed in demo"},
                          {"single sign-on road", "sso.example", "demo123", "signed in demo"},
                          {"wrong password", "", "nope", "error 1101"}};
    enumClass::setLoginType(LoginTypes::cloud);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, also when empty, so the single sign-on address of the second does
        // not carry over to the third.
        Parameter::saveParameterWithString(c.ssoAddress, Parameter::cloudssoAddress);
        m_sdk->kp_loginWithLocation("srv.example", 443, "demo", c.password);
        EXPECT_EQ(outcome(), c.expected);
        m_sdk->kp_logout();
    }
}

TEST_F(ServiceSignIn, MobileCodeSignInUsesTheRequestIdItWasGiven) {
    std::string requestId = m_sdk->kp_getVerificationCode("srv.example", 443, "13800000001");
    EXPECT_FALSE(requestId.empty());
    m_sdk->kp_loginWithPhoneNumber("srv.example", 443, "13800000001", "123456", requestId);
    EXPECT_EQ(outcome(), "signed in demo");
    // The request id must stay out of the log. An empty id would fail here too, since find() then
    // returns 0.
    for (const std::string& line : logLines()) EXPECT_EQ(line.find(requestId), std::string::npos) << line;
}

} // namespace
