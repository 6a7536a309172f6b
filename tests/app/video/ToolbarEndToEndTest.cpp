// The tool bar and the conference notices end to end with the simulated service: signed in as
// demo, a joined meeting opens the in-call window through the bridge's reaction, and a person
// works it through the console display (click, paste); the example in-call service file's
// timeline, on the engine's manual clock, brings its caption, recording badge and waiting
// participants.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/Parameter.h"
#include "platform/ui/Console.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using ToolbarEndToEnd = incalltest::InCallEndToEndTest;

TEST_F(ToolbarEndToEnd, InMeeting1001APersonMutesCopiesTheLinkAndLeaves) {
    auto view = join("1001");
    auto& sdk = kpsdk::shared();
    ASSERT_TRUE(sdk.kp_micEnabled());
    // The floating small video sits over the tool bar's left end: the person minimises it first.
    console("click miniBtn");
    console("click muteBtn");
    EXPECT_FALSE(sdk.kp_micEnabled());
    EXPECT_EQ(view->muteBtn()->title(), localized("video.unmute"));
    console("click muteBtn");
    EXPECT_TRUE(sdk.kp_micEnabled());
    EXPECT_EQ(view->muteBtn()->title(), localized("video.mute"));

    console("click confInfoBtn");
    EXPECT_FALSE(view->confInfoView()->isHidden());
    EXPECT_EQ(view->confInfoView()->confNumberValue()->stringValue(), "1001");
    console("click confLinkBtn");
    // The link names the server signed in to, so opening it does not sign the user out.
    EXPECT_NE(console("paste").find("pasteboard: \"https://srv.example/join?confid=1001\""), std::string::npos);

    // Not the host: the leave prompt, whose confirmation leaves the meeting.
    console("click callendBtn");
    ASSERT_TRUE(view->toolbar().leaveWindow()->window()->isVisible());
    console("click thirdBtn");
    EXPECT_EQ(probe().callCount("leaveConference"), 1u);
}

// "More" opens the panel of the secondary commands. With rename and the audio-only switch
// permitted, those two are its items; the small video's reopener joins them once the small video
// is minimised, while the vote and the grouping page wait for an invitation and a host. Each
// command closes the panel as it acts.
TEST_F(ToolbarEndToEnd, TheMorePanelHoldsTheSecondaryCommandsAndEachClosesIt) {
    Parameter::saveParameterWithBool(true, Parameter::sitenameIsChangeable);
    Parameter::saveParameterWithBool(true, Parameter::switchingToAudioConference);
    auto view = join("1001");
    const char* const secondary[] = {"switchAudioBtn", "changeNameBtn", "showLocalBtn", "voteBtn", "groupBtn"};
    for (const char* item : secondary) {
        EXPECT_NE(view->menuViewBg()->viewWithIdentifier(item), nullptr) << item;
        EXPECT_EQ(view->buttomViewBg()->viewWithIdentifier(item), nullptr) << item;
    }
    const auto items = [&secondary](const std::string& printed) {
        std::vector<std::string> named;
        for (const char* item : secondary)
            if (printed.find(std::string(" #") + item + " ") != std::string::npos) named.push_back(item);
        return named;
    };
    using Items = std::vector<std::string>;

    std::string out = console("click moreBtn");
    EXPECT_NE(out.find("+   View #menuViewBg\n"), std::string::npos) << out;
    EXPECT_EQ(items(out), (Items{"switchAudioBtn", "changeNameBtn"})) << out;
    probe().programText("getDisplayName", "Alice");
    out = console("click changeNameBtn");
    EXPECT_TRUE(view->menuViewBg()->isHidden()) << out;
    EXPECT_FALSE(view->changeNameViewBg()->isHidden()) << out;
    EXPECT_EQ(view->changeNameViewBg()->renameTf()->stringValue(), "Alice");
    console("click cancelBtn");

    console("click miniBtn"); // the small video minimised: its reopener is a command of the panel
    EXPECT_EQ(items(console("click moreBtn")), (Items{"switchAudioBtn", "changeNameBtn", "showLocalBtn"}));
    console("click showLocalBtn");
    EXPECT_TRUE(view->menuViewBg()->isHidden());
    EXPECT_TRUE(windowCenter::shared().getLocalWC().value()->window()->isVisible());

    console("click moreBtn");
    out = console("click switchAudioBtn");
    EXPECT_TRUE(view->menuViewBg()->isHidden()) << out;
    EXPECT_FALSE(view->audioViewBg()->isHidden()) << out;
}

