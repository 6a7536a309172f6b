// Meetings that do more, on the engine's manual clock: gallery pages, participants' flags and
// pictures, the conference information of each meeting, timelines of in-meeting events and what
// they change, the host ending the meeting, another participant's content, hold, and the same
// events played through the probe.
#include <gtest/gtest.h>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using std::chrono::milliseconds;

// Title and chat group are derived from the number: "3001" gives "Meeting 3001" and "grp-3001".
// The list is taken by value and moved in, so callers can pass a temporary.
KPServiceMeeting meeting(const std::string& number, std::vector<KPServiceParticipant> others) {
    KPServiceMeeting m;
    m.number = number;
    m.title = "Meeting " + number;
    m.chatGroup = "grp-" + number;
    m.participants = std::move(others);
    return m;
}

// Names run from "Person 1" to "Person <count>"; a count of 0 gives an empty list, a meeting with
// nobody else in it.
std::vector<KPServiceParticipant> people(int count) {
    std::vector<KPServiceParticipant> list;
    for (int i = 1; i <= count; ++i)
        list.emplace_back("Person " + std::to_string(i));
    return list;
}

// Pass args with the exact value types, as in std::int64_t{1} or std::string("Bob"): each value is
// stored as a KPServiceEventArgument and checked by its type when the event is played.
KPServiceEvent event(std::int32_t atMs, const std::string& name,
                     std::map<std::string, KPServiceEventArgument> args) {
    return KPServiceEvent{atMs, name, std::move(args)};
}

// Signs in nobody and joins nothing: tests first adapt the meeting with probe().configure() and
// then call signIn() and join(). Time moves when a test advances the clock, which is what makes
// the checks to the millisecond possible.
class KPScript : public ManualClockFixture {
protected:
    KPServiceConfig config() override {
        auto c = fastConfig();
        c.statsIntervalMs = 600000; // no quality reports in between
        // The one meeting at the start, so config.meetings.front() in the tests below means 3001
        // with Alice and Bob, unless a test replaces the list.
        c.meetings = {meeting("3001", {"Alice", "Bob"})};
        return c;
    }
    // Some tests call it again for each case, so it must bear repeating: the second resize to 9
    // changes nothing and the tiles get the same addresses. The base class goes first, because the
    // tiles are handed to the engine.
    void SetUp() override {
        ManualClockFixture::SetUp();
        tiles.resize(9);
        // The difference of the two addresses is the tile's index, so tile 0 points to views[0]
        // and tile 8 to views[8]. Nine distinct pointers let a test tell which tile a site was
        // given.
        for (auto& tile : tiles)
            tile = &views[&tile - tiles.data()];
        engine->setRemoteVideoWindow(tiles.data(), 9);
    }
    // Searches a copy of the recorded events from the back, so the newest layout wins. Without any
    // layout so far it returns nullptr, so call it after a join.
    std::shared_ptr<KPLayoutIndication> lastLayout() const {
        auto events = delegate->events();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == "onLayoutIndication") return it->layout;
        return nullptr;
    }
    std::shared_ptr<KPPageInfo> lastPage() const {
        auto events = delegate->events();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == "onPageInfo") return it->as<KPPageInfo>();
        return nullptr;
    }

    // Just the addresses matter; the values are never read.
    int views[9] = {};
    std::vector<void*> tiles;
};

