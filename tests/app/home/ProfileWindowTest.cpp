// The profile window through the automation layer: the stored profile and the settings'
// switches, the self-service link by the server's version, the rename rules (the name filter,
// commits by Return and by a click in the window, refusals of the service), the entries that
// open the change-password window, and the sign-out asked on the home window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccountFixture.h"
#include "platform/ui/Alert.h"
#include "platform/web/Workspace.h"

namespace hometest {
namespace {

using Lines = std::vector<std::string>;
using Window = windowCenter::Window;

// A window of the registry that notes when it is ordered out.
class RecordingContent : public pf::ui::ViewController {
public:
    explicit RecordingContent(std::string name) : m_name(std::move(name)) {}
    void loadView() override { setView(pf::ui::View::create({0, 0, 200, 100})); }
    // Appends to the list shared by the recording windows, so one comparison of calls() shows both
    // which windows went out and in what order.
    void viewWillDisappear() override { calls().push_back(m_name + " out"); }

private:
    std::string m_name;
};

// A window that records "<name> out"; a marker (a child window) gets an identifier of its own.
enum class Role { registry, marker };
// The role changes only the window's identifier. With the name "homeWindow" a marker is identified
// as "homeWindowMarker", so a lookup by identifier does not confuse it with the real window, yet
// it still records "homeWindow out".
std::shared_ptr<pf::ui::Window> recordingWindow(const std::string& name, Role role = Role::registry) {
    auto window = pf::ui::Window::create({600, 100, 200, 100});
    window->setIdentifier(role == Role::marker ? name + "Marker" : name);
    window->setContentViewController(std::make_shared<RecordingContent>(name));
    return window;
}

// Helpers that act on the profile window through identifiers and screen points, as a person would.
// The tests call setUserInfo() themselves when a case needs the window to read the stored values
// again.
class ProfileWindowTest : public AccountTest {
protected:
    // Opens the rename, types `typed` into the name as a person does.
    static void rename(const std::string& typed) {
        // A failed ASSERT here returns from this helper alone; the test that called it goes on, so
        // its later checks may fail too.
        ASSERT_TRUE(pf::ui::automation::click("changeNameBtn").ok());
        // The typed text takes the place of the old name instead of extending it. The rename test
        // depends on this when it expects the service to receive exactly what was typed.
        ASSERT_TRUE(pf::ui::automation::type("disPlayNameTF", typed).ok());
    }
    // A click on the profile window's own background, away from its controls.
    static void clickBackground(const UserInfoWC& profile) {
        // The point lies six units in from the frame's minimum corner, in the coordinates that
        // frame() and clickAt() share. Anything a test adds to the window has to stay clear of
        // that corner, or the click lands on it instead of the background.
        const pf::ui::Rect frame = const_cast<UserInfoWC&>(profile).window()->frame();
        ASSERT_TRUE(pf::ui::automation::clickAt({frame.minX() + 6, frame.minY() + 6}).ok());
    }
    // Reduces the picture to a short text that a case table can hold. A picture from a file is
    // told by its pixel size, so the test pictures need sizes that differ: 30 by 20 gives "file
    // 30x20".
    static std::string avatar(const UserInfoWC& profile) {
        auto image = profile.headImg()->image();
        if (!image) return "none";
        if (image->name() == UserInfoWC::kDefaultAvatar || image->name() == "image_defaultuser")
            return "default";
        return "file " + std::to_string(image->pixelsWide()) + "x" + std::to_string(image->pixelsHigh());
    }
};

TEST_F(ProfileWindowTest, ShowsTheStoredProfileBesideTheHomeWindow) {
    // Seven of the eight fields compared below get a value. The job title is left out on purpose,
    // so its field has to come out empty.
    const std::pair<const char*, const char*> stored[] = {{Parameter::userDisplayName, "Demo User"},
                                                          {Parameter::username, "demo"},
                                                          {Parameter::userCellphone, "13800000000"},
                                                          {Parameter::userTelephone, "010-1234"},
                                                          {Parameter::userEmail, "demo@example.com"},
                                                          {Parameter::dept, "Sales"},
                                                          {Parameter::org, "Quorvane"}};
    for (auto [key, value] : stored)
        Parameter::saveParameterWithString(value, key);
    // The values are stored before the window opens, so its first appearance has to show them
    // without another call to setUserInfo().
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    auto window = shown->window();
    EXPECT_TRUE(window->isKeyWindow());
    // Being a child of the home window matters beyond placement: the sign-out test expects the
    // profile to disappear together with its parent.
    EXPECT_EQ(window->parentWindow(), windowCenter::shared().get(Window::homeWindow).value()->window());
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::close));
    // The fields are gathered into one list so that a failure prints them side by side. The order
    // here has to match the expected list below, which ends with the title.
    const Lines values = {shown->disPlayNameTF()->stringValue(),  shown->accoutLb()->stringValue(),
                          shown->cellPhoneValue()->stringValue(), shown->telePhoneValue()->stringValue(),
                          shown->mailValue()->stringValue(),      shown->departmentValue()->stringValue(),
                          shown->companyValue()->stringValue(),   shown->titleValue()->stringValue()};
    EXPECT_EQ(values, (Lines{"Demo User", "demo", "13800000000", "010-1234", "demo@example.com", "Sales",
                             "Quorvane", ""}));
    // The name is plain text until the rename button is clicked; the name field test checks the
    // other half of this rule.
    EXPECT_FALSE(shown->disPlayNameTF()->isEditable());
    EXPECT_EQ(shown->cellPhoneLb()->stringValue(), "Mobile");
    EXPECT_EQ(shown->logOutView()->title()->stringValue(), "Sign Out");
    EXPECT_EQ(shown->logOutView()->title()->textColor(), pf::ui::Color::rgb255(255, 47, 68));
    EXPECT_TRUE(shown->logOutView()->rightImg()->isHidden());
    // Both the self-service and the change-password entries turn blue under the pointer.
    ASSERT_TRUE(pf::ui::automation::hover("changePasswordView").ok());
    EXPECT_EQ(shown->changePasswordView()->title()->textColor(), pf::ui::Color::rgb255(67, 129, 255));

