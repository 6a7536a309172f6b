// The share picker as a participant uses it, through the automation layer on the manual clock,
// with two configured screens, the recording SDK stand-in's three windows and a stand-in
// in-call view that notes each share with what had happened by then: the choice's state
// machine, the order of the share's steps, an empty application choice, the reset on any
// window's close, the double click and the title's language.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/bridge/BridgeArea.h"
#include "app/call/CallArea.h"
#include "app/call/ShareContentItem.h"
#include "app/call/ShareContentManagerWindow.h"
#include "app/core/EngineHooks.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Event.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/app/core/FakeInCallView.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

namespace automation = pf::ui::automation;
using Window = windowCenter::Window;
using State = QNSTAnswerButtonState;
using Lines = std::vector<std::string>;

// What the engine had been told, and what was stored, when a share reached the in-call view.
struct ShareMoment {
    std::string share; // "screen <number>" or "window <title>"
    Lines engineCalls; // the content settings' calls so far, with their arguments
    std::optional<bool> storedSound;
    bool pickerVisible = false;
};

class RecordingInCallView : public coretest::FakeInCallView {
public:
    static std::shared_ptr<RecordingInCallView> create() {
        return std::shared_ptr<RecordingInCallView>(new RecordingInCallView());
    }
    void shareScreen(std::int32_t number) override { note("screen " + std::to_string(number)); }
    void shareApplication(std::shared_ptr<KPContentSourceInfo> source) override {
        note("window " + (source ? source->windowTitle.value_or("?") : std::string("(none)")));
    }
    std::vector<ShareMoment> shares;

private:
    RecordingInCallView() : FakeInCallView(std::make_shared<coretest::StepLog>()) {}
    void note(std::string share) {
        ShareMoment moment{std::move(share), {}, std::nullopt, false};
        for (const auto& call : kpsdk::shared().getKPEngine()->probe().calls())
            if (call.selector == "setVirtualDeviceUID:" || call.selector == "enableContentHighFPS:" ||
                call.selector == "enableContentAudio:")
                moment.engineCalls.push_back(call.selector +
                                             (call.arguments.empty() ? "" : call.arguments[0]));
        if (auto stored = toolsFile::getPlistParameter(Parameter::enableContentAudio))
            moment.storedSound = stored->asBool();
        auto picker = windowCenter::shared().get(Window::shareContentManagerWindow);
        moment.pickerVisible = picker && picker.value()->window()->isVisible();
        shares.push_back(std::move(moment));
    }
};

class ShareContentManagerWindowTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        // Small pictures on the screens keep the captures quick.
        pf::ui::Screen::configure(
            {{{0, 0, 1440, 900}, {}, 0, 1, "one", pf::ui::Screen::testPattern(72, 45)},
             {{1440, 0, 1920, 1080}, {}, 0, 1, "two", pf::ui::Screen::testPattern(64, 36)}});
        registerBridgeArea();
        registerCallArea();
        m_inCall = RecordingInCallView::create();
        (void)windowCenter::shared().registerFactory(Window::videoHomeWindow, [this] {
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            controller->setContentViewController(m_inCall);
            return controller;
        });
        m_picker = windowCenter::shared().getShareContentManagerWindow<ShareContentManagerWindow>().value();
        probe().clearCalls();
    }
    void TearDown() override {
        m_picker.reset();
        m_inCall.reset();
        ApplicationWindowsTest::TearDown();
    }

    // As the in-call view's share button opens it.
    void open() {
        m_picker->window()->makeKeyAndOrderFront();
        m_picker->getscreenCaptures();
        drain();
    }
    std::shared_ptr<QNSTAnswerButton> shareBtn() const { return m_picker->shareBottomView()->shareBtn(); }
    std::shared_ptr<pf::ui::CollectionView> screens() const {
        return m_picker->shareScreenView()->screenCollectionView();
    }
    std::shared_ptr<pf::ui::CollectionView> windows() const {
        return m_picker->shareApplicationView()->applicationCollectionView();
    }
    static std::int32_t screenNumber(std::size_t position) {
        return static_cast<std::int32_t>(pf::ui::Screen::screens().at(position)->displayId());
    }
    std::string windowTitle(std::size_t position) const {
        return m_picker->shareApplicationView()->captureList().at(position)->windowTitle.value_or("");
    }
    static void select(const char* list, int position) {
        auto chosen = automation::selectRow(list, position);
        ASSERT_TRUE(chosen.ok()) << chosen.error().message;
    }
    static void click(const char* name) {
        auto clicked = automation::click(name);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    }
    std::vector<std::string> sharesMade() const {
        std::vector<std::string> made;
        for (const auto& moment : m_inCall->shares)
            made.push_back(moment.share);
        return made;
    }

    std::shared_ptr<RecordingInCallView> m_inCall;
    std::shared_ptr<ShareContentManagerWindow> m_picker;
};

