// Meetings against the simulated service: the behaviour table of joins, calls, leaving and
// account uploads, the synchronous queries that follow the engine's state, and the layout that
// follows new render windows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using KPMeeting = EngineFixture;

// Each row: what the application does (signed in unless `guest`) and the event that answers.
TEST_F(KPMeeting, BehaviourTable) {
    // The action receives the engine as an argument because each row runs on a new one, which does
    // not exist yet when the table is built.
    struct Case {
        const char* name;
        bool signedIn;
        std::function<void(KPEngineObj&)> act;
        const char* event;
        // Compared only if the event carries an error or is onCallEnd, so the 0 in the connected
        // rows is not checked against anything.
        std::int32_t code;  // error code (onError) or call-end code (onCallEnd)
        const char* action; // onError's action; nullptr: not checked
    };
    // A signed-in join that fails answers with onCallEnd, while a guest's failed join answers with
    // onError: meeting 7777 gives 2001 both ways. The password may come as its own argument or
    // after a star in the number, where the last piece counts, so "1002*x*4321" is read as 4321.
    const Case cases[] = {
        {"meeting 1001", true, [](KPEngineObj& e) { e.joinConference("1001", "Me", "", KPSvcCallType::conference); },
         "onCallConnected", 0, nullptr},
        {"meeting 1002 without its password", true,
         [](KPEngineObj& e) { e.joinConference("1002", "Me", "", KPSvcCallType::conference); }, "onCallEnd", 2015,
         nullptr},
        {"meeting 1002 with a wrong password", true,
         [](KPEngineObj& e) { e.joinConference("1002", "Me", "1111", KPSvcCallType::conference); }, "onCallEnd", 2015,
         nullptr},
        {"meeting 1002 with its password", true,
         [](KPEngineObj& e) { e.joinConference("1002", "Me", "4321", KPSvcCallType::conference); }, "onCallConnected",
         0, nullptr},
        {"meeting 1002 with the password in the number", true,
         [](KPEngineObj& e) { e.joinConference("1002*4321", "Me", "", KPSvcCallType::conference); },
         "onCallConnected", 0, nullptr},
        // The application's named join reads the last piece as the password: so does the service.
        {"meeting 1002 with pieces between the number and its password", true,
         [](KPEngineObj& e) { e.joinConference("1002*x*4321", "Me", "", KPSvcCallType::conference); },
         "onCallConnected", 0, nullptr},
        {"unknown meeting", true, [](KPEngineObj& e) { e.joinConference("7777", "Me", "", KPSvcCallType::conference); },
         "onCallEnd", 2001, nullptr},
        {"named join while signed out", false,
         [](KPEngineObj& e) { e.joinConference("1001", "Me", "", KPSvcCallType::conference); }, "onError", 13,
         "joinConference"},
        {"guest join", false,
         [](KPEngineObj& e) { e.joinConferenceWithLocation("conf.example.com", 443, "1001", "Guest", ""); },
         "onCallConnected", 0, nullptr},
        {"guest join of an unknown meeting", false,
         [](KPEngineObj& e) { e.joinConferenceWithLocation("conf.example.com", 443, "7777", "Guest", ""); }, "onError",
         2001, "joinConferenceWithLocation"},
        {"guest join without a server", false,
         [](KPEngineObj& e) { e.joinConferenceWithLocation("", 443, "1001", "Guest", ""); }, "onError", 8,
         "joinConferenceWithLocation"},
        {"start a meeting", true,
         [](KPEngineObj& e) {
             e.launchConference("", KPSvcConferenceNameType::title, "Me", "", "", KPSvcCallType::conference, "Mine");
         },
         "onCallConnected", 0, nullptr},
        {"leave outside a call", true, [](KPEngineObj& e) { e.leaveConference(); }, "onError", 4, "leaveConference"},
        {"avatar download with no picture on the service", true,
         [](KPEngineObj& e) { e.downloadUserImage(uniqueTempPath("never-written.jpg")); }, "onError", 9,
         "downloadUserImage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for every row, this replaces both the engine and the delegate, so no row
        // inherits a call or a sign-in from the one before.
        SetUp();
        if (c.signedIn) signIn();
        // Drops the events of the sign-in, so the wait below can only find what the action caused.
        delegate->clear();
        c.act(*engine);
        KPEvent e = delegate->waitFor(c.event);
        ASSERT_EQ(e.name, c.event);
        if (e.error) {
            EXPECT_EQ(e.error->code, c.code);
        }
        if (e.error && c.action) {
            EXPECT_EQ(e.error->action, c.action);
        }
        // An ended call carries its code inside the call record and not in the event's own error
        // field, so it needs a check of its own.
        if (e.call && std::string(c.event) == "onCallEnd") {
            EXPECT_EQ(e.call->err->code, c.code);
        }
    }
}

TEST_F(KPMeeting, ConnectedMeetingReportsItsGroupParticipantsAndLayout) {
    // The test only compares the window handles as addresses, so nine distinct ints will do. They
    // are given before the join so that the first layout can already name them.
    void* tiles[9] = {};
    int views[9];
    for (int i = 0; i < 9; ++i) tiles[i] = &views[i];
    engine->setRemoteVideoWindow(tiles, 9);
    signIn();
    join("1001");
    EXPECT_EQ(delegate->waitFor("onParticipant").number, 4); // three others and us
    KPEvent layout = delegate->waitFor("onLayoutIndication");
    ASSERT_TRUE(layout.layout);
    ASSERT_EQ(layout.layout->sites.size(), 4u);
    EXPECT_EQ(layout.layout->sites[0]->name, "Alice");
    // Sites take the windows in order, the first site the first window. The local site comes last,
    // at index 3 behind the three others.
    EXPECT_EQ(layout.layout->sites[0]->window, tiles[0]);
    EXPECT_TRUE(layout.layout->sites[3]->is_local);
    EXPECT_EQ(delegate->waitFor("onHosterInfo").number, 0);
    EXPECT_FALSE(engine->isConferenceHoster());
    auto info = engine->getConferenceInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->confName, "Weekly review");
    EXPECT_EQ(engine->getDisplayName(), "Demo");

    engine->leaveConference();
    KPEvent end = delegate->waitFor("onCallEnd");
    ASSERT_TRUE(end.call && end.call->err);
    EXPECT_EQ(end.call->err->code, 0);
    EXPECT_EQ(end.call->conference_number, "1001");
    // After the call the engine still returns an info object, but one without a name, so callers
    // have to test the field and not only the pointer.
    EXPECT_EQ(engine->getConferenceInfo()->confName, std::nullopt);
}

