// The test surface of the engine: the call record, programmed results, the service switch,
// emitted events (order and thread), and an engine that goes away with events pending.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/main/Patience.h"
#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using KPProbe = EngineFixture;

// The record already opens with setDelegate:, which this body never calls, so it covers the
// fixture's set-up as well. Arguments are kept as text: a null pointer becomes "(null)", an enum
// or a number its digits, an array its elements joined by commas.
TEST_F(KPProbe, RecordsEveryCallWithItsArgumentsAsText) {
    const std::int32_t capacities[] = {101, 202, 301, 404, 503};
    int view = 0;
    // setLog() takes the directory and the file name apart, so one unique path is split in two.
    // The engine adds ".log" to the name, which is why the clean-up removes logName + ".log".
    const std::string logName = uniqueTempPath("kpsdk-probe");
    const std::string logDir = std::filesystem::path(logName).parent_path().string();
    const std::string logFile = std::filesystem::path(logName).filename().string();
    engine->setLog(KPLogLevel::info, logDir, logFile, 409600);
    engine->setLayoutCapacity(2, capacities, 5);
    engine->setLocalVideoWindow(nullptr);
    engine->enableDeliverFrame(1, 0, 0, 0, 1);
    engine->setRemoteVideoWindow(&view);
    engine->getDevice(KPDeviceType::camera);
    engine->joinConference("1002", "Me", "4321", KPSvcCallType::conference);

    // The whole list is compared, so a call that is missing, extra or out of order fails here, not
    // just a misspelt selector.
    EXPECT_EQ(probe().selectors(),
              (std::vector<std::string>{"setDelegate:", "setLog:path:file:size:", "setLayoutCapacity:types:size:",
                                        "setLocalVideoWindow:", "enableDeliverFrame:is_remote:enable:disable_render:manual_release:",
                                        "setRemoteVideoWindow:", "getDevice:",
                                        "joinConference:display_name:password:svcCallType:"}));
    // Dereferences what lastCall() finds without a check, so ask just for selectors that the list
    // above contains.
    auto args = [&](const char* selector) { return probe().lastCall(selector)->arguments; };
    EXPECT_EQ(args("setLog:path:file:size:"), (std::vector<std::string>{"1", logDir, logFile, "409600"}));
    EXPECT_EQ(args("setLayoutCapacity:types:size:"), (std::vector<std::string>{"2", "101,202,301,404,503", "5"}));
    EXPECT_EQ(args("setLocalVideoWindow:"), (std::vector<std::string>{"(null)"}));
    EXPECT_EQ(args("enableDeliverFrame:is_remote:enable:disable_render:manual_release:"),
              (std::vector<std::string>{"1", "0", "0", "0", "1"}));
    EXPECT_EQ(args("joinConference:display_name:password:svcCallType:"),
              (std::vector<std::string>{"1002", "Me", "4321", "0"}));
    EXPECT_EQ(probe().callCount("getDevice:"), 1u);
    probe().clearCalls();
    EXPECT_TRUE(probe().calls().empty());
    std::filesystem::remove(logName + ".log");
}

// Numbers, texts and missing results are programmed separately, each by selector. The numeric form
// also serves a bool query: 0 programmed for micEnabled reads as false. A text may be programmed
// as nullopt, which the caller must receive as no text, not as an empty one.
TEST_F(KPProbe, ProgrammedResultsWinOverTheEnginesOwn) {
    probe().programResult("enableMic:", -1);
    probe().programResult("micEnabled", 0);
    probe().programText("getDisplayName", std::nullopt);
    probe().programText("encryptPassword:password:", "fixed");
    probe().programAbsent("getDevices:");
    probe().programAbsent("getStats");
    EXPECT_EQ(engine->enableMic(true), -1);
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_EQ(engine->getDisplayName(), std::nullopt);
    EXPECT_EQ(engine->encryptPassword(KPEncryptType::ordinary, "x"), "fixed");
    EXPECT_EQ(engine->getDevices(KPDeviceType::microphone), std::nullopt);
    EXPECT_EQ(engine->getStats(), std::nullopt);
    // From here the engine answers for itself again. enableMic(true) is called once more before
    // micEnabled() is read, so the true that comes back doesn't depend on what the overridden call
    // did.
    probe().clearProgrammed();
    EXPECT_EQ(engine->enableMic(true), 0);
    EXPECT_TRUE(engine->micEnabled());
}

