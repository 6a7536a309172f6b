// The facade itself: the SDK's initialisation sequence, the shared instance and its reset for
// tests, the weak delegate slot and the three operations that write no log line.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/InfoDictionary.h"
#include "app/core/toolsFile.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace {

using bridgetest::BridgeTest;
using Lines = std::vector<std::string>;

// An empty path and a folder that does not exist must both be turned down before the first engine
// call, so neither the recorded calls nor the log may show anything.
TEST_F(BridgeTest, InitWithoutAnExistingFolderTouchesNothingAndReportsFailure) {
    for (std::string path : {std::string(), (documents() / "missing").string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_sdk->init_kp_sdk(path));
        EXPECT_TRUE(probe().calls().empty());
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(BridgeTest, InitSendsTheSetUpInOrderAndReportsSuccess) {
    const std::string path = documents().string();
    EXPECT_TRUE(m_sdk->init_kp_sdk(path));
    std::vector<KPRecordedCall> calls = probe().calls();
    struct Expected {
        const char* selector;
        std::vector<std::string> arguments;
    };
    // The order counts as much as the content. Arguments are recorded as text, so a number reads
    // "9" and a Boolean "true". The delegate is set last, after all the settings.
    const std::vector<Expected> expected = {
        {"setLog:path:file:size:", {"1", path, "kpsdk", "409600"}},
        {"enableLog:", {"true"}},
        {"initialize:filename:", {path, "config"}},
        {"setMaxRecvVideo:", {"9"}},
        {"enablePreview:", {"false"}},
        {"setRootCA:", {""}}, // the test bundle has no certificate file
        {"setBandwidth:", {"2048"}},
        {"getDevice:", {"2"}},
        {"getDevice:", {"0"}},
        {"setUserAgent:version:", {InfoDictionary::userAgent(), InfoDictionary::bundleVersion()}},
        {"setUserImage:filename:",
         {toolsFile::bundleFile("bg_videomute.png"), toolsFile::bundleFile("image_defaultuser.png")}},
        {"setCustomizedImage:type:", {"", "1"}},
        {"setCustomizedImage:type:", {"", "0"}},
        {"enableCDRReport:", {"https://127.0.0.1/cdr"}},
        {"setDelegate:", {"delegate"}},
    };
    // The loop uses the index of a recorded call to read `expected`, so a surplus call would read
    // past its end. The size check has to stop the test first.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(expected[i].selector);
        EXPECT_EQ(calls[i].selector, expected[i].selector);
        EXPECT_EQ(calls[i].arguments, expected[i].arguments);
    }
    // Of the whole sequence only the two setCustomizedImage calls write to the log, one begin and
    // end pair for each image type.
    EXPECT_EQ(logLines(), (Lines{"kp_setCustomizedImage(_:_:)begin", "kp_setCustomizedImage(_:_:)end",
                                 "kp_setCustomizedImage(_:_:)begin", "kp_setCustomizedImage(_:_:)end"}));
}

// With no address configured the call is left out altogether, not sent with an empty text.
TEST_F(BridgeTest, InitSendsTheCallDataAddressOnlyWhenOneIsConfigured) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> info;
        std::optional<std::string> sent;
    };
    // The configured text holds a backslash before each slash, as in https:\/\/cdr.example\/r, and
    // these are removed before the address is sent.
    const Case cases[] = {{"absent", {}, std::nullopt},
                          {"escaped slashes", {{"cdrServiceAddress", "https:\\/\\/cdr.example\\/r"}}, "https://cdr.example/r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useInfoDictionary(c.info);
        // lastCall would otherwise be able to find a call recorded for an earlier row.
        probe().clearCalls();
        EXPECT_TRUE(m_sdk->init_kp_sdk(documents().string()));
        auto call = probe().lastCall("enableCDRReport:");
        ASSERT_EQ(call.has_value(), c.sent.has_value());
        if (call) {
            EXPECT_EQ(call->arguments, std::vector<std::string>{*c.sent});
        }
    }
}

TEST_F(BridgeTest, SharedFacadeIsOneInstanceWithOneEngineFromAnyThread) {
    // Each thread writes its own element, and the elements are compared only after the join, so
    // the test needs no lock.
    std::array<kpsdk*, 2> seen{};
    std::thread other([&] { seen[0] = &kpsdk::shared(); });
    seen[1] = &kpsdk::shared();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(kpsdk::shared().getKPEngine(), kpsdk::shared().getKPEngine());
    EXPECT_NE(kpsdk::shared().getKPEngine(), nullptr);
}