TEST_F(KPMeeting, HostOfMeeting1002MayEndItAndSetChatOptions) {
    signIn();
    join("1002", "4321");
    // This account is the host of meeting 1002, so the number is 1. In meeting 1001 the same event
    // carries 0.
    EXPECT_EQ(delegate->waitFor("onHosterInfo").number, 1);
    EXPECT_TRUE(engine->isConferenceHoster());
    EXPECT_EQ(engine->setInConfChatOptions(KPChatOptionsType::publicOnly), 0);
    EXPECT_EQ(engine->getInConfChatOptions(), KPChatOptionsType::publicOnly);
    engine->terminateConference();
    // Ending the meeting for everyone gives the same code 0 as leaving it.
    EXPECT_EQ(delegate->waitFor("onCallEnd").call->err->code, 0);
}

TEST_F(KPMeeting, PointToPointCallRingsThenThePeerAnswers) {
    signIn();
    // For a point-to-point call the first argument names the person to reach and not a meeting.
    engine->joinConference("alice", "Me", "", KPSvcCallType::pointToPoint);
    KPEvent ringing = delegate->waitFor("onCallConnected");
    ASSERT_TRUE(ringing.call);
    EXPECT_EQ(ringing.call->svcCallType, KPSvcCallType::pointToPoint);
    // Being connected only means that it rings. The peer's answer is a separate event, which the
    // fast service sends after its peerAnswerMs of 20 ms.
    KPEvent answered = delegate->waitFor("onCallPeerConnected");
    ASSERT_TRUE(answered.call);
    EXPECT_EQ(answered.call->peer, "alice");
    engine->hangUp();
    // The event that ends the call still tells its type, so a listener can tell a hung-up call
    // from a meeting that was left.
    EXPECT_EQ(delegate->waitFor("onCallEnd").call->svcCallType, KPSvcCallType::pointToPoint);
}

