// The event notifier on its own thread: delivery order across handlers, the records built from
// each kind of event, the admin filter, registration rules, and the log lines.
#include "HSEventNotifier.h"

#include "LogCapture.h"
#include "MsgClient.h"
#include "MsgServer.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;

// Every call, from every handler, in the order they happened, with the calling thread.
struct CallLog {
    struct Call {
        int handler;
        std::string what;
        std::thread::id thread;
    };
    // The thread id is taken here, inside the callback's own call chain, so it names the thread
    // that ran the handler. The wake-up follows the push while the lock is held, so a waiter
    // rechecks the new size.
    void add(int handler, std::string what) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({handler, std::move(what), std::this_thread::get_id()});
        changed.notify_all();
    }
    // Returns true at once if n calls are already logged, and false when kPatience runs out first.
    // It accepts more than n, so a test that needs an exact number must check the size of a
    // snapshot afterwards.
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, qvtest::kPatience, [&] { return calls.size() >= n; });
    }
    // Hands out a copy, so a test can walk the calls without holding the lock while the notifier
    // thread goes on adding to the original.
    std::vector<Call> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Guards calls. It is public because one test empties the list directly between its cases and
    // has to take the lock itself.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
};

// Turns each callback into one line of text, so a whole sequence of events can be compared as
// strings. Several handlers may share one log, where the number tells them apart. The log is held
// by reference and must outlive the handler.
class RecordingHandler : public IHSEventHandler {
public:
    RecordingHandler(int number, CallLog& log) : m_number(number), m_log(log) {}
    void onHSError(HSError& error) override {
        add("error " + std::to_string(error.code) + " " + error.reason);
    }
    void onLoginSucceed() override { add("login"); }
    void onRegister(bool up) override { add(up ? "register up" : "register down"); }
    void onMessageReciveData(HSMessageBody& body) override {
        add("message " + body.groupId + " " + body.content + " from " + body.from + " seq " +
            std::to_string(body.seq) + " type " + std::to_string(body.type) + " status " +
            std::to_string(body.status) + " msgId " + body.msgId + " time " + body.time);
        body.content = "changed by handler"; // must not reach the next handler
        body.receiveName = "kept";           // a field the event leaves alone
    }
    void onAllMessagesReceived(HSMessagesReceived& record) override {
        add("all " + record.topicName + " " + std::to_string(record.count));
    }
    void onMessageSendSucceed(HSMessageSendBlock& block) override {
        add("sent " + block.msgId + " seq " + std::to_string(block.seq));
    }
    // The group is printed in quotes so that an empty groupId shows up as '' in the expected text
    // instead of vanishing at the end of the line.
    void onGroupMemberInfo(HSGroupMemberInfo& member) override {
        add("member " + member.name + " " + member.hsuserId + " " + member.kpuserId + " online " +
            std::to_string(member.online) + " group '" + member.groupId + "'");
    }
    void onConversationIndication(HSConversationInfo& info) override { add("new topic " + info.id); }
    void onConversationSubsInfo(HSGroupMemberInfo& member) override {
        add("subs " + member.groupId + " " + member.name);
    }
    void onConversationMemberUpdateSuccessed() override { add("members updated"); }
    void onJoinConversationSucceed(HSConversationInfo& info) override {
        add("joined " + info.id + " type " + std::to_string(info.groupType) + (info.online ? " online" : ""));
    }

private:
    void add(std::string what) { m_log.add(m_number, std::move(what)); }
    int m_number;
    CallLog& m_log;
};

// Sender and time are fixed, which is why the expected message lines differ only in topic,
// content, seq and type. No message id is set here; the handlers are expected to see msgId 0.
std::shared_ptr<MsgServerData> data(const std::string& topic, const std::string& content, int seq) {
    auto message = std::make_shared<MsgServerData>();
    message->topic = topic;
    message->content = content;
    message->from = "usrSender";
    message->ts = "2026-12-13T10:00:00Z";
    message->seq = seq;
    return message;
}

// The external id travels as the photo's "data" value, and the notifier hands it to handlers as
// kpuserId: "99" here comes back as 99 in the member line. The entry is stored even when external
// is empty.
Subscription member(const std::string& name, const std::string& user, const std::string& external) {
    Subscription subscription;
    subscription.user = user;
    subscription.online = true;
    subscription.publicPart.fn = name;
    subscription.publicPart.photo.values["data"] = external;
    return subscription;
}