    // The language follows the notification.
    useLanguage("zh-Hans");
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(shown->logOutView()->title()->stringValue(), "退出登录");
}

TEST_F(ProfileWindowTest, TheEntriesAndTheRenameButtonFollowTheServicesSwitches) {
    struct Case {
        const char* name;
        // nullopt leaves the key out of the file. Only a stored Boolean false hides a control: a
        // missing key and the string "false" both leave it showing, so a damaged setting does not
        // take an entry away.
        std::optional<pf::Value> stored;
        bool hidden;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"not a Boolean", pf::Value("false"), false},
        {"false", pf::Value(false), true},
        {"true", pf::Value(true), false},
    };
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty settings file, since a value left by the case before would turn
        // "missing" into something else. Removing a file that is not there is no error.
        std::filesystem::remove(toolsFile::parameterFile().value());
        // The three switches get the same value, which is why one expected flag serves the two
        // entries and the rename button.
        for (const char* key : {Parameter::visitSelfServicePortal, Parameter::passwordChangeEnabled,
                                Parameter::sitenameIsChangeable})
            if (c.stored) toolsFile::savePlistFile(*c.stored, key);
        // Makes the open window read the settings again; without it the controls would still show
        // the previous case.
        shown->setUserInfo();
        EXPECT_EQ(shown->selfServerView()->isHidden(), c.hidden);
        EXPECT_EQ(shown->changePasswordView()->isHidden(), c.hidden);
        EXPECT_EQ(shown->changeNameBtn()->isHidden(), c.hidden);
    }
}