TEST_F(KPMeeting, InvitationIsPresentedAndCanBeDeclined) {
    signIn();
    // The probe plays the calling side here. The action and the meeting number given to it have to
    // reach the delegate unchanged.
    probe().inviteToCall("1001", "Alice", KPSvcCallType::conference, KPSvcCallAction::present);
    KPEvent invited = delegate->waitFor("onJoinConferenceIndication");
    ASSERT_TRUE(invited.call);
    EXPECT_EQ(invited.call->svcCallAction, KPSvcCallAction::present);
    EXPECT_EQ(invited.call->conference_number, "1001");
    // The event comes even when the caller has no picture. Its text is then absent, not an empty
    // string.
    EXPECT_EQ(delegate->waitFor("onPeerImageUrl").text, std::nullopt);
    engine->declineIncommingCall("1001");
    EXPECT_EQ(probe().callCount("declineIncommingCall:"), 1u);
}

TEST_F(KPMeeting, UnknownVideoModeIsRefusedWithError17) {
    signIn();
    join("1001");
    EXPECT_EQ(engine->setVideoActive(0), 0);
    // A refused mode is reported twice with the same code, as the return value and as an onError
    // event, so a caller may rely on either.
    EXPECT_EQ(engine->setVideoActive(7), 17);
    KPEvent e = delegate->waitFor("onError");
    ASSERT_TRUE(e.error);
    EXPECT_EQ(e.error->code, 17);
    EXPECT_EQ(e.error->action, "setVideoActive");
}

// The first configured meeting is the 1001 that the test joins. It mutes the user on joining,
// allows audio only and passes the host role on 20 ms later, which sets off all the events below
// without any help from the probe.
class KPMutedMeeting : public EngineFixture {
    KPServiceConfig config() override {
        auto c = fastConfig();
        c.meetings[0].muteOnJoin = true;
        c.meetings[0].audioOnly = true;
        c.meetings[0].hostAfterMs = 20;
        return c;
    }
};

TEST_F(KPMutedMeeting, HostMutesUnmutesOnRequestHandsOverAndRefusesVideo) {
    signIn();
    join("1001");
    EXPECT_EQ(delegate->waitFor("onMicMutedShow").number, 1);
    EXPECT_TRUE(engine->remoteMuted());
    engine->requestRemoteUnmute(true);
    // The second argument counts matching events from the start of the recording, so 2 waits for
    // the unmuting and does not return the muting again.
    EXPECT_EQ(delegate->waitFor("onMicMutedShow", 2).number, 0);
    EXPECT_FALSE(engine->remoteMuted());
    EXPECT_EQ(delegate->waitFor("onHosterInfo", 2).number, 1); // the host role came to us
    // A request for video in an audio-only meeting gets 17, the same code as an unknown mode in
    // the test above.
    EXPECT_EQ(engine->setVideoActive(3), 17);
    EXPECT_EQ(delegate->waitFor("onError").error->action, "setVideoActive");
}

TEST_F(KPMeeting, ContentShareStartsAndEnds) {
    signIn();
    join("1001");
    engine->sendContent();
    KPEvent started = delegate->waitFor("onContent");
    ASSERT_TRUE(started.content);
    EXPECT_EQ(started.content->status, 1);
    EXPECT_EQ(started.content->dir, 0);
    engine->stopContent();
    // Start and end are both reported as onContent, so the second such event is the one that ends
    // the share; only the status tells them apart.
    EXPECT_EQ(delegate->waitFor("onContent", 2).content->status, 4);
}