TEST_F(KPScript, GalleryPagesFollowThePageSize) {
    struct Case {
        int others;
        std::int32_t pageSize; // 0: the nine remote videos asked for by default
        bool showLocal;
        std::int32_t pages;
        std::size_t remoteOnLastPage;
    };
    // Pages are the sites divided by the page size, rounded up. 20 others at 9 a page make 9 + 9 +
    // 2, so three pages with 2 on the last. With the local tile shown, 18 others become 19 sites:
    // 9 + 9 + 1. Nobody else still makes one empty page, and size 0 counts as 9, so 26 gives 9 + 9
    // + 8.
    const Case cases[] = {{20, 9, false, 3, 2}, {18, 9, false, 2, 9}, {18, 9, true, 3, 1},
                          {0, 0, false, 1, 0},  {25, 4, false, 7, 1}, {26, 0, false, 3, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.others) + " others, page size " + std::to_string(c.pageSize));
        SetUp();
        // Configured before the join, since it is the joined meeting that the pages are made from.
        probe().configure(
            [&](KPServiceConfig& config) { config.meetings = {meeting("3001", people(c.others))}; });
        auto setting = std::make_shared<KPPageSetting>();
        setting->pageSize = c.pageSize;
        setting->showLocalSite = c.showLocal;
        engine->setPageSetting(setting);
        signIn();
        join("3001");
        // The count includes the user, hence one more than the others.
        EXPECT_EQ(delegate->waitFor("onParticipant").number, c.others + 1);
        ASSERT_TRUE(lastPage());
        EXPECT_EQ(lastPage()->pagesNumber, c.pages);
        EXPECT_EQ(lastPage()->currentPage, 1);
        if (c.showLocal) {
            EXPECT_TRUE(lastLayout()->sites.front()->is_local); // the local tile opens the gallery
        }

        // Pages count from 1, so pages + 1 is the first number out of range. It must be refused
        // with a code and must not disturb the valid call that follows.
        EXPECT_EQ(engine->setPage(c.pages + 1), KPSdkCode::kBadParameter);
        ASSERT_EQ(engine->setPage(c.pages), KPSdkCode::kSuccess);
        // setPage() returns its code at once, but the new page info and layout come as events, so
        // they are read after the answer.
        answer();
        EXPECT_EQ(lastPage()->currentPage, c.pages);
        auto sites = lastLayout()->sites;
        std::size_t remote = 0;
        // A local site may stand in the list too; it is left out of the count, which is about the
        // others.
        for (std::size_t i = 0; i < sites.size(); ++i)
            if (!sites[i]->is_local) {
                EXPECT_EQ(sites[i]->window, tiles[i]); // a page's sites fill the tiles from the first
                ++remote;
            }
        EXPECT_EQ(remote, c.remoteOnLastPage);
        EXPECT_EQ(engine->getPageInfo()->pagesNumber, c.pages);
    }
}

// Alice is given by name alone and shows the defaults: nothing muted, no picture.
TEST_F(KPScript, ParticipantsFlagsAndPicturesReachTheSitesAndInvitations) {
    KPServiceParticipant carol("Carol");
    carol.micMuted = true;
    KPServiceParticipant dave("Dave");
    dave.remoteMuted = true;
    dave.imageUrl = "https://pictures.example.com/dave.png";
    probe().configure([&](KPServiceConfig& config) {
        config.meetings = {meeting("3001", {"Alice", carol, dave})};
    });
    signIn();
    join("3001");
    auto sites = lastLayout()->sites;
    // Three others and the user's own site. The table below covers the first three, which come in
    // the order in which the meeting lists them.
    ASSERT_EQ(sites.size(), 4u);
    struct Expected {
        const char* name;
        bool micMuted, remoteMuted;
    };
    const Expected expected[] = {{"Alice", false, false}, {"Carol", true, false}, {"Dave", false, true}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(sites[i]->name, expected[i].name);
        EXPECT_EQ(sites[i]->mic_muted, expected[i].micMuted);
        EXPECT_EQ(sites[i]->remote_muted, expected[i].remoteMuted);
    }
    // Leaves first, so that the invitations below reach a user who is in no meeting.
    engine->leaveConference();
    answer();

    struct Invitation {
        const char* from;
        const char* imageUrl;
        KPText expected;
    };
    // A picture that comes with the invitation is used as it is. With an empty one the service
    // looks the caller up by name among its participants: Dave has a picture, Alice has none, and
    // then the client gets nullopt, not an empty text.
    const Invitation invitations[] = {
        {"Zoe", "https://pictures.example.com/zoe.png", "https://pictures.example.com/zoe.png"},
        {"Dave", "", "https://pictures.example.com/dave.png"}, // known to the service
        {"Alice", "", std::nullopt}};
    for (std::size_t i = 0; i < std::size(invitations); ++i) {
        SCOPED_TRACE(invitations[i].from);
        probe().inviteToCall("3001", invitations[i].from, KPSvcCallType::conference, KPSvcCallAction::present,
                             invitations[i].imageUrl);
        answer();
        // The record isn't cleared between rounds, so round i waits for event number i + 1. Even a
        // caller without a picture produces one.
        EXPECT_EQ(delegate->waitFor("onPeerImageUrl", i + 1).text, invitations[i].expected);
    }
}