// A refused operation answers its code and leaves no trace: no state, no event.
TEST_F(KPProbe, RefusedOperationsAnswerTheCodeAndChangeNothing) {
    TempDir dir;
    std::ofstream(dir.file("me.jpg")) << "JPEGDATA";
    // The lambdas take the engine as a parameter instead of capturing it, because SetUp() runs
    // again for each case and they must work on the engine of their own round.
    struct Case {
        const char* selector;
        std::function<std::int32_t(KPEngineObj&)> act;
        std::function<void(KPEngineObj&)> expectUnchanged;
        const char* noEvent; // an event that must not follow; nullptr: none expected anyway
    };
    const Case cases[] = {
        {"changeDisplayName:", [](KPEngineObj& e) { return e.changeDisplayName("Renamed"); },
         [](KPEngineObj& e) {
             EXPECT_EQ(e.getDisplayName(), "Demo User");
             EXPECT_EQ(e.getUserInfo()->displayName, "Demo User");
         },
         nullptr},
        {"uploadUserImage:", [&](KPEngineObj& e) { return e.uploadUserImage(dir.file("me.jpg")); },
         [](KPEngineObj&) {}, "onUploadUserImageComplete"},
        {"uploadFeedbackFilesWithVersion:contact:description:address:version:",
         [&](KPEngineObj& e) {
             return e.uploadFeedbackFilesWithVersion(dir.file("me.jpg"), "c", "d", "https://fb", "1");
         },
         [](KPEngineObj&) {}, "onUploadFeedback"},
        {"enableMic:", [](KPEngineObj& e) { return e.enableMic(false); },
         [](KPEngineObj& e) { EXPECT_TRUE(e.micEnabled()); }, nullptr},
        {"logout", [](KPEngineObj& e) { return e.logout(); },
         [](KPEngineObj& e) { EXPECT_NE(e.getUserInfo(), nullptr); }, "onRegister"},
        {"changePassword:newpassword:",
         [](KPEngineObj& e) {
             // Both passwords go through encryptPassword() first, as changePassword() expects the
             // encrypted form. The result is dereferenced, so it must hold a value.
             return e.changePassword(*e.encryptPassword(KPEncryptType::ordinary, "demo123"),
                                     *e.encryptPassword(KPEncryptType::ordinary, "another123"));
         },
         [](KPEngineObj& e) {
             // Tries the refused new password as the old one. kWrongOldPassword proves that
             // "another123" never took effect. The selector is the refused one, so this check
             // works just because the refusal is cleared before it runs.
             EXPECT_EQ(e.changePassword(*e.encryptPassword(KPEncryptType::ordinary, "another123"),
                                        *e.encryptPassword(KPEncryptType::ordinary, "third123")),
                       KPServerCode::kWrongOldPassword);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        SetUp();
        signIn();
        // Sign-in events must all be in before the record is cleared. One that came later would be
        // counted against the operation: the logout case, for example, expects no onRegister at
        // all.
        ASSERT_TRUE(probe().waitForPendingEvents());
        delegate->clear();
        probe().setCallbackDelay(std::chrono::milliseconds(0)); // any answer is due at once
        probe().refuse(c.selector, KPSdkCode::kNotSupported);
        EXPECT_EQ(c.act(*engine), KPSdkCode::kNotSupported);
        // Gives an event that was wrongly scheduled the time to arrive; without this wait the
        // count of 0 below could pass too early.
        ASSERT_TRUE(probe().waitForPendingEvents());
        // Lifts the refusal before the state is examined, since expectUnchanged may call the same
        // operation again.
        probe().clearProgrammed();
        c.expectUnchanged(*engine);
        if (c.noEvent) {
            EXPECT_EQ(delegate->count(c.noEvent), 0u);
        }
    }
}

using KPManualClock = ManualClockFixture;

// Each step runs at its own time, also those that earlier steps of the same advance schedule.
TEST_F(KPManualClock, RunsEachStepWhenTheClockReachesIt) {
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    const auto delay = std::chrono::milliseconds(fastConfig().callbackDelayMs);
    // Stops one millisecond short of the answer, so that the next step of 1 ms shows it coming
    // exactly at callbackDelayMs, neither earlier nor later.
    ASSERT_TRUE(probe().advance(delay - std::chrono::milliseconds(1)));
    EXPECT_EQ(delegate->count("onLoginSucceed"), 0u);
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(1)));
    EXPECT_EQ(delegate->count("onLoginSucceed"), 1u);

    probe().emitOnParticipant(7); // due now: no advance needed
    ASSERT_TRUE(probe().waitForPendingEvents());
    EXPECT_EQ(delegate->count("onParticipant"), 1u);

    // In the selector's order the third argument is enable and the last manual_release. Frames are
    // therefore switched on, and the test need not give any back to keep them coming.
    engine->enableDeliverFrame(1, 0, 1, 0, 0); // a frame every 3 ms, nothing held
    const auto before = probe().now();
    // One long advance must stop at each step on the way: frames fall at 3, 6, 9 and so on up to
    // 300 ms, which makes 300 / 3 = 100. The last falls on the very end of the advance and still
    // counts.
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(300)));
    EXPECT_EQ(probe().now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(delegate->count("onDeliverFrame"), 100u); // not one: each frame schedules the next
}