TEST_F(ShareContentManagerWindowTest, OpeningShowsBothListsWithNothingChosenAndTheOptionsOff) {
    auto window = m_picker->window();
    EXPECT_EQ(window->level(), 3);
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
    EXPECT_FALSE(window->isStandardButtonHidden(pf::ui::WindowButton::close));
    EXPECT_EQ(m_picker->winTitleLb()->stringValue(),
              LanguageTool::localizedString("chooseShareContent", "video"));

    // A screen shared with both options on; the next opening shows none of it.
    open();
    EXPECT_EQ(shareBtn()->buttonState(), State::disabled);
    EXPECT_EQ(screens()->numberOfItems(0), 2);
    EXPECT_EQ(windows()->numberOfItems(0), 3);
    select("screenCollectionView", 1);
    click("shareAudioBtn");
    click("fluencyBtn");
    click("shareBtn");
    EXPECT_FALSE(window->isVisible());
    open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_picker->shareBottomView()->shareAudioBtn()->state(), 0);
    EXPECT_EQ(m_picker->shareBottomView()->fluencyBtn()->state(), 0);
    EXPECT_TRUE(screens()->selectionIndexPaths().empty());
    EXPECT_TRUE(windows()->selectionIndexPaths().empty());
    EXPECT_EQ(shareBtn()->buttonState(), State::disabled);
    EXPECT_FALSE(automation::click("shareBtn").ok()); // a disabled Share takes no click
    EXPECT_EQ(sharesMade(), Lines{"screen " + std::to_string(screenNumber(1))});

    // Opened again while a choice stands: the lists look unselected, the choice and Share stay.
    select("screenCollectionView", 0);
    open();
    EXPECT_TRUE(screens()->selectionIndexPaths().empty());
    EXPECT_EQ(shareBtn()->buttonState(), State::normal);
    click("shareBtn");
    EXPECT_EQ(sharesMade().back(), "screen " + std::to_string(screenNumber(0)));
}

TEST_F(ShareContentManagerWindowTest, AShareTellsTheEngineStoresTheSoundChoiceThenSharesAndHides) {
    struct Case {
        const char* name;
        bool sound, fluency, application;
    };
    const Case cases[] = {{"screen, sound and fluency", true, true, false},
                          {"window, neither option", false, false, true},
                          {"window, sound only", true, false, true},
                          {"screen, fluency only", false, true, false}};
    const std::string uid = "setVirtualDeviceUID:" + InfoDictionary::audioDeviceUID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        probe().clearCalls();
        m_inCall->shares.clear();
        if (c.application)
            select("applicationCollectionView", 2);
        else
            select("screenCollectionView", 1);
        EXPECT_EQ(shareBtn()->buttonState(), State::normal);
        if (c.sound) click("shareAudioBtn");
        if (c.fluency) click("fluencyBtn");
        click("shareBtn");

        ASSERT_EQ(m_inCall->shares.size(), 1u);
        const ShareMoment& moment = m_inCall->shares[0];
        EXPECT_EQ(moment.share,
                  c.application ? "window " + windowTitle(2) : "screen " + std::to_string(screenNumber(1)));
        EXPECT_EQ(moment.engineCalls,
                  (Lines{uid, std::string("enableContentHighFPS:") + (c.fluency ? "true" : "false"),
                         std::string("enableContentAudio:") + (c.sound ? "true" : "false")}));
        EXPECT_EQ(moment.storedSound, c.sound);
        EXPECT_TRUE(moment.pickerVisible); // hidden only after the share
        EXPECT_EQ(m_picker->screenID(), 0);
        EXPECT_EQ(m_picker->appInfo(), nullptr);
        EXPECT_EQ(m_picker->isChooseScreen(), !c.application); // a share leaves the kind alone
        EXPECT_EQ(shareBtn()->buttonState(), State::disabled);
        EXPECT_FALSE(m_picker->window()->isVisible());
    }
}