TEST_F(ProfileWindowTest, TheAvatarIsTheStoredPictureAndTheOverlayFollowsThePointer) {
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    // The place where the profile looks for the stored avatar; each case puts this one file into a
    // different state.
    const auto header = documents() / "header.jpg";
    // The cases run in order on the same file. An empty file exists but holds no picture, so it
    // has to fall back to the default just as a missing one does.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* avatar;
    } cases[] = {
        {"no file", [&] { std::filesystem::remove(header); }, "default"},
        {"empty file", [&] { std::ofstream(header).close(); }, "default"},
        {"a picture",
         [&] {
             // The case before left an empty header.jpg, and copy_file reports an error for an
             // existing target unless overwriting is asked for.
             std::filesystem::copy_file(pictureFile("p.jpg", 30, 20), header,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "file 30x20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        shown->setUserInfo();
        EXPECT_EQ(avatar(*shown), c.avatar);
    }
    // The overlay and its button start hidden, appear together when the pointer enters the picture
    // and go together when it moves to another control.
    EXPECT_TRUE(shown->toastBg()->isHidden());
    EXPECT_EQ(shown->toastBg()->layer()->cornerRadius(), 24);
    ASSERT_TRUE(pf::ui::automation::hover("headImg").ok());
    EXPECT_FALSE(shown->toastBg()->isHidden());
    EXPECT_FALSE(shown->changeHeadImgBtn()->isHidden());
    ASSERT_TRUE(pf::ui::automation::hover("logOutView").ok());
    EXPECT_TRUE(shown->toastBg()->isHidden());
    EXPECT_TRUE(shown->changeHeadImgBtn()->isHidden());
    // The step before hid the button again, so the pointer has to return to the picture before the
    // button can be clicked.
    ASSERT_TRUE(pf::ui::automation::hover("headImg").ok());
    ASSERT_TRUE(pf::ui::automation::click("changeHeadImgBtn").ok());
    EXPECT_TRUE(avatarWindow()->window()->isKeyWindow());
    // A finished upload shows the uploaded picture.
    kpsdk::shared().onUploadUserImageComplete(pictureFile("up.png", 12, 12).string());
    drain();
    EXPECT_EQ(avatar(*shown), "file 12x12");
}

TEST_F(ProfileWindowTest, TheSelfServiceLinkFollowsTheServersVersionAndHidesTheToken) {
    struct Case {
        std::optional<std::string> version;
        const char* prefix;
        const char* token;
        const char* link;
    } cases[] = {
        {"1.6.2.0", "https://h5.example", "t0k", "https://h5.example/mymeetings/?token=t0k"},
        {"1.6.2", "https://h5.example", "t0k", "https://h5.example/mymeetings/?token=t0k"},
        {std::nullopt, "https://h5.example", "t0k", "https://h5.example/mymeetings/?token=t0k"},
        {"1.6.2.1", "https://h5.example", "t0k", "https://h5.example/meeting/#/login?token=t0k"},
        {"1.10", "https://h5.example", "t0k", "https://h5.example/meeting/#/login?token=t0k"},
        {"1.6.1", "https://h5.example", "", "https://h5.example/mymeetings/?token="},
        {"1.6.1", "", "t0k", "/mymeetings/?token=t0k"},
    };
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " from " + c.version.value_or("no version"));
        // Clears the version of the case before, which the case without a version would otherwise
        // inherit.
        std::filesystem::remove(toolsFile::parameterFile().value());
        if (c.version) Parameter::saveParameterWithString(*c.version, Parameter::lastLoginVantrelVersion);
        Parameter::saveParameterWithString(c.prefix, Parameter::customizedH5UrlPrefix);
        Parameter::saveParameterWithString(c.token, Parameter::token);
        // Forgets earlier openings, so the single one expected below belongs to this click.
        pf::Workspace::shared().clearOpenings();
        (void)m_log.messages();
        ASSERT_TRUE(pf::ui::automation::click("selfServerView").ok());
        EXPECT_EQ(UserInfoWC::selfServiceLink(), c.link);
        const Lines lines = m_log.messages();
        // rfind with position 0 can match only at the start of the line, which makes this a test
        // for the prefix.
        auto logged = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("self server link: ", 0) == 0;
        });
        ASSERT_NE(logged, lines.end());
        // An empty token is skipped because searching for an empty string succeeds at position 0
        // in any line, so the check would fail with nothing disclosed.
        if (*c.token) {
            EXPECT_EQ(logged->find(c.token), std::string::npos) << *logged;
        }
        // A link without the prefix is no web address: nothing opens.
        const auto openings = pf::Workspace::shared().openings();
        ASSERT_EQ(openings.size(), 1u);
        EXPECT_EQ(openings.front().target, c.link);
        // The attempt is recorded whether or not it was accepted. That is why the size is 1 even
        // for "/mymeetings/?token=t0k", which has no scheme or host.
        EXPECT_EQ(openings.front().accepted, *c.prefix != '\0');
    }
}