// A call is offered to someone in a meeting too, from the meeting's timeline or from the service's
// invitations (here the probe's): the service offers, the client decides.
TEST_F(KPScript, InvitationsComeDuringAMeetingAsTheyComeOutsideOne) {
    probe().configure([](KPServiceConfig& config) {
        config.meetings.front().timeline = {
            event(2000, "onJoinConferenceIndication",
                  {{"number", std::string("4004")},
                   {"from", std::string("Zoe")},
                   {"point_to_point", true},
                   {"present", false},
                   {"image_url", std::string("https://pictures.example.com/zoe.png")}})};
    });
    signIn();
    join("3001");
    // Timeline times count from the connection, where join() leaves the clock, so 1999 ms brings
    // nothing and one more brings the call.
    ASSERT_TRUE(probe().advance(milliseconds(1999)));
    EXPECT_EQ(delegate->count("onJoinConferenceIndication"), 0u);
    ASSERT_TRUE(probe().advance(milliseconds(1)));
    KPEvent offered = delegate->waitFor("onJoinConferenceIndication");
    ASSERT_TRUE(offered.call);
    EXPECT_EQ(offered.call->conference_number, "4004");
    EXPECT_EQ(offered.call->peer, "Zoe");
    // The two flags of the timeline entry become enums: point_to_point true gives pointToPoint,
    // present false gives none. The probe's invitation below passes the enums directly.
    EXPECT_EQ(offered.call->svcCallType, KPSvcCallType::pointToPoint);
    EXPECT_EQ(offered.call->svcCallAction, KPSvcCallAction::none);
    EXPECT_EQ(delegate->waitFor("onPeerImageUrl").text, "https://pictures.example.com/zoe.png");

    probe().inviteToCall("1001", "Alice", KPSvcCallType::conference, KPSvcCallAction::present);
    answer();
    // Waits for the second indication, as the first from the timeline is still in the record.
    offered = delegate->waitFor("onJoinConferenceIndication", 2);
    ASSERT_TRUE(offered.call);
    EXPECT_EQ(offered.call->conference_number, "1001");
    EXPECT_EQ(offered.call->svcCallAction, KPSvcCallAction::present);
    EXPECT_EQ(delegate->count("onCallEnd"), 0u) << "the meeting goes on";
}

TEST_F(KPScript, EachMeetingHasItsOwnConferenceInformation) {
    probe().configure([](KPServiceConfig& config) {
        auto& m = config.meetings.front();
        m.remark = "Quarterly numbers";
        m.confTime = "2027-01-04 10:00";
        // Switching h323 off takes away its join addresses, which then read as nullopt, while the
        // SIP ones stay.
        m.h323 = false;
        // A text, not a bool, and it must reach the client unchanged.
        m.allowToShareConfInfo = "false";
    });
    signIn();
    join("3001");
    auto info = engine->getConferenceInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->remark, "Quarterly numbers");
    EXPECT_EQ(info->confTime, "2027-01-04 10:00");
    EXPECT_EQ(info->h323EndpointJoinUrls, std::nullopt);
    EXPECT_EQ(info->allowToShareConfInfo, "false");
    EXPECT_TRUE(info->sipEndpointJoinUrls.has_value());
}