TEST_F(ShareContentManagerWindowTest, TheLastChoiceIsSharedAndAClosedWindowClearsIt) {
    open();
    // A screen, then a window: the window is shared and the screen list shows no selection.
    select("screenCollectionView", 1);
    select("applicationCollectionView", 0);
    EXPECT_TRUE(screens()->selectionIndexPaths().empty());
    EXPECT_EQ(m_picker->screenID(), 0);
    EXPECT_FALSE(m_picker->isChooseScreen());
    click("shareBtn");
    EXPECT_EQ(sharesMade(), Lines{"window " + windowTitle(0)});

    // A window, then a screen: the screen is shared; the window stays in appInfo until a close.
    open();
    select("applicationCollectionView", 1);
    const auto chosenWindow = m_picker->appInfo();
    select("screenCollectionView", 0);
    EXPECT_TRUE(windows()->selectionIndexPaths().empty());
    EXPECT_TRUE(m_picker->isChooseScreen());
    EXPECT_EQ(m_picker->screenID(), screenNumber(0));
    click("shareBtn");
    EXPECT_EQ(sharesMade().back(), "screen " + std::to_string(screenNumber(0)));
    EXPECT_EQ(m_picker->appInfo(), chosenWindow);

    // Any other window closing clears the choice and disables Share until the next choice.
    open();
    select("applicationCollectionView", 1);
    auto other = pf::ui::Window::create({0, 0, 200, 100});
    other->makeKeyAndOrderFront();
    other->close();
    drain();
    EXPECT_EQ(m_picker->appInfo(), nullptr);
    EXPECT_EQ(m_picker->screenID(), 0);
    EXPECT_FALSE(m_picker->isChooseScreen());
    EXPECT_EQ(shareBtn()->buttonState(), State::disabled);

    // With a window to share but none chosen, the options still reach the engine and nothing
    // is shared: the picker stays open and Share as it was.
    probe().clearCalls();
    m_picker->sendAction();
    EXPECT_EQ(sharesMade().size(), 2u);
    EXPECT_EQ(probe().callCount("setVirtualDeviceUID:"), 1u);
    EXPECT_EQ(probe().callCount("enableContentAudio:"), 1u);
    EXPECT_TRUE(m_picker->window()->isVisible());
    EXPECT_EQ(shareBtn()->buttonState(), State::disabled);
}

TEST_F(ShareContentManagerWindowTest, ADoubleClickedScreenIsSharedAtOnceWithTheOptionsAsSet) {
    open();
    click("shareAudioBtn");
    auto item = std::dynamic_pointer_cast<ShareContentItem>(screens()->item({0, 1}));
    ASSERT_NE(item, nullptr);
    pf::ui::Event press;
    press.clickCount = 2;
    item->view()->mouseDown(press);
    drain();
    ASSERT_EQ(m_inCall->shares.size(), 1u);
    EXPECT_EQ(m_inCall->shares[0].share, "screen " + std::to_string(screenNumber(1)));
    EXPECT_EQ(m_inCall->shares[0].storedSound, true);
    EXPECT_FALSE(m_picker->window()->isVisible());
}

TEST_F(ShareContentManagerWindowTest, ALanguageChangeRereadsOnlyTheTitle) {
    open();
    const std::string heading = m_picker->screenLb()->stringValue();
    LanguageTool::setUserlanguage("zh-Hans");
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification, nullptr);
    drain();
    EXPECT_EQ(m_picker->winTitleLb()->stringValue(), "选择共享内容");
    EXPECT_EQ(m_picker->screenLb()->stringValue(), heading);
}

} // namespace
