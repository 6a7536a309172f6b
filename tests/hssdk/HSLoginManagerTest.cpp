// The account client against this build's transport, which sends nothing: its requests, their
// failure reports to the engine, its timer-driven retries and the sign-in parameter checks.
#include "EventRecorder.h"
#include "HSLoginManager.h"
#include "IHSEventHandler.h"
#include "LogCapture.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace hs::engine::test {
namespace {

using hs::common::HS_ERROR_ACCOUNT_REQUEST;
using hs::common::HS_ERROR_ACCOUNT_RESPONSE;

// Each test creates its client as a local, so the client is destroyed before TearDown stops the
// engine it points to. Members are destroyed in reverse order, so the log capture also outlives
// the recorder.
class LoginManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.start(), 0); }
    // One test stops the engine itself before this runs, so a second stop has to stay harmless.
    void TearDown() override { engine.stop(); }

    // Errors raised so far, in order; waits for at least n of them.
    std::vector<HSError> errors(size_t n) {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a
        // timeout the shorter list is still returned, which is why callers check its size before
        // indexing.
        EXPECT_TRUE(engine.waitFor(HS_MSG_NOTIFIER_ERROR_INFO, n));
        std::vector<HSError> out;
        // The id is what makes the static cast valid: the payload type is not checked at run time,
        // so no other event may reach the cast.
        for (const auto& event : engine.events())
            if (event.id == HS_MSG_NOTIFIER_ERROR_INFO)
                out.push_back(std::static_pointer_cast<HSEventErrorInfo>(event.payload)->error);
        return out;
    }

    LogCapture log;
    EventRecorder engine;
};

// The client is never started here. Each call runs directly on the test thread and returns the
// transport's result, 1.
TEST_F(LoginManagerTest, EachRequestGoesToItsPathFailsWithOneAndRaisesOneError) {
    HSLoginManager client(&engine);
    // Port 0 means no port in the URL, and since no sign-in has happened the token is empty. The
    // expected URLs therefore end in "token=" with nothing after it.
    ASSERT_EQ(client.setLogin("rest.example", 0, "alice", "pw", "ua", "sn"), 0);
    struct Case {
        const char* action;
        std::function<int()> call;
        const char* method;
        std::string url; // a prefix for the download, which ends in the time
        std::string body;
        const char* failureLine;
    };
    // The action is the name carried by the error event and is not always the method's name:
    // getUserProfile reports "getUserInfo". For the two file transfers the recorded body is the
    // local path.
    const Case cases[] = {
        {"version", [&] { return client.version(); }, "GET", "http://rest.example/api/rest/v2.0/version?token=", "",
         "version: failed. ret: 1"},
        {"changePassword", [&] { return client.changePassword("old", "new"); }, "PUT",
         "http://rest.example/api/rest/v2.0/userPassword?token=", R"({"password": "new", "originalPassword": "old"})",
         "changePassword: change password failed. ret: 1"},
        {"changeDisplayName", [&] { return client.changeDisplayName("Zoë"); }, "PUT",
         "http://rest.example/api/rest/v2.0/userDisplayName?token=", R"({"displayName": "Zoë"})",
         "changeDisplayName: failed. ret: 1, name: Zoë"},
        {"getUserInfo", [&] { return client.getUserProfile(); }, "GET",
         "http://rest.example/api/rest/v2.0/userProfile?token=", "", "getUserProfile: get user profile failed"},
        {"downloadUserImage", [&] { return client.downloadUserImage("/tmp/me.png"); }, "GET_FILE",
         "http://rest.example/fileServlet?action=userAvatar&userToken=&ownerId=0&t=", "/tmp/me.png",
         "downloadUserImage: download failed. ret: 1, path: /tmp/me.png"},
        {"uploadUserImage", [&] { return client.uploadUserImage("/tmp/me.png"); }, "POST_FILE",
         "http://rest.example/fileServlet?action=userAvatar&userToken=", "/tmp/me.png",
         "uploadUserImage: upload failed. ret: 1, path: /tmp/me.png"},
    };
    // Neither the client's requests nor the engine's events are cleared between cases, so one
    // counter serves both. The third case expects exactly 3 requests and 3 errors, and a duplicate
    // of either breaks the size check.
    size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Clearing the log here lets the counts below be exactly 1 for this case alone.
        LogCapture::clear();
        EXPECT_EQ(c.call(), 1);
        auto sent = client.httpClient().requests();
        ASSERT_EQ(sent.size(), ++n);
        EXPECT_EQ(sent.back().method, c.method);
        // rfind with position 0 can only match at the start, so it is a prefix test. It is needed
        // because the time after "t=" differs on every run.
        if (std::string(c.method) == "GET_FILE")
            EXPECT_EQ(sent.back().url.rfind(c.url, 0), 0u) << sent.back().url;
        else
            EXPECT_EQ(sent.back().url, c.url);
        EXPECT_EQ(sent.back().body, c.body);
        auto raised = errors(n);
        ASSERT_EQ(raised.size(), n);
        EXPECT_EQ(raised.back().type, HS_ERROR_ACCOUNT_REQUEST);
        EXPECT_EQ(raised.back().code, 1);
        EXPECT_EQ(raised.back().msg, "");
        EXPECT_EQ(raised.back().action, c.action);
        // Code 0 and the empty response are values from before the request, since the transport
        // leaves its outputs untouched on failure. Err is the transport's own result.
        EXPECT_EQ(LogCapture::count("notifyError: code: 0, response: , action: " + std::string(c.action) + ", err: 1"),
                  1u);
        EXPECT_EQ(LogCapture::count(c.failureLine), 1u);
    }
    EXPECT_EQ(engine.count(HS_MSG_ENGINE_LOGIN_SUCCEED), 0u);
    EXPECT_EQ(engine.count(HS_MSG_NOTIFIER_USER_INFO), 0u);
}