TEST_F(KPProbe, ServiceSwitchedOffRaisesNothingButEmittedEvents) {
    // With the service off, calls are still accepted and recorded, as the call count at the end
    // shows, but login and join get no events. What the probe emits by hand goes through all the
    // same.
    probe().setServiceEnabled(false);
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    engine->joinConference("1001", "Me", "", KPSvcCallType::conference);
    auto error = std::make_shared<KPError>();
    error->code = 10006;
    probe().emitOnError(error);
    EXPECT_EQ(delegate->waitFor("onError").error, error); // the very object
    // Waiting until nothing is pending comes before the names are compared, so a late login or
    // join event would show up in the list.
    ASSERT_TRUE(probe().waitForPendingEvents());
    EXPECT_EQ(delegate->names(), std::vector<std::string>{"onError"});
    EXPECT_EQ(probe().callCount("loginWithLocation:port:name:password:"), 1u);
}

TEST_F(KPProbe, EmittedEventsArriveInOrderOnTheSdkThreadAfterTheCallReturns) {
    std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) probe().emitOnParticipant(i);
    // Emitted last as an end mark: since events keep their order, once it has arrived the fifty
    // before it have arrived too. It also shows that a missing text stays nullopt on the way.
    probe().emitOnPeerImageUrl(std::nullopt);
    EXPECT_EQ(delegate->waitFor("onPeerImageUrl").text, std::nullopt);
    auto events = delegate->events();
    // Fifty numbers and the end mark make 51, so nothing else was raised. It is an ASSERT because
    // the loop below indexes the list.
    ASSERT_EQ(events.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(events[i].number, i);
        EXPECT_NE(events[i].thread, caller);
        EXPECT_EQ(events[i].thread, probe().workerThreadId());
    }
}