// Turns the visitors of meeting 1001 back on, which the fast configuration switches off with a
// churnMs of 0, and adds an invitation to 1002 from Bob. Both tests below run with both settings
// and look only at the events they care about.
class KPLivelyMeeting : public EngineFixture {
    KPServiceConfig config() override {
        auto c = fastConfig();
        c.meetings[0].churnMs = 10;
        c.invitations.push_back({"1002", "Bob", 5, false, true, ""});
        return c;
    }
};

TEST_F(KPLivelyMeeting, ScriptedInvitationFollowsTheSignIn) {
    signIn();
    // Nothing asks for this invitation through the probe: the sign-in alone sets it off.
    KPEvent invited = delegate->waitFor("onJoinConferenceIndication");
    ASSERT_TRUE(invited.call);
    EXPECT_EQ(invited.call->conference_number, "1002");
    EXPECT_EQ(invited.call->peer, "Bob");
}

TEST_F(KPLivelyMeeting, VisitorsComeAndGo) {
    signIn();
    join("1001");
    EXPECT_EQ(delegate->waitFor("onSiteJoined").text, "Visitor 1");
    EXPECT_EQ(delegate->waitFor("onSiteLeft").text, "Visitor 1");
    ASSERT_TRUE(probe().waitForPendingEvents()); // the layout events that follow the departure
    std::vector<std::int32_t> counts;
    for (const auto& e : delegate->events())
        if (e.name == "onParticipant") counts.push_back(e.number);
    // Guards the range below, which would run past the end of a shorter list.
    ASSERT_GE(counts.size(), 3u);
    // Four at the join, five with the visitor, four again after the departure. Only the first
    // three counts are compared because further visitors may have come by now.
    EXPECT_EQ(std::vector<std::int32_t>(counts.begin(), counts.begin() + 3), (std::vector<std::int32_t>{4, 5, 4}));
}

TEST_F(KPMeeting, GuestHasAProfileOnlyDuringTheCall) {
    engine->joinConferenceWithLocation("conf.example.com", 443, "1001", "Visiting Guest", "");
    ASSERT_EQ(delegate->waitFor("onCallConnected").name, "onCallConnected");
    auto guest = engine->getUserInfo();
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->displayName, "Visiting Guest");
    // A guest has no account, hence the user id 0, but the device still gets an id of its own.
    EXPECT_EQ(guest->userId, 0u);
    EXPECT_NE(guest->deviceId, 0u);
    EXPECT_FALSE(engine->isConferenceHoster());
    engine->leaveConference();
    ASSERT_EQ(delegate->waitFor("onCallEnd").name, "onCallEnd");
    // With no account behind the guest, nothing is left to describe once the call is over, so the
    // profile is null.
    EXPECT_EQ(engine->getUserInfo(), nullptr);
}