// Four ways to sign in share one login call, and the setter used last decides which request it
// builds. Each case gets a fresh client but the same engine.
TEST_F(LoginManagerTest, SignInFlowsBuildTheirRequestsAndReportOnlyWhenAsked) {
    struct Case {
        std::function<int(HSLoginManager&)> set;
        const char* method;
        const char* url;
        const char* body;
        const char* action;
        const char* failedLine;
    };
    // Nonzero ports such as 99 and 8443 appear in the URL and 0 is left out. The direct sign-ins
    // also repeat their base URL, port included, as serverAddress.
    const Case cases[] = {
        {[](HSLoginManager& c) { return c.setLocate("loc.example", 99, "bob", "pw", "ua", "sn", "10.0.0.2"); }, "POST",
         "http://loc.example:99/location/locate_domain_zone",
         R"({"guid": "", "user_name": "bob", "ip_addr": "10.0.0.2", "test_ip": ""})", "loginWithLocation",
         "locate: username: bob, login failed"},
        {[](HSLoginManager& c) { return c.setAnonymousLocate("loc.example", 0, "4711", "ua", "sn", "ip"); }, "POST",
         "http://loc.example/location/locate_domain_zone",
         R"({"guid": "", "numeric_id": "4711", "ip_addr": "ip", "test_ip": ""})", "joinConferenceWithLocation",
         "anonymousLocate: conferece_number: 4711, login failed"},
        {[](HSLoginManager& c) { return c.setLogin("rest.example", 8443, "bob", "pw", "ua", "sn"); }, "PUT",
         "http://rest.example:8443/api/rest/v2.0/login",
         R"({"username": "bob", "password": "pw", "userAgent": "ua", "deviceSn": "sn", )"
         R"("serverAddress": "http://rest.example:8443"})",
         "loginWithLocation", "nameLogin: username: bob, login failed"},
        {[](HSLoginManager& c) { return c.setAnonymousLogin("rest.example", 0, "ua", "sn"); }, "PUT",
         "http://rest.example/api/rest/v2.0/anonymousLogin",
         R"({"userAgent": "ua", "deviceSn": "sn", "serverAddress": "http://rest.example"})",
         "joinConferenceWithLocation", "anonymousLogin: login failed"},
    };
    // Counts errors across all cases because the engine is shared, while the request count
    // restarts at 2 with each new client.
    size_t raised = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HSLoginManager client(&engine);
        ASSERT_EQ(c.set(client), 0);
        LogCapture::clear();
        // The argument says whether a failure is raised to the engine. Both attempts send a
        // request and return 1, so after the second case there are 4 requests in total but only 2
        // errors.
        EXPECT_EQ(client.login(false), 1);
        EXPECT_EQ(client.login(true), 1);
        auto sent = client.httpClient().requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method, c.method);
        EXPECT_EQ(sent[0].url, c.url);
        EXPECT_EQ(sent[0].body, c.body);
        // Only the notifying attempt raises.
        auto errs = errors(++raised);
        ASSERT_EQ(errs.size(), raised);
        EXPECT_EQ(errs.back().type, HS_ERROR_ACCOUNT_REQUEST);
        EXPECT_EQ(errs.back().code, 1);
        EXPECT_EQ(errs.back().action, c.action);
        EXPECT_EQ(LogCapture::count(c.failedLine), 2u);
        // The empty answer still goes through the conversion, which logs one parse failure per
        // attempt.
        EXPECT_EQ(LogCapture::count("[hssdk:HSRestApi] convert: parse failed"), 2u);
        // A failed attempt keeps the stored parameters and this state, which is what allows the
        // timer to try again.
        EXPECT_EQ(client.getState(), HSLoginStateLoginSet);
        EXPECT_EQ(client.getLastResult(), 1);
    }
}