TEST_F(KPProbe, DelegateIsHeldWeakly) {
    // Once the fixture lets go of its pointer, the weak one expires just if neither engine nor
    // probe kept a strong reference. OwningDelegate further down relies on this, as it would
    // otherwise form a cycle with its engine.
    std::weak_ptr<RecordingDelegate> weak = delegate;
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    probe().emitOnParticipant(1); // nobody to tell: dropped quietly
    // An event without a receiver must still leave the queue, or this wait would fail.
    EXPECT_TRUE(probe().waitForPendingEvents());
}

TEST_F(KPProbe, EngineReleasedWithEventsPendingCallsNothingMore) {
    signIn();
    engine->joinConference("1001", "Me", "", KPSvcCallType::conference);
    // Raised after the join, so that the answer to leaveConference() lies 200 ms ahead and can't
    // slip through before the engine is released.
    probe().setCallbackDelay(std::chrono::milliseconds(200));
    engine->leaveConference(); // its answer is still pending when the engine goes
    engine.reset();
    // The join isn't awaited, so how many events came before the release isn't known beforehand.
    // The count is taken here instead of being written as a number.
    const auto count = delegate->events().size();
    EXPECT_EQ(delegate->count("onCallEnd"), 0u);
    EXPECT_EQ(delegate->events().size(), count);
}

// A delegate that owns the engine and drops it from inside a callback.
class OwningDelegate : public KPEngineDelegate {
public:
    // The owner holds the engine strongly and the engine holds its delegate weakly, so resetting
    // this pointer really ends the engine.
    std::shared_ptr<KPEngineObj> engine;
    std::mutex mutex;
    std::condition_variable done;
    bool dropped = false;
    void onParticipant(std::int32_t count) override {
        // The first event passes through as an ordinary one; the second triggers the drop.
        if (count != 2) return;
        engine.reset(); // the last reference goes on the engine's own thread
        // Locked after the reset, so dropped turns true once the engine's release has returned.
        // Notifying under the lock keeps the waiting test from going on before notify_all() is
        // through.
        std::lock_guard lock(mutex);
        dropped = true;
        done.notify_all();
    }
};

// A wind-down that waited for the very thread it runs on would never reach dropped = true, and the
// wait would run out after kPatience.
TEST(KPEngineLifetime, EngineDroppedInsideItsOwnCallbackWindsDown) {
    auto owner = std::make_shared<OwningDelegate>();
    owner->engine = std::make_shared<KPEngineObj>(KPServiceConfig::defaults());
    owner->engine->setDelegate(owner);
    owner->engine->probe().emitOnParticipant(1);
    owner->engine->probe().emitOnParticipant(2); // the test touches the engine no more
    // The drop may have happened before the test gets here; the predicate is checked before
    // waiting, so an early notification isn't lost.
    std::unique_lock lock(owner->mutex);
    EXPECT_TRUE(owner->done.wait_for(lock, qvtest::kPatience, [&] { return owner->dropped; }));
}