// The one in-call view keeps the tool bars as the last call left them, so a call after the first
// opens with them hidden: one console, as a person keeps it over both calls, says so where the
// window opens, and a click on the mute button brings them back as one line and the click's own
// change, not both bars line by line.
TEST_F(ToolbarEndToEnd, ACallAfterTheFirstOpensWithTheBarsHiddenAndTheConsoleSaysSo) {
    std::stringstream in;
    std::ostringstream out;
    pf::ui::Console display(in, out, pf::ui::Console::Mode::script);
    const auto typed = [&](const std::string& lines) {
        out.str("");
        in.clear();
        in.str(lines);
        EXPECT_EQ(display.run(), 0) << out.str();
        return out.str();
    };
    auto view = join("1001");
    const std::string first = typed("wait 11000\nclick callendBtn\nclick thirdBtn\n");
    EXPECT_NE(first.find("(tool bars hidden: topViewBg, buttomViewBg)\n"), std::string::npos) << first;
    // The engine ends the call from its own thread: its end is waited for, as a person at the
    // real clock waits for the home window.
    settle();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return !BoolClass::getIsInMeeting(); }, qvtest::kPatienceMs))
        << first;
    // The bars hide 10 s after they were last shown, also after the call has ended.
    typed("wait 11000\n");

    join("1002*4321");
    ASSERT_TRUE(view->buttomViewBg()->isHidden());
    const std::string second = typed("click muteBtn\n");
    const std::size_t click = second.find("> click muteBtn\n");
    ASSERT_NE(click, std::string::npos) << second;
    const std::string opened = second.substr(0, click), clicked = second.substr(click);
    EXPECT_NE(opened.find("opened:\nWindow \"Board meeting\" key main\n"), std::string::npos) << second;
    EXPECT_NE(opened.find("(tool bars hidden: topViewBg, buttomViewBg)\n"), std::string::npos) << second;
    EXPECT_EQ(opened.find("#muteBtn"), std::string::npos) << second;

    EXPECT_NE(clicked.find("(tool bars back: topViewBg, buttomViewBg)\n"), std::string::npos) << second;
    for (const char* changed : {"-     QNSTAnswerButton #muteBtn \"", "+     QNSTAnswerButton #muteBtn \""})
        EXPECT_NE(clicked.find(changed), std::string::npos) << changed << "\n" << second;
    std::size_t lines = 0, changedLines = 0;
    for (std::size_t at = clicked.find('\n'); at != std::string::npos; at = clicked.find('\n', at + 1)) {
        if (at + 1 == clicked.size()) break;
        ++lines;
        if (clicked.compare(at + 1, 2, "- ") == 0 || clicked.compare(at + 1, 2, "+ ") == 0) ++changedLines;
    }
    std::cout << "click muteBtn in the second call: " << lines << " lines, " << changedLines << " changed\n";
    EXPECT_LE(changedLines, 6u) << second;
}

TEST_F(ToolbarEndToEnd, TheExampleTimelineBringsACaptionARecordingBadgeAndWaitingParticipants) {
    // The waiting participants show to the host only; in the example the user becomes the host
    // after they arrive, so here the user hosts from the start.
    ASSERT_NO_FATAL_FAILURE(
        useExampleMeetings([](std::vector<KPServiceMeeting>& meetings) { meetings.front().host = "demo"; }));
    probe().useManualClock();
    auto view = join("5501");
    EXPECT_TRUE(view->messageView()->isHidden());
    struct Step {
        int atMs;
        std::shared_ptr<pf::ui::View> (VideoHomeViewController::*shown)() const;
    };
    const Step steps[] = {{5000, &VideoHomeViewController::messageView},
                          {10000, &VideoHomeViewController::recordView},
                          {70000, &VideoHomeViewController::holdBg}};
    int now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(step.atMs - 1 - now)));
        settle();
        EXPECT_TRUE(((*view).*step.shown)()->isHidden());
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(1)));
        settle();
        EXPECT_FALSE(((*view).*step.shown)()->isHidden());
        now = step.atMs;
    }
    EXPECT_EQ(view->messageField()->stringValue(), "Welcome to the all-hands meeting");
    EXPECT_EQ(view->numberTitle()->stringValue(), "3");
}

TEST_F(ToolbarEndToEnd, PageButtonsTurnWithinTheStoredPagesAndWaitForTheFirst) {
    ASSERT_NO_FATAL_FAILURE(useExampleMeetings(incalltest::withoutTimelines));
    auto view = join("5501"); // 19 others, nine a page
    const InCallTiles& tiles = view->tiles();
    ASSERT_NE(tiles.pageInfo(), nullptr);
    ASSERT_EQ(tiles.pageInfo()->pagesNumber, 3);
    auto pagesAsked = [this] {
        std::vector<std::string> asked;
        for (const auto& call : probe().calls())
            if (call.selector == "setPage:") asked.push_back(call.arguments.at(0));
        return asked;
    };
    probe().clearCalls();
    console("click rightPageBtn");
    console("click rightPageBtn");
    EXPECT_EQ(tiles.pageInfo()->currentPage, 3);
    EXPECT_TRUE(view->rightPageBtn()->isHidden());
    view->toolbar().buttonMethod(view->rightPageBtn().get()); // on the last page: nothing
    console("click leftPageBtn");
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"2", "3", "2"}));
    EXPECT_EQ(tiles.pageInfo()->currentPage, 2);

    // Before the first page information nothing is asked, whatever the SDK answers now.
    view->tiles().setPageInfoForTesting(nullptr);
    probe().clearCalls();
    view->toolbar().buttonMethod(view->leftPageBtn().get());
    view->toolbar().buttonMethod(view->rightPageBtn().get());
    EXPECT_EQ(probe().callCount("getPageInfo"), 2u);
    EXPECT_TRUE(pagesAsked().empty());
}

} // namespace