TEST_F(LoginManagerTest, TimerRetriesAStoredSignInWithoutEvents) {
    // The library's period; tests shorten both it and the retry spacing.
    EXPECT_EQ(HSLoginManager(&engine).getTimer(), 2000u);

    // Short intervals let three attempts fit easily within the deadline below.
    HSLoginManager client(&engine, 10, 40);
    ASSERT_EQ(client.start(), 0);
    ASSERT_EQ(client.setLogin("rest.example", 0, "carol", "pw", "ua", "sn"), 0);
    auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    // Quiet retries raise no event to wait for, so the test polls the request list. The deadline
    // turns a stalled timer into a failed check instead of a hang.
    while (client.httpClient().requests().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopping before the list is read keeps further retries out of the checks. The number of
    // attempts depends on scheduling, hence "at least 3" rather than an exact count.
    client.stop();
    auto sent = client.httpClient().requests();
    ASSERT_GE(sent.size(), 3u);
    for (const auto& request : sent) EXPECT_EQ(request.url, "http://rest.example/api/rest/v2.0/login");
    EXPECT_GE(LogCapture::count("process try to login on timer. m_state: HSLoginStateLoginSet"), 3u);
    EXPECT_GE(LogCapture::count("nameLogin: username: carol, login failed"), 3u);
    // The count matches parts of lines, so this also fails if "pw" turns up in a log line for some
    // unrelated reason.
    EXPECT_EQ(LogCapture::count("pw"), 0u); // the password is never logged
    EXPECT_EQ(client.getState(), HSLoginStateLoginSet);
    // The client, as the source of events, is stopped first and the recorder second, so the list
    // is final when it is checked for being empty.
    engine.stop();
    EXPECT_TRUE(engine.events().empty());
}

TEST_F(LoginManagerTest, MessagesOfTheClientsOwnQueue) {
    // The second interval is far above the 40 of the timer test, so repeated sign-in attempts do
    // not crowd the messages posted here.
    HSLoginManager client(&engine, 10, 60000);
    ASSERT_EQ(client.start(), 0);
    // No parameters are set yet, so this message must be skipped in state None rather than send
    // anything.
    client.postMsg(HS_MSG_LOGIN_MANAGER_LOGIN);
    client.postMsg(0x7777);
    auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    // The unknown message acts as a barrier. Once its line is logged, the login message queued
    // before it has been handled. Setting the parameters earlier could let that login run, and the
    // expected skip line would never appear.
    while (LogCapture::count("process: unknown msg: 0x7777") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(client.setAnonymousLogin("rest.example", 0, "ua", "sn"), 0);
    client.postMsg(HS_MSG_LOGIN_MANAGER_DOWNLOAD_USER_IMAGE, std::make_shared<HSEventUserImage>("/tmp/a.png"));
    client.postMsg(HS_MSG_LOGIN_MANAGER_LOGOUT);
    // The logout was posted last, so its event also shows that the download before it has been
    // processed.
    ASSERT_TRUE(engine.waitFor(HS_MSG_ENGINE_LOGOUT, 1));
    client.stop();
    EXPECT_EQ(LogCapture::count("process: skip login due to state: HSLoginStateNone"), 1u);
    EXPECT_EQ(LogCapture::count("process: unknown msg: 0x7777"), 1u);
    EXPECT_EQ(LogCapture::count("logout not login. ignore logout"), 1u);
    // Logging out with parameters set but no sign-in sends no request and logs result 1, yet it
    // still tells the engine and returns the client to state None.
    EXPECT_EQ(LogCapture::count("logout: failed. ret: 1"), 1u);
    EXPECT_EQ(client.getState(), HSLoginStateNone);
    EXPECT_EQ(engine.count(HS_MSG_NOTIFIER_DOWNLOAD_USER_IMAGE_OK), 0u);
    EXPECT_EQ(engine.count(HS_MSG_NOTIFIER_ERROR_INFO), 1u); // the download's
    for (const auto& request : client.httpClient().requests()) EXPECT_EQ(request.url.find("logout"), std::string::npos);
}

TEST_F(LoginManagerTest, SettersCheckTheirParametersAndClearLoginOnlyActsWhenSet) {
    HSLoginManager client(&engine);
    // Starting from a valid setup lets the first rejected call show that bad parameters also wipe
    // what was stored before.
    ASSERT_EQ(client.setLocate("loc", 1, "u", "p", "ua", "sn", "10.1.1.1"), 0);
    struct Case {
        std::function<int()> set;
        const char* line;
    };
    const Case cases[] = {
        {[&] { return client.setLocate("", 1, "u", "p", "ua", "sn", "10.2.2.2"); },
         "setLocate: invalid params. server: , username: u, port: 1"},
        {[&] { return client.setLocate("s", 1, "u", "", "ua", "sn", "ip"); },
         "setLocate: invalid params. server: s, username: u, port: 1"},
        {[&] { return client.setLogin("s", 2, "", "p", "ua", "sn"); },
         "setLogin: invalid params. server: s, username: , port: 2"},
        {[&] { return client.setAnonymousLocate("", 3, "42", "ua", "sn", "ip"); },
         "setAnonymousLocate: invalid params. server: , port: 3"},
        {[&] { return client.setAnonymousLogin("", 4, "ua", "sn"); }, "setAnonymousLogin: invalid params. server: , port: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture::clear();
        // 5 is the result for rejected parameters. An empty host, user name or password is enough
        // to cause it.
        EXPECT_EQ(c.set(), 5);
        EXPECT_EQ(LogCapture::count(c.line), 1u);
        EXPECT_EQ(client.getState(), HSLoginStateNone);
        EXPECT_EQ(client.getLocateUrl(nullptr), "http://");
    }
    // A cleared client does nothing on clearLogin; a set one logs out and tells the engine.
    EXPECT_EQ(client.clearLogin(), 0);
    ASSERT_EQ(client.setLogin("s", 0, "u", "p", "ua", "sn"), 0);
    EXPECT_EQ(client.clearLogin(), 0);
    ASSERT_TRUE(engine.waitFor(HS_MSG_ENGINE_LOGOUT, 1));
    // One event in total proves that the earlier clearLogin on the empty client posted nothing.
    EXPECT_EQ(engine.events().size(), 1u);
    // The client was set but never signed in, so clearing it needs no request to the server.
    EXPECT_TRUE(client.httpClient().requests().empty());
    EXPECT_EQ(client.getState(), HSLoginStateNone);
}

TEST_F(LoginManagerTest, UrlsNamesAndLoginInfo) {
    HSLoginManager client(&engine);
    EXPECT_EQ(HSLoginManager::getTypeStr(4), "UNKNOWN");
    EXPECT_EQ(HSLoginManager::getStateStr(3), "UNKNOWN");
    EXPECT_EQ(HSLoginManager::getTypeStr(1), "HSLoginTypeAnonymousLocate");
    EXPECT_EQ(HSLoginManager::getStateStr(2), "HSLoginStateSucceed");

    ASSERT_EQ(client.setLogin("h", 0, "u", "p", "ua", "sn"), 0);
    // A null token drops the query altogether, unlike an empty one, which still gives "?token=".
    EXPECT_EQ(client.getUrl("/p", nullptr), "http://h/p");
    // Values are percent-encoded so they cannot add or end query parameters.
    EXPECT_EQ(client.getUrl("/p", "a b&c=d/é"), "http://h/p?token=a%20b%26c%3Dd%2F%C3%A9");
    // No download prefix: the file URL is the plain one.
    EXPECT_EQ(client.getFileUrl("/p", "x"), client.getUrl("/p", "x"));
    EXPECT_EQ(client.getVantrelUrl(), "h");
    // The switch affects URLs built from now on without setting the login again, and it survives
    // the later setLogin and setLocate calls.
    client.enableSSL(true);
    EXPECT_EQ(LogCapture::count("enableSSL: 1"), 1u);
    EXPECT_EQ(client.getUrl(nullptr, nullptr), "https://h");
    ASSERT_EQ(client.setLogin("h", 8443, "u", "p", "ua", "sn"), 0);
    EXPECT_EQ(client.getUrl("/p", nullptr), "https://h:8443/p");
    HSLoginInfo info = client.getLoginInfo();
    EXPECT_EQ(info.serverHost, "h");
    EXPECT_EQ(info.userId, 0u);

    // Switching to the locate flow drops the previous server address. Until a locate answer
    // supplies a new one, getUrl returns the bare path with no scheme or host.
    ASSERT_EQ(client.setLocate("loc", 0, "u", "p", "ua", "sn", "ip"), 0);
    EXPECT_EQ(client.getLocateUrl("/x"), "https://loc/x");
    EXPECT_EQ(client.getLoginInfo().serverHost, ""); // no zone address yet
    EXPECT_EQ(client.getUrl("/p", nullptr), "/p");
}

// notifyError returns the errorCode found in the body, or the passed fallback, here 9, when the
// body cannot be parsed. The last argument asks for an event.
TEST_F(LoginManagerTest, ErrorBodiesAndTokensInAnswers) {
    HSLoginManager client(&engine);
    // An invalid password is raised even when not asked; a re-login request never is.
    EXPECT_EQ(client.notifyError(401, R"({"errorCode": 1100, "errorInfo": "bad", "args": ["a", "b"]})", "act", 9,
                                 false),
              1100);
    EXPECT_EQ(client.notifyError(401, R"({"errorCode": 1001})", "act", 9, true), 1001);
    EXPECT_EQ(client.notifyError(500, R"({"errorCode": 7})", "act", 9, false), 7);
    EXPECT_EQ(client.notifyError(500, "oops", "act", 9, true), 9);
    // Of the four calls only the first and last raise: 1100 despite the false flag, and the
    // unparsable body because it was asked for. Code 1001 is held back despite true, and 7 was not
    // asked for.
    auto raised = errors(2);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].type, HS_ERROR_ACCOUNT_RESPONSE);
    EXPECT_EQ(raised[0].code, 1100);
    EXPECT_EQ(raised[0].msg, "bad");
    EXPECT_EQ(raised[0].args, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(raised[1].type, HS_ERROR_ACCOUNT_REQUEST);
    // When the body is not JSON, its raw text becomes the message and the type changes from
    // response to request error.
    EXPECT_EQ(raised[1].msg, "oops");
    EXPECT_TRUE(HSLoginManager::isInvalidPassword(1101));
    EXPECT_FALSE(HSLoginManager::isInvalidPassword(1001));

    LogCapture::clear();
    client.notifyError(403, R"({"token": "s3cr3t-t0ken", "errorCode": 5})", "act", 9, false);
    EXPECT_EQ(LogCapture::count("s3cr3t-t0ken"), 0u);
    // Shows that the report was logged at all, so the zero count for the token means it was left
    // out and not that the line is absent.
    EXPECT_EQ(LogCapture::count("notifyError: code: 403"), 1u);
}

TEST_F(LoginManagerTest, ReachableOnlyWhenTheRequestSucceeds) {
    HSHttpClient http;
    EXPECT_FALSE(http.isReachable("host.example", 80));
    EXPECT_EQ(LogCapture::count("isReachable: try to connect http://host.example:80, ret: 1, reachable: 0"), 1u);
    // Marker values reveal any write to the outputs. A failed request leaves both as they were, so
    // callers must initialise them before the call.
    std::string answer = "kept";
    int64_t status = 42;
    EXPECT_EQ(http.post("u", "b", answer, status), 1);
    EXPECT_EQ(answer, "kept");
    EXPECT_EQ(status, 42);
}

} // namespace
} // namespace hs::engine::test