TEST_F(KPProbe, SdkLogRotatesIsOwnerOnlyAndNeverHoldsPasswords) {
    const std::filesystem::path dir = uniqueTempPath("kpsdk-log");
    std::filesystem::create_directories(dir);
    // The umask belongs to the whole process, so the old value is kept and put back once the log
    // files have been made.
    const mode_t umaskBefore = ::umask(0); // the loosest umask: the files must still be 0600
    engine->setLog(KPLogLevel::info, dir.string(), "kpsdk", 2000);
    engine->encryptPassword(KPEncryptType::ordinary, "s3cret-pass");
    engine->loginWithLocation("conf.example.com", 443, "demo", "kpenc0:secretform");
    // Enough lines to push the log past its 2000 bytes, so that at least one old file,
    // kpsdk.log.1, must appear.
    for (int i = 0; i < 100; ++i) engine->enableMic(i % 2 == 0);
    EXPECT_EQ(probe().logPath(), (dir / "kpsdk.log").string());
    ASSERT_TRUE(std::filesystem::exists(dir / "kpsdk.log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "kpsdk.log.1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "kpsdk.log.4")); // three old files at most
    ::umask(umaskBefore);
    // The current file and the rotated ones are held to the same rules: size limit, mode and no
    // password. Masking with 0777 drops the file type bits that st_mode also carries.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_LE(std::filesystem::file_size(entry.path()), 2000u);
        struct stat status {};
        ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
        EXPECT_EQ(text.find("secretform"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(KPProbe, SdkLogShowsAJoinNumberWithoutThePasswordItCarries) {
    const std::filesystem::path dir = uniqueTempPath("kpsdk-join-log");
    std::filesystem::create_directories(dir);
    // The limit is far above what two joins write, so their lines stay in kpsdk.log and don't move
    // to a rotated file that isn't read here.
    engine->setLog(KPLogLevel::info, dir.string(), "kpsdk", 409600);
    engine->joinConference("1002*m33ting-pw", "Me", "", KPSvcCallType::conference);
    // Two stars in the number: the cut must come at the first, so "x" disappears along with the
    // password.
    engine->joinConferenceWithLocation("conf.example.com", 443, "1001*x*gu3st-pw", "Guest", "");
    // The call record keeps what was given: tests compare it.
    EXPECT_EQ(probe().lastCall("joinConference:display_name:password:svcCallType:")->arguments.at(0),
              "1002*m33ting-pw");
    // Read while the engine still lives, so each line must have reached the file without waiting
    // for the log to be closed.
    std::ifstream in(dir / "kpsdk.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four stars are the number's own '*' followed by the mask "***".
    EXPECT_NE(text.find("1002****"), std::string::npos) << text;
    EXPECT_NE(text.find("1001****"), std::string::npos) << text;
    EXPECT_EQ(text.find("m33ting"), std::string::npos) << text;
    EXPECT_EQ(text.find("gu3st"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

// Every password form a link's number may carry stays out of the log: after a '*' written as
// such or as "%2A", and a ";password=" part in any spelling or percent-encoded.
TEST_F(KPProbe, SdkLogShowsNoPasswordPartOfAJoinNumberInAnyForm) {
    const std::filesystem::path dir = uniqueTempPath("kpsdk-join-forms");
    std::filesystem::create_directories(dir);
    engine->setLog(KPLogLevel::info, dir.string(), "kpsdk", 409600);
    struct Case {
        const char* given;
        const char* logged;
    };
    // The mask replaces a value and leaves the rest as given, percent-encoding included: in the
    // second row it ends at the next ';', so "y=2" survives. In "s3*cr3t" a cut at the star alone
    // would leave "s3" readable. "passwords" is another parameter's name and keeps its value.
    const Case cases[] = {
        {"1001;password=s3cr3t", "1001;password=***"},
        {"1002;x=1;Pass_Word=s3cr3t;y=2", "1002;x=1;Pass_Word=***;y=2"},
        {"1003;pass%77ord=s3cr3t", "1003;pass%77ord=***"},
        {"1004%3BPASSWORD%3Ds3cr3t", "1004%3BPASSWORD%3D***"},
        {"1005%2As3cr3t", "1005%2A***"},
        {"1006;password=s3*cr3t", "1006;password=***"},
        {"1007;passwords=x", "1007;passwords=x"},
    };
    for (const Case& c : cases) {
        engine->joinConference(c.given, "Me", "", KPSvcCallType::conference);
        engine->joinConferenceWithLocation("conf.example.com", 443, c.given, "Guest", "");
    }
    std::ifstream in(dir / "kpsdk.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searches for the tail "cr3t" because the row with a star inside the password never contains
    // "s3cr3t" in one piece. Both ways of joining are covered.
    EXPECT_EQ(text.find("cr3t"), std::string::npos) << text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The comma after the logged form marks the end of the argument, so nothing may follow the
        // mask.
        EXPECT_NE(text.find(std::string("call joinConference:display_name:password:svcCallType: ") +
                            c.logged + ","),
                  std::string::npos)
            << text;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