// Inside the scope the shared facade is given a subscription, another delegate and a used engine.
// After it, the engine must be new and the event proxy back in place, with its subscription still
// working.
TEST_F(BridgeTest, TheTestScopeGivesTheProgramsFacadeAFreshEngineAndKeepsOnlyItsEventProxy) {
    auto& sdk = kpsdk::shared();
    std::vector<std::string> deleted;
    // The bag is declared after `deleted`, so it is destroyed first. The subscription writes to
    // that vector by reference and must not outlive it.
    pf::rx::DisposeBag kept; // a listener kept for the process, as the login pages' window keeps one
    // Holding the old engine here keeps it alive past the scope, so the new one cannot have the
    // same address and the comparison of the two pointers means something.
    std::shared_ptr<KPEngineObj> before;
    {
        pftest::ProcessStateScope scope;
        sdk.rx()
            .deleteHistory()
            .subscribe([&](const std::string& number) { deleted.push_back(number); })
            .disposed(kept);
        // The slot is weak and the temporary pointer is the only owner here, so the listener is
        // gone once this statement ends. The proxy has still lost its place, which is what the
        // scope has to put right.
        sdk.setDelegate(std::make_shared<kpsdk_delegate>()); // a test's own listener in the proxy's place
        before = sdk.getKPEngine();
        ASSERT_TRUE(sdk.init_kp_sdk(documents().string()));
        before->probe().setServiceEnabled(false);
    }
    std::shared_ptr<KPEngineObj> after = sdk.getKPEngine();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->probe().calls().empty());
    EXPECT_TRUE(after->probe().serviceEnabled()) << "the simulated service as a fresh process starts it";
    ASSERT_NE(std::dynamic_pointer_cast<RxKpsdkDelegateProxy>(sdk.delegate()), nullptr);
    // The event goes in through the restored delegate and must reach the subscriber that was added
    // before the scope ended.
    sdk.delegate()->ui_deleteHistory("1001");
    EXPECT_EQ(deleted, std::vector<std::string>{"1001"});
}

// The facade must not keep its listener alive: once the only owner lets go, the slot reads as null
// and does not dangle.
TEST_F(BridgeTest, DelegateIsHeldWeakly) {
    EXPECT_EQ(m_sdk->delegate(), nullptr);
    auto listener = std::make_shared<kpsdk_delegate>();
    m_sdk->setDelegate(listener);
    EXPECT_EQ(m_sdk->delegate(), listener);
    listener.reset();
    EXPECT_EQ(m_sdk->delegate(), nullptr);
}

// The two enableDeliverFrame calls differ only in the third argument, "0" for false and "1" for
// true. The other four are the same whatever the caller passes.
TEST_F(BridgeTest, OperationsWithoutLogLinesPassTheirFixedArguments) {
    auto frame = std::make_shared<KPFrame>();
    m_sdk->kp_setVirtualDeviceUID();
    m_sdk->enableDeliverFrame(false);
    m_sdk->enableDeliverFrame(true);
    m_sdk->releaseFrame(frame);
    std::vector<KPRecordedCall> calls = probe().calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].selector, "setVirtualDeviceUID:");
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{InfoDictionary::audioDeviceUID()});
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"1", "0", "0", "0", "1"}));
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"1", "0", "1", "0", "1"}));
    EXPECT_EQ(calls[3].selector, "releaseFrame:");
    EXPECT_TRUE(logLines().empty());
}

// The caller passes 4 but the engine is told 9, so a caller must always supply an array with nine
// readable entries, as `views` does here.
TEST_F(BridgeTest, RemoteVideoWindowsAlwaysGoWithSizeNine) {
    std::array<int, 9> tiles{};
    std::array<void*, 9> views{};
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = &tiles[i];
    m_sdk->kp_setRemoteVideoWindows(views.data(), 4);
    auto call = probe().lastCall("setRemoteVideoWindow:andSize:");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->arguments.back(), "9");
    EXPECT_EQ(logLines(), (Lines{"kp_setRemoteVideoWindows(_:_:)begin", "kp_setRemoteVideoWindows(_:_:)end"}));
}

} // namespace