TEST_F(ProfileWindowTest, TheNameFieldDropsMarksAndKeepsAtMost32Characters) {
    Parameter::saveParameterWithString("Old", Parameter::userDisplayName);
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    auto name = shown->disPlayNameTF();
    ASSERT_TRUE(pf::ui::automation::click("changeNameBtn").ok());
    EXPECT_TRUE(name->isEditable());
    EXPECT_TRUE(name->isEditing());
    // The first case drops <, %, the quote and >, so "A<n%n\">" becomes "Ann". Exactly 32
    // characters pass whole, and 40 pasted ones are cut to the first 32, which shows that the
    // limit also holds for text arriving in one piece.
    struct Case {
        const char* name;
        std::string typed; // typed after the text was selected
        bool paste;
        std::string shown;
    } cases[] = {
        {"marks", "A<n%n\">", false, "Ann"},
        {"32 typed", std::string(32, 'x'), false, std::string(32, 'x')},
        {"40 pasted", std::string(40, 'y'), true, std::string(32, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paste) {
            // The field still holds the 32 characters of the case before. Inserting does not
            // select the old text first, so it is emptied here to give the paste its full room.
            name->setStringValue("");
            ASSERT_TRUE(name->insertText(c.typed));
        } else {
            ASSERT_TRUE(pf::ui::automation::type("disPlayNameTF", c.typed).ok());
        }
        EXPECT_EQ(name->stringValue(), c.shown);
    }
}

TEST_F(ProfileWindowTest, ARenameIsStoredOnlyWhenTheServiceTakesIt) {
    signInAsDemo();
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    const std::string before = Parameter::getParameterWithString(Parameter::userDisplayName);
    // With an empty name to begin with, "unchanged" would be a weak check, since a lost name would
    // look the same as a kept one.
    ASSERT_FALSE(before.empty());
    // A name of spaces is not sent and the field stays open. A refused name is sent, then the old
    // one returns with a notice. Accepted names are sent and stored exactly as typed: " Ann "
    // keeps its spaces, so "Ann" after it is a real change.
    struct Case {
        const char* typed;
        std::int32_t refusal; // 0: the service answers
        bool sent;
        const char* stored; // nullptr: unchanged
        bool stillEditing;
        bool notice;
    } cases[] = {
        {"  ", 0, false, nullptr, true, false},
        {"Bob", KPSdkCode::kFailed, true, nullptr, true, true},
        {" Ann ", 0, true, " Ann ", false, false},
        {"Ann", 0, true, "Ann", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        // Read again for each case because an accepted rename changes it: before the last case it
        // is " Ann ", no longer the name from signing in.
        const std::string previous = Parameter::getParameterWithString(Parameter::userDisplayName);
        // Lifts the refusal programmed for "Bob"; otherwise the names after it would be refused as
        // well.
        probe().clearProgrammed();
        if (c.refusal) probe().refuse("changeDisplayName:", c.refusal);
        probe().clearCalls();
        // Begins with a fresh notice display, so that a message from the refused rename is not
        // read as belonging to a later case.
        ProgressHUD::resetSharedForTesting();
        rename(c.typed);
        ASSERT_TRUE(pf::ui::automation::pressReturn().ok());
        EXPECT_EQ(probe().callCount("changeDisplayName:"), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(probe().lastCall("changeDisplayName:")->arguments, Lines{c.typed});
        }
        const std::string expected = c.stored ? c.stored : previous;
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), expected);
        // The facade's name and the stored setting have to agree after each outcome, including the
        // refused and the unsent ones.
        EXPECT_EQ(kpsdk::shared().kp_getDisplayName(), expected);
        if (c.refusal) {
            // After a refusal the field shows the old name again although it stays editable, so
            // the person can try once more.
            EXPECT_EQ(shown->disPlayNameTF()->stringValue(), previous);
        }
        EXPECT_EQ(shown->disPlayNameTF()->isEditable(), c.stillEditing);
        EXPECT_EQ(notice(), c.notice ? homeText("changename_failed") : "");
        shown->setUserInfo(); // ends an unfinished rename, as reopening the window does
    }
}