// The timeline's events come at their times after joining, not before, and what they say the
// service keeps: the queries answer the same afterwards.
TEST_F(KPScript, TimelineEventsComeAtTheirTimesAndChangeWhatTheServiceAnswers) {
    probe().configure([](KPServiceConfig& config) {
        // Several entries share a time. The steps below watch one event of each such pair and
        // check the effect of the other through a query, so both must have run by then.
        config.meetings.front().timeline = {
            event(1000, "onMessageOverlay",
                  {{"content", std::string("Welcome")}, {"displaySpeed", std::int64_t{5}}}),
            event(2000, "onRecordingIndication", {{"state", std::int64_t{1}}, {"live", true}}),
            event(2000, "onInConfChatOptions", {{"chatOption", std::int64_t{2}}}),
            event(3000, "onHosterInfo", {{"isHoster", true}}),
            event(3000, "onMicMutedShow", {{"muted", std::int64_t{1}}}),
            event(4000, "onLayoutSiteIndication", {{"name", std::string("Bob")}, {"remote_muted", true}}),
            event(4000, "onConferenceInfo", {{"confName", std::string("Renamed")}}),
            event(5000, "onWarn", {{"code", std::int64_t{1}}}),
        };
    });
    signIn();
    join("3001");
    struct Step {
        std::int32_t atMs;
        const char* event;
        std::function<void()> expect; // afterwards
    };
    const Step steps[] = {
        {1000, "onMessageOverlay",
         [&] {
             auto overlay = delegate->waitFor("onMessageOverlay").as<KPMessageOverlay>();
             EXPECT_EQ(overlay->content, "Welcome");
             EXPECT_EQ(overlay->displaySpeed, 5);
             // The entry doesn't mention enable, so true is what an overlay gets by default.
             EXPECT_TRUE(overlay->enable);
         }},
        {2000, "onRecordingIndication",
         [&] {
             EXPECT_TRUE(delegate->waitFor("onRecordingIndication").as<KPRecordingInfo>()->live);
             EXPECT_EQ(engine->getInConfChatOptions(), KPChatOptionsType::publicOnly);
         }},
        {3000, "onHosterInfo",
         [&] {
             EXPECT_TRUE(engine->isConferenceHoster());
             // Comes from onMicMutedShow at the same time: its muted value of 1 is what
             // remoteMuted() now reports.
             EXPECT_TRUE(engine->remoteMuted());
         }},
        {4000, "onLayoutSiteIndication",
         [&] {
             auto site = delegate->waitFor("onLayoutSiteIndication").as<KPSite>();
             EXPECT_EQ(site->name, "Bob");
             EXPECT_TRUE(site->remote_muted);
             // The entry named just Bob and his flag, yet the site arrives complete, with the
             // window it already had: Bob is the second of the others, so tiles[1].
             EXPECT_EQ(site->window, tiles[1]);
             EXPECT_EQ(engine->getConferenceInfo()->confName, "Renamed");
         }},
        {5000, "onWarn", [&] { EXPECT_EQ(delegate->waitFor("onWarn").number, 1); }},
    };
    // Counted from the join request. The connection came callbackDelayMs later and the timeline
    // starts there, so an event at atMs falls at atMs + callbackDelayMs on this scale.
    std::int32_t now = fastConfig().callbackDelayMs; // joined at the connect step
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        const auto before = delegate->count(step.event); // onHosterInfo also came with the connect
        // Up to one millisecond before the event. For the first step that is 1000 + delay - delay
        // - 1 = 999 ms, for the second 2000 + delay - (1000 + delay) - 1 = 999 again.
        ASSERT_TRUE(probe().advance(milliseconds(step.atMs + fastConfig().callbackDelayMs - now - 1)));
        EXPECT_EQ(delegate->count(step.event), before);
        ASSERT_TRUE(probe().advance(milliseconds(1)));
        EXPECT_EQ(delegate->count(step.event), before + 1);
        step.expect();
        now = step.atMs + fastConfig().callbackDelayMs;
    }
    // A layout after the timeline keeps what it changed.
    engine->setLayout(std::make_shared<KPLayoutRequest>());
    answer();
    // Bob is site 1. A new layout request builds the sites anew, so his flag shows that the
    // service kept the change and didn't just report it once.
    EXPECT_TRUE(lastLayout()->sites[1]->remote_muted);
}