class Notifier : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_notifier.start(), 0); }
    // Runs after the test body, so it is a second stop for the tests that already stopped the
    // notifier themselves to flush its queue.
    void TearDown() override { m_notifier.stop(); }

    CallLog m_log;
    RecordingHandler m_first{1, m_log};
    RecordingHandler m_second{2, m_log};
    // Declared last and so destroyed first: the handlers it keeps pointers to, and the log they
    // write to, are still there while it goes away.
    HSEventNotifier m_notifier;
};

// Posts twelve events, of which eleven are expected to reach the handlers, so two handlers make 22
// calls. The posting order is also the expected order, since one thread takes the events from the
// queue.
TEST_F(Notifier, EventsReachEveryHandlerInOrderOnTheNotifierThread) {
    m_notifier.registerEventHandler(&m_first);
    m_notifier.registerEventHandler(&m_second);
    auto pub = std::make_shared<HSEventPubInfo>();
    pub->msgId = "12";
    pub->seq = 40;
    HSError error;
    error.code = 504;
    error.reason = "timeout";
    auto join = std::make_shared<HSEventSubInfo>();
    join->msgId = "3";
    join->topic = "grpMeeting";
    auto note = std::make_shared<MsgClientNote>("0");
    note->topic = "grpMeeting";
    note->count = 5;
    auto presence = std::make_shared<HSEventPRES>();
    presence->topic = "usrPeer";

    m_notifier.postMsg(HS_MSG_WS_CONNECTED);
    m_notifier.postMsg(HS_MSG_NOTIFIER_USER_INFO);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_OK, join);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_INFO, data("grpMeeting", "hello", 7));
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_INFO, data("usrPeer", "private", 8));
    // This topic has "grp" in its middle but starts with "usr". It must come out as type 1 like
    // usrPeer, not type 0 like grpMeeting, so a search for "grp" anywhere in the name would fail
    // here.
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_INFO, data("usr7Wgrp7EgTqs", "private too", 9));
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_RECV, note);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_PUB_OK, pub);
    m_notifier.postMsg(HS_MSG_NOTIFIER_NEW_TOPIC_IND, presence);
    // Placed before the error event on purpose of order: a recorded callback for it would push
    // "error 504 timeout" away from calls[18] and fail the comparison.
    m_notifier.postMsg(HS_MSG_NOTIFIER_ME_SUB_OK); // accepted, nobody told
    m_notifier.postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
    m_notifier.postMsg(HS_MSG_WS_DISCONNECTED);

    const std::vector<std::string> expected = {
        "register up",
        "login",
        "joined grpMeeting type 1 online",
        "message grpMeeting hello from usrSender seq 7 type 0 status 1 msgId 0 time 2026-12-13T10:00:00Z",
        "message usrPeer private from usrSender seq 8 type 1 status 1 msgId 0 time 2026-12-13T10:00:00Z",
        "message usr7Wgrp7EgTqs private too from usrSender seq 9 type 1 status 1 msgId 0 time 2026-12-13T10:00:00Z",
        "all grpMeeting 5",
        "sent 12 seq 40",
        "new topic usrPeer",
        "error 504 timeout",
        "register down",
    };
    ASSERT_TRUE(m_log.waitFor(expected.size() * 2));
    auto calls = m_log.snapshot();
    // The loop below reads calls[2 * i + 1] without a check, so a wrong size has to end the test
    // here. It also catches surplus calls, which waitFor lets through.
    ASSERT_EQ(calls.size(), expected.size() * 2);
    // Each event takes two neighbouring places: for i = 2, the "joined" line, calls[4] belongs to
    // handler 1 and calls[5] to handler 2.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        // The first handler returns before the second is called, event after event.
        EXPECT_EQ(calls[2 * i].handler, 1);
        EXPECT_EQ(calls[2 * i].what, expected[i]);
        EXPECT_EQ(calls[2 * i + 1].handler, 2);
        // The first handler overwrote body.content after logging it, so for the message events
        // this holds only if the second handler gets the content as it was posted.
        EXPECT_EQ(calls[2 * i + 1].what, expected[i]);
    }
    for (const auto& call : calls) {
        EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.thread, calls.front().thread);
    }
}