// The invitation named "conference.example.com" whatever server the call was on, so opening
// the program's own invitation signed the user out: a link to another server than the one
// signed in to does. It names the call's own server: the one signed in to, or a guest's.
TEST_F(KPMeeting, TheInvitationNamesTheServerOfTheCall) {
    struct Case {
        const char* name;
        const char* server;
        bool guest;
        const char* host; // as the addresses write it
    };
    // An IPv6 address has to stand in brackets inside a URL, where a bare colon would introduce a
    // port. So "::1" is expected as "[::1]", while names and IPv4 addresses stay as they are.
    const Case cases[] = {
        {"signed in", "127.0.0.1", false, "127.0.0.1"},
        {"signed in over IPv6", "::1", false, "[::1]"},
        {"a guest", "guest.example", true, "guest.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one engine and one recording. Without this, the waits of a later row
        // would be met by the events of an earlier one.
        delegate->clear();
        if (c.guest) {
            engine->joinConferenceWithLocation(c.server, 443, "1001", "Visiting Guest", "");
        } else {
            engine->loginWithLocation(c.server, 443, "demo",
                                      engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
            ASSERT_EQ(delegate->waitFor("onLoginSucceed").name, "onLoginSucceed");
            engine->joinConference("1001", "Demo", "", KPSvcCallType::conference);
        }
        ASSERT_EQ(delegate->waitFor("onCallConnected").name, "onCallConnected");
        auto info = engine->getConferenceInfo();
        ASSERT_TRUE(info);
        const std::string host = c.host;
        // The same host goes into four forms: two web links, a bare number@host and a sip address.
        // The port 443 appears in none of them.
        EXPECT_EQ(info->softEndpointJoinUrl, "https://" + host + "/join?confid=1001");
        EXPECT_EQ(info->webJoinUrls, "https://" + host + "/webapp/#/join?confid=1001");
        EXPECT_EQ(info->hardEndpointJoinUrl, "1001@" + host);
        EXPECT_EQ(info->sipEndpointJoinUrls, "sip:1001@" + host);
        // The call has to be over before the sign-out, and the sign-out done before the next row,
        // which signs in to another server or joins as a guest.
        engine->leaveConference();
        ASSERT_EQ(delegate->waitFor("onCallEnd").name, "onCallEnd");
        if (!c.guest) {
            EXPECT_EQ(engine->logout(), 0);
        }
    }
}

TEST_F(KPMeeting, AvatarUploadThenDownloadWritesThePicture) {
    TempDir dir;
    {
        // The inner scope closes the stream, so the bytes are in the file before the engine reads
        // it.
        std::ofstream out(dir.file("me.jpg"), std::ios::binary);
        out << "JPEGDATA";
    }
    // The file exists, so 13 is about the sign-in alone. The next upload is signed in and gets 5
    // because its file does not exist.
    EXPECT_EQ(engine->uploadUserImage(dir.file("me.jpg")), 13); // signed out
    signIn();
    EXPECT_EQ(engine->uploadUserImage(dir.file("missing.jpg")), 5);
    EXPECT_EQ(engine->uploadUserImage(dir.file("me.jpg")), 0);
    EXPECT_EQ(delegate->waitFor("onUploadUserImageComplete").text, dir.file("me.jpg"));
    engine->downloadUserImage(dir.file("header.jpg"));
    EXPECT_EQ(delegate->waitFor("onDownloadUserImageComplete").text, dir.file("header.jpg"));
    std::ifstream in(dir.file("header.jpg"), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The picture went to the service and came back under another name, so equal bytes show that
    // neither step changed them.
    EXPECT_EQ(content, "JPEGDATA");
}

// The account's picture is its owner's alone, whatever the umask and also over a file that was
// readable by all; the service's own picture file is read only when it is a plain file.
TEST_F(KPMeeting, TheDownloadedPictureIsTheOwnersAloneAndOnlyAPlainFileIsServed) {
    TempDir dir;
    // A umask of 022 lets a new file be readable by everyone, and the existing file already is.
    // The 0600 expected below can therefore only come from the engine setting it. The umask
    // belongs to the whole process, so it is put back after the download.
    const mode_t previous = ::umask(022);
    std::ofstream(dir.file("header.jpg")) << "old picture";
    ::chmod(dir.file("header.jpg").c_str(), 0644);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // upload.
    std::ofstream(dir.file("me.jpg"), std::ios::binary) << "JPEGDATA";
    signIn();
    ASSERT_EQ(engine->uploadUserImage(dir.file("me.jpg")), 0);
    delegate->waitFor("onUploadUserImageComplete");
    engine->downloadUserImage(dir.file("header.jpg"));
    delegate->waitFor("onDownloadUserImageComplete");
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("header.jpg").c_str(), &info), 0);
    // The mask removes the file type from st_mode and leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A service whose account names a FIFO as its picture answers that it has none.
    ASSERT_EQ(::mkfifo(dir.file("avatar.fifo").c_str(), 0600), 0);
    // A second engine is needed because the avatar file is part of the configuration an engine is
    // built with. Opening a FIFO for reading normally blocks until someone writes to it, so the
    // service has to check the kind of file first or the download would hang.
    KPServiceConfig config = fastConfig();
    config.accounts.front().avatarFile = dir.file("avatar.fifo");
    auto other = std::make_shared<KPEngineObj>(config);
    auto heard = std::make_shared<RecordingDelegate>();
    other->setDelegate(heard);
    other->loginWithLocation("conf.example.com", 443, "demo",
                             other->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    ASSERT_EQ(heard->waitFor("onLoginSucceed").name, "onLoginSucceed");
    other->downloadUserImage(dir.file("fifo-header.jpg"));
    KPEvent refused = heard->waitFor("onError");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, KPSdkCode::kServerInvalid);
    // A refused download must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("fifo-header.jpg")));
}

TEST_F(KPMeeting, FeedbackUploadReportsProgressToOneHundred) {
    TempDir dir;
    std::ofstream(dir.file("feedback.zip")) << "zip";
    EXPECT_EQ(engine->uploadFeedbackFilesWithVersion(dir.file("feedback.zip"), "me", "text", "https://fb", "1.0"), 0);
    EXPECT_EQ(delegate->waitFor("onUploadFeedback", 2).number, 100);
    // There is no sign-in in this test, so the first recorded event is already the upload's own:
    // 50, then 100.
    EXPECT_EQ(delegate->events().front().number, 50);
    EXPECT_EQ(engine->uploadFeedbackFilesWithVersion(dir.file("none.zip"), "me", "text", "https://fb", "1.0"), 5);
    // The failed upload returns 5 and also sends a third progress event, with -1, so a listener
    // that only follows the events learns of it as well.
    EXPECT_EQ(delegate->waitFor("onUploadFeedback", 3).number, -1);
}

TEST_F(KPMeeting, QueriesFollowTheEngineState) {
    // No sign-in or call is needed here: switches and devices answer at once from the engine's own
    // state.
    engine->enableMic(false);
    EXPECT_FALSE(engine->micEnabled());
    engine->enableMic(true);
    EXPECT_TRUE(engine->micEnabled());
    engine->enableCamera(false);
    EXPECT_FALSE(engine->cameraEnabled());

    EXPECT_EQ(engine->getDevice(KPDeviceType::camera)->id, 21u);
    engine->setDevice(KPDeviceType::camera, 22);
    EXPECT_EQ(engine->getDevice(KPDeviceType::camera)->name, "USB Camera");
    engine->setDevice(KPDeviceType::camera, 999); // unknown: the device in use stays
    EXPECT_EQ(engine->getDevice(KPDeviceType::camera)->id, 22u);
    auto speakers = engine->getDevices(KPDeviceType::speaker);
    ASSERT_TRUE(speakers && speakers->size() == 2);
    EXPECT_EQ((*speakers)[0]->name, "Built-in Output");
    EXPECT_EQ((*speakers)[0]->category, 1); // built in

    auto lines = engine->getServerList("conf.example.com", 443, KPServerType::conference);
    // With no server list configured, the asked server comes back as the only line.
    ASSERT_TRUE(lines && lines->size() == 1);
    EXPECT_EQ((*lines)[0]->address, "conf.example.com");
    // An empty address gives no list at all, which callers have to tell apart from an empty one.
    EXPECT_EQ(engine->getServerList("", 0, KPServerType::conference), std::nullopt);
}

TEST_F(KPMeeting, PagesAndLayoutRequestsAnswerWithIndications) {
    signIn();
    join("1001");
    EXPECT_EQ(engine->getPageInfo()->pagesNumber, 1);
    // Four participants fit on one page, so page 2 does not exist and is refused.
    EXPECT_EQ(engine->setPage(2), KPSdkCode::kBadParameter);
    EXPECT_EQ(engine->setPage(1), KPSdkCode::kSuccess);
    // The first onPageInfo came with the join, so the second belongs to the page just set.
    delegate->waitFor("onPageInfo", 2); // the page's layout
    auto request = std::make_shared<KPLayoutRequest>();
    request->mode = 1;
    request->max_type = 401;
    // The join has already produced a layout. Counting first makes the wait below look for one
    // more than those recorded so far.
    const auto before = delegate->count("onLayoutIndication");
    engine->setLayout(request);
    KPEvent e = delegate->waitFor("onLayoutIndication", before + 1);
    ASSERT_TRUE(e.layout);
    EXPECT_EQ(e.layout->mode, 1);
}

using KPManualMeeting = ManualClockFixture;

// The sites render into the windows the engine was last given, and a layout names them. When the
// application gives other windows during a meeting, the layout follows again with them (alone:
// the people and pages have not changed); when the windows end as they were, nothing follows.
TEST_F(KPManualMeeting, OtherRenderWindowsDuringAMeetingBringTheLayoutNamingThem) {
    // The engine keeps the addresses of these ints as its windows, so the arrays have to live
    // until the end of the test.
    int inCallViews[9], stripViews[9], otherViews[9];
    auto handles = [](int* views) {
        std::vector<void*> list;
        for (int i = 0; i < 9; ++i) list.push_back(&views[i]);
        return list;
    };
    const std::vector<void*> inCall = handles(inCallViews), strip = handles(stripViews), other = handles(otherViews);
    engine->setRemoteVideoWindow(inCall.data(), 9);
    signIn();
    join("1001");

    struct Case {
        const char* what;
        std::vector<std::vector<void*>> given; // in this order, before the engine answers
        const std::vector<void*>* named;        // the windows the layout that follows names; null: none
    };
    // The order of the rows matters, as each starts with the windows the row before left in use:
    // the first ends with the in-call windows, the second with the strip, the third goes to the
    // in-call ones and back to the strip, the fourth ends with the in-call ones again. Moving a
    // row changes what counts as a change.
    const Case cases[] = {
        {"the same windows again", {inCall}, nullptr},
        {"other windows", {strip}, &strip},
        {"other windows and back before the answer", {inCall, strip}, nullptr},
        {"two changes before the answer", {other, inCall}, &inCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate->clear();
        // The clock stands still between these calls, so the engine sees all the changes of a row
        // before it answers any of them.
        for (const auto& windows : c.given) engine->setRemoteVideoWindow(windows.data(), 9);
        answer();
        // An exact count: two changes before the answer still bring one layout, and it names the
        // windows given last.
        ASSERT_EQ(delegate->count("onLayoutIndication"), c.named ? 1u : 0u);
        EXPECT_EQ(delegate->count("onParticipant"), 0u);
        EXPECT_EQ(delegate->count("onPageInfo"), 0u);
        if (!c.named) continue;
        auto layout = delegate->waitFor("onLayoutIndication").layout;
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->sites.size(), 4u);
        const char* names[] = {"Alice", "Bob", "Carol"};
        // The sites keep their order and only the windows change, so site i has to name window i
        // of the new set.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(layout->sites[i]->name, names[i]);
            EXPECT_EQ(layout->sites[i]->window, (*c.named)[i]);
        }
        EXPECT_TRUE(layout->sites[3]->is_local);
    }

    // Outside a meeting there is no layout to tell.
    engine->leaveConference();
    // Lets the end of the call arrive before the recording is cleared.
    answer();
    delegate->clear();
    // The last row left the in-call windows in use, so these really are different ones. The
    // silence is due to the missing meeting and not to windows that stayed the same.
    engine->setRemoteVideoWindow(strip.data(), 9);
    answer();
    EXPECT_EQ(delegate->count("onLayoutIndication"), 0u);
}

} // namespace