TEST_F(KPScript, HostEndsTheMeetingWithItsCodeAndLaterEventsStayAway) {
    probe().configure([](KPServiceConfig& config) {
        auto& m = config.meetings.front();
        m.endAfterMs = 60000;
        m.endCode = KPCallCode::kCode2005;
        // Placed one second after the end of the meeting, to show that the end cancels what the
        // timeline still holds.
        m.timeline = {event(61000, "onWarn", {{"code", std::int64_t{2}}})};
    });
    signIn();
    join("3001");
    ASSERT_TRUE(probe().advance(milliseconds(60000 - 1)));
    EXPECT_EQ(delegate->count("onCallEnd"), 0u);
    ASSERT_TRUE(probe().advance(milliseconds(1)));
    KPEvent end = delegate->waitFor("onCallEnd");
    ASSERT_TRUE(end.call && end.call->err);
    EXPECT_EQ(end.call->err->code, KPCallCode::kCode2005);
    EXPECT_EQ(end.call->conference_number, "3001");
    // The information object is still returned after the call; it is its fields that are empty.
    EXPECT_EQ(engine->getConferenceInfo()->confName, std::nullopt); // the call is over
    // Moves the clock to 65000 ms, well past the warning's 61000, so a surviving event would have
    // come.
    ASSERT_TRUE(probe().advance(milliseconds(5000)));
    EXPECT_EQ(delegate->count("onWarn"), 0u);
}

TEST_F(KPScript, AnotherParticipantSharesContentAndStops) {
    probe().configure([](KPServiceConfig& config) {
        auto& m = config.meetings.front();
        m.contentSender = "Bob";
        m.contentAfterMs = 1000;
        m.contentForMs = 2000;
    });
    signIn();
    join("3001");
    // Counts the rows for content coming in: type 2 is also the type that onContent reports.
    // Missing statistics count as no rows. The query answers at once, so the long report interval
    // of config() doesn't matter.
    auto receivedContentRows = [&] {
        const auto rows = engine->getStats().value_or(std::vector<std::shared_ptr<KPStreamStats>>{});
        int n = 0;
        for (const auto& row : rows)
            n += row->type == 2 && row->dir == 1;
        return n;
    };
    ASSERT_TRUE(probe().advance(milliseconds(1000)));
    KPEvent started = delegate->waitFor("onContent");
    ASSERT_TRUE(started.content);
    EXPECT_EQ(started.content->status, 1);
    EXPECT_TRUE(started.content->enabled);
    EXPECT_NE(started.content->dir, 0);
    EXPECT_EQ(started.content->type, 2);
    EXPECT_EQ(started.content->senderName, "Bob");
    EXPECT_EQ(receivedContentRows(), 1);
    // Sharing began at 1000 ms and lasts 2000, so it stops at 3000, with status 2 in a second
    // onContent.
    ASSERT_TRUE(probe().advance(milliseconds(2000)));
    EXPECT_EQ(delegate->waitFor("onContent", 2).content->status, 2);
    // The row must go when the sharing stops, not stay with stale figures.
    EXPECT_EQ(receivedContentRows(), 0);
}

TEST_F(KPScript, NewcomersWaitOnHoldUntilLetIn) {
    probe().configure([](KPServiceConfig& config) {
        config.meetings.front().onHold = true;
        // Letting the user in is a second onCallConnected, this time with isOnHold false; there is
        // no event of its own for it.
        config.meetings.front().timeline = {event(3000, "onCallConnected", {{"isOnHold", false}})};
    });
    signIn();
    join("3001");
    EXPECT_TRUE(delegate->waitFor("onCallConnected").call->isOnHold);
    ASSERT_TRUE(probe().advance(milliseconds(3000)));
    EXPECT_FALSE(delegate->waitFor("onCallConnected", 2).call->isOnHold);
}