// A list goes whole to one handler before the next one sees it. Eight calls are expected: two
// members left of three for two handlers, none for the admin alone, two for Bob and two for the
// update.
TEST_F(Notifier, SubscriberListSkipsOnlyTheExactAdminNameAndGoesHandlerByHandler) {
    m_notifier.registerEventHandler(&m_first);
    m_notifier.registerEventHandler(&m_second);
    auto meta = std::make_shared<MsgServerMeta>();
    meta->topic = "grpMeeting";
    meta->subscriptions = {member("Ann", "usrAnn", "11"), member("Tharnex IM Admin", "usrAdmin", "0"),
                           member("tharnex im admin", "usrLower", "12")};
    auto single = std::make_shared<Subscription>(member("Bob", "usrBob", "99"));
    auto admin = std::make_shared<Subscription>(member("Tharnex IM Admin", "usrAdmin", "0"));

    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, meta);
    // Posted before Bob, so a call made for the admin would land ahead of Bob's lines and break
    // the comparison, with no need to wait for something not to happen.
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_INFO, admin);
    // A member described alone comes without a topic, hence the empty group in the expected line,
    // whereas the members of the list carry grpMeeting.
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_INFO, single);
    auto topic = std::make_shared<MsgTopicInfo>();
    topic->topic = "me";
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED, topic);

    ASSERT_TRUE(m_log.waitFor(8));
    std::vector<std::pair<int, std::string>> got;
    for (const auto& call : m_log.snapshot())
        got.emplace_back(call.handler, call.what);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "subs grpMeeting Ann"},
        {1, "subs grpMeeting tharnex im admin"},
        {2, "subs grpMeeting Ann"},
        {2, "subs grpMeeting tharnex im admin"},
        {1, "member Bob usrBob 99 online 1 group ''"},
        {2, "member Bob usrBob 99 online 1 group ''"},
        {1, "members updated"},
        {2, "members updated"},
    };
    EXPECT_EQ(got, expected);
}

// Keeps the members of every member event, as the handler was given them.
class MemberHandler : public IHSEventHandler {
public:
    void onGroupMemberInfo(HSGroupMemberInfo& member) override { add(member); }
    // Appends the list's members in their order to the same vector the single events fill, so a
    // test can find a member by its position across both kinds of event.
    void onConversationSubsList(std::vector<HSGroupMemberInfo>& members) override {
        for (const HSGroupMemberInfo& member : members)
            add(member);
    }
    std::vector<HSGroupMemberInfo> members() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_members;
    }

private:
    void add(const HSGroupMemberInfo& member) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_members.push_back(member);
    }
    std::mutex m_mutex;
    std::vector<HSGroupMemberInfo> m_members; // m_mutex
};