TEST_F(ProfileWindowTest, AClickInTheWindowCommitsOnlyARenameThatHoldsTheFocusOrWhenNothingDoes) {
    // This test does not sign in, so the probe is told to answer a rename with success.
    probe().programResult("changeDisplayName:", 0);
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    auto window = shown->window();
    // Another field of the window that can take the focus away from the name.
    auto other = pf::ui::TextField::create({200, 6, 100, 20});
    other->setIdentifier("otherField");
    window->contentView()->addSubview(other);
    // A click commits when a rename is under way and either the name has the focus or no control
    // has it. Focus in another field holds the commit back, and without a rename nothing is sent.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool commits;
    } cases[] = {
        {"not renaming", [] {}, false},
        {"renaming in the name", [] { rename("Ann"); }, true},
        {"renaming, focus elsewhere",
         [&] {
             rename("Bea");
             ASSERT_TRUE(window->makeFirstResponder(other));
         },
         false},
        {"renaming, no focus",
         [&] {
             rename("Cy");
             ASSERT_TRUE(window->makeFirstResponder(nullptr));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends a rename the previous case may have left open, as the one with the focus elsewhere
        // does; it has to come before prepare() starts the next.
        shown->setUserInfo();
        c.prepare();
        // Cleared after prepare(), so that the count covers the background click and not anything
        // sent while typing or moving the focus.
        probe().clearCalls();
        clickBackground(*shown);
        EXPECT_EQ(probe().callCount("changeDisplayName:"), c.commits ? 1u : 0u);
    }
}

TEST_F(ProfileWindowTest, TheChangePasswordEntryOpensTheWindowWithRulesUnlessTheCheckIsOff) {
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    for (std::optional<bool> check :
         {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        SCOPED_TRACE(check ? (*check ? "true" : "false") : "missing");
        std::filesystem::remove(toolsFile::parameterFile().value());
        if (check) Parameter::saveParameterWithBool(*check, Parameter::passwordStrengthCheckEnabled);
        // Text is left in the field only if the window already exists, so this check does not
        // create it ahead of the click. In later rounds the text shows that opening the window
        // empties the old password.
        if (auto opened =
                windowCenter::shared().isCreated(Window::changePasswordWindow) ? changePassword() : nullptr) {
            opened->oldPsdTF()->setStringValue("typed before");
        }
        probe().clearCalls();
        ASSERT_TRUE(pf::ui::automation::click("changePasswordView").ok());
        auto window = changePassword();
        EXPECT_TRUE(window->window()->isKeyWindow());
        EXPECT_EQ(window->oldPsdTF()->stringValue(), "");
        EXPECT_EQ(window->changePsdTitleLb()->stringValue(), homeText("cp_wintitle"));
        // A missing setting counts as true. The rules are then shown and the service is asked for
        // its policy; with false the prompt is hidden and no request is made.
        const bool rules = check.value_or(true);
        EXPECT_EQ(window->rulesPromptLb()->isHidden(), !rules);
        EXPECT_EQ(probe().callCount("getPasswordPolicy") > 0, rules);
        if (rules) {
            EXPECT_NE(window->rulesPromptLb()->stringValue().find("8"), std::string::npos);
        }
        window->window()->orderOut(); // the floating window would cover the entry
    }
}

TEST_F(ProfileWindowTest, SignOutIsAskedOnTheHomeWindowAndOrdersOutTheWindowsInTurn) {
    // The windows of other areas, standing in as the registry would give them.
    std::vector<std::shared_ptr<pf::ui::Window>> others;
    // Each factory keeps its window by value in the lambda, so the registry hands out the very
    // window the test brings to the front and later sees recorded.
    for (auto which : {Window::needPasswordWindow, Window::indicationWindow, Window::joinMeetingWindow}) {
        auto window = recordingWindow(windowCenter::name(which));
        others.push_back(window);
        ASSERT_TRUE(windowCenter::shared()
                        .registerFactory(which, [window] { return pf::ui::WindowController::create(window); })
                        .ok());
    }
    auto shown = openProfile();
    ASSERT_TRUE(shown);
    auto home = windowCenter::shared().get(Window::homeWindow).value()->window();
    // The home window's turn shows in a child window of its own.
    auto homeMarker = recordingWindow("homeWindow", Role::marker);
    // The home window keeps its real content, which does not record. A child window goes out with
    // its parent, so the marker records in its place.
    home->addChildWindow(homeMarker);
    // So do the avatar and change-password windows' turns.
    auto head = avatarWindow()->window();
    auto headMarker = recordingWindow("headWindow", Role::marker);
    head->addChildWindow(headMarker);
    auto password = changePassword()->window();
    auto passwordMarker = recordingWindow("changePasswordWindow", Role::marker);
    password->addChildWindow(passwordMarker);

    // The second button comes first because it has to leave everything as it was. The first button
    // then signs out.
    for (int response : {pf::ui::kAlertSecondButtonReturn, pf::ui::kAlertFirstButtonReturn}) {
        SCOPED_TRACE(response);
        for (auto& window : others)
            window->orderFront();
        for (auto& window : {head, password, headMarker, passwordMarker, homeMarker}) {
            window->setFrameOrigin({1000, 500}); // the floating windows away from the profile
            window->orderFront();
        }
        // Brought forward last, so that the profile has the focus and its sign-out entry can be
        // clicked.
        shown->window()->makeKeyAndOrderFront();
        // Set in each round so that the false expected after signing out comes from this sign-out,
        // and the true after declining means it was left alone.
        BoolClass::setIsLogin(true);
        // Cleared after the windows are arranged, so the list holds just what the sign-out causes.
        calls().clear();
        probe().clearCalls();
        ASSERT_TRUE(pf::ui::automation::click("logOutView").ok());
        // The question is attached to the home window although the click was made in the profile.
        auto sheet = home->attachedSheet();
        ASSERT_TRUE(sheet);
        auto informative = std::dynamic_pointer_cast<pf::ui::TextField>(
            pf::ui::automation::find("alert.informative", sheet.get()));
        ASSERT_TRUE(informative);
        EXPECT_EQ(informative->stringValue(), homeText("sureloginout"));
        ASSERT_TRUE(pf::ui::automation::answerNextAlert(response).ok());
        drain();
        EXPECT_FALSE(home->attachedSheet());
        if (response == pf::ui::kAlertSecondButtonReturn) {
            // The streamed text is evaluated only when the check fails, and then the list has a
            // first element, so front() is valid.
            EXPECT_TRUE(calls().empty()) << calls().front();
            EXPECT_TRUE(probe().selectors().empty());
            EXPECT_TRUE(BoolClass::getIsLogin());
            EXPECT_TRUE(shown->window()->isVisible());
            EXPECT_TRUE(home->isVisible());
            continue;
        }
        EXPECT_EQ(probe().selectors(), Lines{"logout"});
        EXPECT_FALSE(BoolClass::getIsLogin());
        // The profile window, a child of the home window, leaves with it.
        EXPECT_EQ(calls(),
                  (Lines{"SHOWLOGINWINDOW", "headWindow out", "homeWindow out", "needPasswordWindow out",
                         "indicationWindow out", "changePasswordWindow out", "joinMeetingWindow out"}));
        EXPECT_FALSE(home->isVisible());
        EXPECT_FALSE(shown->window()->isVisible());
    }
}

} // namespace
} // namespace hometest