// Every event a timeline knows can also be played through the probe, and reaches the delegate
// under its own name.
TEST_F(KPScript, EveryInMeetingEventPlaysThroughTheProbe) {
    // Arguments for the events that can't be played without them or need a sensible subject, such
    // as Alice, who is in the meeting. Events not listed are played with "{}", so a new event with
    // a required argument needs a row here, or playEvent() refuses it.
    const std::map<std::string, std::string> required = {
        {"onWarn", R"({"code": 0})"},
        {"onNetworkQuality", R"({"quality": 2.5})"},
        {"onInConfChatOptions", R"({"chatOption": 0})"},
        {"onMicMutedShow", R"({"muted": 0})"},
        {"onHosterInfo", R"({"isHoster": false})"},
        {"onLayoutSpeakerIndication", R"({"speaker_name": "Bob"})"},
        {"onLayoutSiteIndication", R"({"name": "Alice", "mic_muted": true})"},
        {"onSiteJoined", R"({"name": "Eve", "image_url": "https://pictures.example.com/eve.png"})"},
        {"onSiteLeft", R"({"name": "Alice"})"},
        {"onCallConnected", R"({"isOnHold": false})"},
        {"onCallEnd", R"({"code": 0})"},
        {"onJoinConferenceIndication", R"({"number": "1001", "from": "Zoe"})"},
    };
    for (const std::string& name : KPServiceConfig::eventNames()) {
        SCOPED_TRACE(name);
        // Each event gets a meeting of its own, because some of them change it: after onCallEnd
        // there would be no call left to play the next one in.
        SetUp();
        signIn();
        join("3001");
        // The join itself raises events such as onCallConnected and onHosterInfo, which would
        // spoil the counts of 0 and 1 below.
        delegate->clear();
        auto args = required.find(name);
        // Builds the same JSON a timeline entry has, for example {"at_ms": 500, "event": "onWarn",
        // "args": {"code": 0}}. Here at_ms counts from the moment of playing.
        const std::string entry = R"({"at_ms": 500, "event": ")" + name + R"(", "args": )" +
                                  (args == required.end() ? std::string("{}") : args->second) + "}";
        std::string error;
        ASSERT_TRUE(probe().playEvent(entry, error)) << error;
        ASSERT_TRUE(probe().advance(milliseconds(499)));
        EXPECT_EQ(delegate->count(name), 0u);
        ASSERT_TRUE(probe().advance(milliseconds(1)));
        EXPECT_EQ(delegate->count(name), 1u);
    }
}

TEST_F(KPScript, PlayedEventsAreCheckedAsAFilesTimelineIs) {
    struct Case {
        const char* entry;
        bool inCall;
        const char* problem; // nullptr: accepted
    };
    // The row without a call must stay first: the loop joins at the first row that needs a call
    // and never leaves again. The others each break one rule: unknown event, missing, mistyped,
    // unknown or out-of-range argument, a time below 0 or above a day (24 x 3600 x 1000 = 86400000
    // ms), unknown key. The text "1" isn't converted to a number.
    const Case cases[] = {
        {R"({"event": "onWarn", "args": {"code": 1}})", false, "needs a connected conference call"},
        {R"({"event": "onWarn", "args": {"code": 1}})", true, nullptr},
        {R"({"event": "onWarning"})", true, "\"event\": unknown event \"onWarning\""},
        {R"({"event": "onWarn"})", true, "missing \"code\" of onWarn"},
        {R"({"event": "onWarn", "args": {"code": "1"}})", true,
         "\"args\".\"code\": expected an integer, got string"},
        {R"({"event": "onWarn", "args": {"code": 1, "level": 2}})", true,
         "unknown argument \"level\" of onWarn"},
        {R"({"event": "onInConfChatOptions", "args": {"chatOption": 3}})", true, "must lie between 0 and 2"},
        {R"({"at_ms": -5, "event": "onMuteSpeakingDetected"})", true,
         "\"at_ms\": must lie between 0 and 86400000"},
        {R"({"event": "onMuteSpeakingDetected", "when": 5})", true, "unknown key \"when\""},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Joins once; after that the recorded onCallConnected keeps the condition false.
        if (c.inCall && delegate->count("onCallConnected") == 0) join("3001");
        std::string error;
        EXPECT_EQ(probe().playEvent(c.entry, error), c.problem == nullptr);
        if (c.problem) {
            // Looks for a part of the message, so its wording around that part may change.
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        }
    }
    std::string error;
    // An event passed as an object instead of JSON goes through the same type check. The meeting
    // joined in the loop is still on, so it is the argument that gets refused, not the lack of a
    // call.
    EXPECT_FALSE(probe().playEvent(event(0, "onWarn", {{"code", std::string("loud")}}), error));
    EXPECT_NE(error.find("expected an integer"), std::string::npos) << error;
}

} // namespace