// A member's external id is its conference-side id in decimal: the photo's data was taken as
// it whatever it held, so a photo of a megabyte travelled with every message of the member and
// went into every row. Only 1 to 20 digits are taken now, anything else is "0", and a refused
// one is logged once per member, however often its lists come.
TEST_F(Notifier, TakesAPhotoAsTheExternalIdOnlyWhenItIsADecimalNumber) {
    LogCapture capture;
    MemberHandler handler;
    m_notifier.registerEventHandler(&handler);
    struct Case {
        const char* name;
        std::optional<std::string> photo; // nullopt: no photo data at all
        const char* external;             // the member's kpuserId
        // Only data that is present, not empty and refused is logged. Empty or absent data also
        // gives "0", but silently.
        bool logged;
    };
    const Case cases[] = {
        {"an id", "1001", "1001", false},
        {"zero", "0", "0", false},
        {"20 digits", "18446744073709551615", "18446744073709551615", false},
        {"21 digits", "184467440737095516150", "0", true},
        {"1,030,000 digits", std::string(1030000, '7'), "0", true},
        {"1,030,000 bytes of text", std::string(1030000, 'x'), "0", true},
        {"a sign", "-5", "0", true},
        {"a blank", " 5", "0", true},
        {"letters", "dev-1", "0", true},
        {"a full-width digit", "\xef\xbc\x91", "0", true},
        {"empty", "", "0", false},
        {"no photo data", std::nullopt, "0", false},
    };
    auto meta = std::make_shared<MsgServerMeta>();
    meta->topic = "grpMeeting";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index makes the user id unique, and the log check below finds the member by it. The
        // helper always stores a "data" entry, so the case without photo data has to erase it
        // again.
        Subscription subscription = member(cases[i].name, "usrM" + std::to_string(i), "");
        if (cases[i].photo)
            subscription.publicPart.photo.values["data"] = *cases[i].photo;
        else
            subscription.publicPart.photo.values.erase("data");
        meta->subscriptions.push_back(subscription);
        // Each member also described alone, once.
        m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_INFO, std::make_shared<Subscription>(subscription));
    }
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, meta);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, meta); // the list again
    // The handler is a local of this test and is gone before TearDown runs, so its events must be
    // finished here.
    m_notifier.stop(); // everything queued before the stop is processed

    const std::vector<HSGroupMemberInfo> members = handler.members();
    // Twelve cases arrive three times, once alone and twice in the list, which makes 36 records.
    // Every round keeps the order of the cases, so members[27] belongs to case 27 % 12 = 3, "21
    // digits".
    ASSERT_EQ(members.size(), 3 * std::size(cases));
    for (size_t i = 0; i < members.size(); ++i) {
        const Case& c = cases[i % std::size(cases)];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(members[i].name, c.name);
        const std::string& id = members[i].kpuserId;
        // An id wrongly taken from a huge photo is replaced by its length, which still differs
        // from "0" but keeps a megabyte out of the failure message. Valid ids have at most 20
        // digits and are compared as they are.
        EXPECT_EQ(id.size() > 24 ? std::to_string(id.size()) + " bytes" : id, c.external);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The colon after the number matters: without it the search for usrM1 would also count the
        // lines of usrM10 and usrM11. One line is expected although the member came three times.
        EXPECT_EQ(LogCapture::count("process: member usrM" + std::to_string(i) + ": its external id is not"),
                  cases[i].logged ? 1U : 0U);
    }
}

// A service naming ever new members with such photos costs the log a bounded number of lines.
TEST_F(Notifier, LogsRefusedExternalIdsOfABoundedNumberOfMembers) {
    LogCapture capture;
    auto meta = std::make_shared<MsgServerMeta>();
    meta->topic = "grpMeeting";
    for (int i = 0; i < 3000; ++i)
        meta->subscriptions.push_back(member("M" + std::to_string(i), "usrM" + std::to_string(i), "x"));
    m_notifier.registerEventHandler(&m_first);
    m_notifier.registerEventHandler(&m_second);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, meta);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, meta);
    m_notifier.stop();
    // The 3000 refused members come in two lists and go to two handlers, yet 1024 of them get a
    // line of their own and a single further line says that the limit was passed.
    EXPECT_EQ(LogCapture::count(": its external id is not"), 1024U);
    EXPECT_EQ(LogCapture::count("more than 1024 members with an external id that is not a number"), 1U);
}

TEST_F(Notifier, RegisteringTwiceDeliversTwiceAndUnregisteringRemovesEveryEntry) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers;
        // the notifier and both handlers have to be passed in.
        void (*arrange)(HSEventNotifier&, IHSEventHandler*, IHSEventHandler*);
        int firstCalls;
        int secondCalls;
    };
    const Case cases[] = {
        {"twice",
         [](HSEventNotifier& n, IHSEventHandler* a, IHSEventHandler*) {
             n.registerEventHandler(a);
             n.registerEventHandler(a);
         },
         2, 0},
        {"twice then once removed",
         [](HSEventNotifier& n, IHSEventHandler* a, IHSEventHandler* b) {
             // The first handler is entered on both sides of the second, so removing it must take
             // out two entries that are not neighbours and leave the one between them.
             n.registerEventHandler(a);
             n.registerEventHandler(b);
             n.registerEventHandler(a);
             n.unregisterEventHandler(a);
         },
         0, 1},
        {"null empties the list",
         [](HSEventNotifier& n, IHSEventHandler* a, IHSEventHandler* b) {
             n.registerEventHandler(a);
             n.registerEventHandler(b);
             n.registerEventHandler(nullptr); // ignored
             n.unregisterEventHandler(nullptr);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list left by the case before, using the same null rule that the last case
        // checks.
        m_notifier.unregisterEventHandler(nullptr);
        {
            // The log lives across the cases. Without clearing it, the two logins of "twice" would
            // be counted again in the next case, which expects none for the first handler.
            std::lock_guard<std::mutex> lock(m_log.mutex);
            m_log.calls.clear();
        }
        c.arrange(m_notifier, &m_first, &m_second);
        // A last handler that sees the user info and then the marker event: once it has both,
        // every handler before it has been called for the user info.
        CallLog markers;
        // The marker writes to a log of its own: in m_log its number 3 would be counted as the
        // second handler below, since everything other than 1 goes there.
        RecordingHandler marker(3, markers);
        m_notifier.registerEventHandler(&marker);
        m_notifier.postMsg(HS_MSG_NOTIFIER_USER_INFO);
        m_notifier.postMsg(HS_MSG_WS_DISCONNECTED);
        ASSERT_TRUE(markers.waitFor(2));
        // The marker ends with this pass of the loop, so its pointer must leave the notifier's
        // list first.
        m_notifier.unregisterEventHandler(&marker);
        int first = 0;
        int second = 0;
        for (const auto& call : m_log.snapshot()) {
            // The handlers under test also log "register down" for the marker event; only the user
            // info is counted.
            if (call.what != "login") continue;
            (call.handler == 1 ? first : second)++;
        }
        EXPECT_EQ(first, c.firstCalls);
        EXPECT_EQ(second, c.secondCalls);
    }
}

TEST_F(Notifier, LogsEveryEventWithoutHandlersAndNamesUnknownIds) {
    LogCapture capture;
    auto join = std::make_shared<HSEventSubInfo>();
    join->msgId = "9";
    join->topic = "grpX";
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_OK, join);
    m_notifier.postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_INFO, data("grpX", "hi", 1));
    m_notifier.postMsg(HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK);
    m_notifier.postMsg(HS_MSG_NOTIFIER_SET_SUB_OK);
    m_notifier.stop(); // everything queued before the stop is processed
    EXPECT_EQ(LogCapture::count("process: HS_MSG_NOTIFIER_TOPIC_SUB_OK msgId 9, topicId grpX "), 1U);
    EXPECT_EQ(LogCapture::count("notify event HS_MSG_NOTIFIER_TOPIC_MSG_INFO groupId: grpX"), 1U);
    EXPECT_EQ(LogCapture::count("notify event HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK"), 1U);
    // HS_MSG_NOTIFIER_SET_SUB_OK is accepted by postMsg but has no handling of its own, so its
    // line gives the number in hex instead of a name.
    EXPECT_EQ(LogCapture::count("process: unknown msg: 0x30016"), 1U);
    for (const auto& line : LogCapture::lines()) {
        if (line.text.find("notify event HS_MSG_NOTIFIER_TOPIC_MSG_INFO") == std::string::npos) continue;
        // The milliseconds vary from run to run, so the line is matched by pattern. The count of 1
        // above makes sure that this loop meets such a line.
        EXPECT_TRUE(test::matches(line.text, "process: cost: [0-9]+ ms, notify event .*")) << line.text;
        EXPECT_EQ(line.tag, "[hssdk::HSEventNotifier]");
    }
}

// Registration from other threads while events are delivered: no race, no lost delivery to a
// handler that stays registered throughout.
TEST_F(Notifier, RegistrationFromOtherThreadsWhileDelivering) {
    m_notifier.registerEventHandler(&m_first);
    // The churning handler may get any share of the events, depending on timing, so it logs apart
    // and nothing is expected of it.
    CallLog other;
    RecordingHandler churn(9, other);
    std::atomic<bool> done{false};
    std::thread registrar([&] {
        while (!done.load()) {
            m_notifier.registerEventHandler(&churn);
            m_notifier.unregisterEventHandler(&churn);
        }
    });
    constexpr int kEvents = 200;
    for (int i = 0; i < kEvents; ++i)
        m_notifier.postMsg(HS_MSG_NOTIFIER_USER_INFO);
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that was not joined,
    // which ends the whole process, and the loop in it would still be using these locals.
    EXPECT_TRUE(m_log.waitFor(kEvents));
    done.store(true);
    registrar.join();
    // The wait is content with 200 or more; this also rules out an event delivered twice while the
    // list was changing.
    EXPECT_EQ(m_log.snapshot().size(), static_cast<size_t>(kEvents));
}

} // namespace
} // namespace hs::engine
