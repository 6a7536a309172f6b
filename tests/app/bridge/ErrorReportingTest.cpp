// The facade's reaction to the engine's errors: the text a person reads for each type and code
// (with the code appended for the engine's own errors, the general text for codes without one),
// the codes that act instead (sign-outs, re-login, check-in end, prompts, the home window) or
// stay silent, the ringing connecting window silenced first, a failed guest join bringing the
// login window back, no code showing a bare text key in either language, and the bare code when
// there is no language bundle. The overlay's own window is the widgets' (ErrorNoticesTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "tests/app/bridge/CallWindowFakes.h"

namespace {

using Lines = std::vector<std::string>;
using Window = windowCenter::Window;

// The delegate's notice of a failed avatar download, noted among the fakes' calls.
class AvatarListener : public kpsdk_delegate {
public:
    // The listener writes to the same step log as the window fakes, so its notice is compared in
    // one list with their calls and its place among them shows.
    explicit AvatarListener(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void ui_downloadUserImageFailed(std::string text) override {
        m_log->note("ui_downloadUserImageFailed", text);
    }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// What a case ends with besides the fakes' calls.
enum class After {
    nothingElse,
    engineSignedOut,        // only the engine: "kp_logout" lines, nothing else changes
    signedOutWithAvatar,    // the forced sign-out, the avatar window ordered out too
    signedOutKeepingAvatar, // the forced sign-out, the avatar window left alone
    homeForward,            // the home window comes forward as key window
};

// One row holds an error, the state it arrives in and what must follow. Two of the codes, 10 and
// 101, give a different result in a point-to-point call, and others such as sdk 18 and server 3212
// depend on whether a meeting is on.
struct Case {
    const char* name;
    KPErrorType type;
    std::int32_t code;
    const char* action;
    bool pointToPoint; // "meetingType" is "p2p"
    bool inMeeting;
    // The rows leave out the first "startMusic false -", which the test adds itself. A row for a
    // silent code therefore returns an empty list.
    std::function<Lines()> steps; // after the connecting window's silencing
    After after = After::nothingElse;
};

// Whether `text` holds a key of the error texts' tables ("err.ng", "serverErr.1400"...), which a
// person sees only where a table lacks the text.
bool namesATextKey(const std::string& text) {
    // The search is case-sensitive, so "err." does not match inside "serverErr." and each table
    // needs its own prefix. In "err.ng" the prefix ends at index 4, where the letter n makes it a
    // key. A prefix followed by a space or by nothing does not count.
    for (const char* prefix : {"err.", "serverErr.", "callErr.", "locationErr.", "error."}) {
        // The search goes on after a match that is not a key. In "err. err.ng" the first match is
        // followed by a space, and the second, at index 5, gives true.
        for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            const std::size_t after = at + std::strlen(prefix);
            // The cast is needed because the Chinese texts contain bytes outside ASCII. Where char
            // is signed these are negative, and passing a negative value to isalnum is undefined.
            if (after < text.size() && std::isalnum(static_cast<unsigned char>(text[after]))) return true;
        }
    }
    return false;
}

// Builds the step that a notice leaves in the log, as a list of one, so a row that expects only a
// text can return it directly.
Lines notice(const std::string& text) {
    return {"notice text " + text};
}

// The texts are compared word for word, so the language is fixed to English before each test. The
// listener is kept in a member because the facade holds its delegate only weakly; a local one
// would be gone before the first report.
class ErrorReporting : public bridgetest::CallWindowsTest {
protected:
    void SetUp() override {
        CallWindowsTest::SetUp();
        LanguageTool::setUserlanguage("en");
        m_listener = std::make_shared<AvatarListener>(m_steps);
        m_sdk->setDelegate(m_listener);
    }

    // An empty action leaves the error's field as it was constructed and does not store an empty
    // text. The error goes straight to the facade's reaction, without passing through the engine.
    void report(KPErrorType type, std::int32_t code, const char* action = "") {
        auto error = std::make_shared<KPError>();
        error->type = type;
        error->code = code;
        if (*action) error->action = action;
        m_sdk->ui_onError(error);
    }

    std::shared_ptr<AvatarListener> m_listener;
};

// The table is built at the first call and then shared by reference. Each row keeps a function for
// its steps, so the expected texts are made only when the row runs.
const std::vector<Case>& cases() {
    using T = KPErrorType;
    // The same number can mean different things by type, so type and code have to be read
    // together. Several codes borrow another's text: location 10010 shows that of server 3203, and
    // 13700 shows that of call 2005 for both location and call. The general text always carries
    // the code in brackets, as in "The operation failed (15)".
    static const std::vector<Case> all = {
        {"sdk 5: its text and the code", T::sdk, 5, "", false, false,
         [] { return notice("Invalid parameter (5)"); }},
        {"sdk 15 has no text: the general one", T::sdk, 15, "", false, false,
         [] { return notice("The operation failed (15)"); }},
        {"sdk 1 is the general text", T::sdk, 1, "", false, false,
         [] { return notice("The operation failed (1)"); }},
        {"sdk negative code", T::sdk, -3, "", false, false,
         [] { return notice("The operation failed (-3)"); }},
        {"sdk 17 in general", T::sdk, 17, "login", false, false,
         [] { return notice("The server does not support this action (17)"); }},
        {"sdk 17 of setVideoActive", T::sdk, 17, "setVideoActive", false, false,
         [] { return notice("The server refused the request."); }},
        {"sdk 19", T::sdk, 19, "", false, false,
         [] { return notice("Please enter the verification code."); }},
        {"sdk 14", T::sdk, 14, "", false, false, [] { return notice("The other party did not answer."); }},
        {"server 1400", T::server, 1400, "", false, false,
         [] { return notice("The service refused the request (error 1400)."); }},
        {"server 1401", T::server, 1401, "", false, false,
         [] { return notice("The service refused the request (error 1401)."); }},
        {"server 1411 has no text", T::server, 1411, "", false, false,
         [] { return notice("The operation failed (1411)"); }},
        {"server 3203", T::server, 3203, "", false, false,
         [] { return notice("The service refused the request (error 3203)."); }},
        {"location 10010 shows server 3203", T::location, 10010, "", false, false,
         [] { return notice("The service refused the request (error 3203)."); }},
        {"location 10007", T::location, 10007, "", false, false,
         [] { return notice("The server lookup service could not find the server (error 10007)."); }},
        {"server 3700 shows call 2005", T::server, 3700, "", false, false,
         [] { return notice("The meeting is not available."); }},
        {"location 13700 shows call 2005", T::location, 13700, "", false, false,
         [] { return notice("The meeting is not available."); }},
        {"call 13700 shows call 2005", T::call, 13700, "", false, false,
         [] { return notice("The meeting is not available."); }},
        {"call 2005", T::call, 2005, "", false, false,
         [] { return notice("The meeting is not available."); }},
        {"server 1005 brings the home window forward", T::server, 1005, "", false, false,
         [] {
             return Lines{"startMusic false -", "notice text The call was refused."}; // rung off once more
         },
         After::homeForward},
        {"server 1002 is silent", T::server, 1002, "", false, false, [] { return Lines{}; }},
        {"server 1127 is silent", T::server, 1127, "", false, false, [] { return Lines{}; }},
        {"server 2015 is silent", T::server, 2015, "", false, false, [] { return Lines{}; }},
        {"server 3212 outside a meeting is silent", T::server, 3212, "", false, false,
         [] { return Lines{}; }},
        {"server 3212 in a meeting ends check-in", T::server, 3212, "", false, true,
         [] { return Lines{"checkInEnd"}; }},
        {"sdk 10 in a conference ends quietly", T::sdk, 10, "", false, false, [] { return Lines{}; }},
        {"sdk 10 in a point-to-point call", T::sdk, 10, "", true, false,
         [] { return notice("The other party declined the call."); }},
        {"101 outside a point-to-point call is silent", T::call, 101, "", false, false,
         [] { return Lines{"prompt changeLanguage"}; }},
        {"101 in a point-to-point call", T::sdk, 101, "", true, false,
         [] { return notice("The other party ended the call."); }},
        {"sdk 8 of an avatar download keeps its text", T::sdk, 8, "downloadUserImage", false, false,
         [] { return notice("The server cannot be reached (8)"); }},
        {"sdk 8 of anything else", T::sdk, 8, "joinConference", false, false,
         [] {
             return notice(
                 "Unable to connect to the server. Check your network connection and the server address.");
         }},
        {"sdk 9 of an avatar download tells the avatar window", T::sdk, 9, "downloadUserImage", false, false,
         [] { return Lines{"ui_downloadUserImageFailed"}; }},
        {"sdk 9 of anything else", T::sdk, 9, "", false, false,
         [] { return notice("The server refused the request."); }},
        {"sdk 18 in a meeting asks the in-call view", T::sdk, 18, "", false, true,
         [] { return Lines{"needReLogin"}; }},
        {"sdk 18 outside a meeting signs out", T::sdk, 18, "", false, false,
         [] { return Lines{"SHOWLOGINWINDOW"}; }, After::signedOutWithAvatar},
        {"server 10006 signs out and says so", T::server, 10006, "", false, false,
         [] {
             return Lines{"SHOWLOGINWINDOW",
                          "notice text You have been signed out by the service. Please sign in again."};
         },
         After::signedOutKeepingAvatar},
        {"server 1101 signs the engine out silently", T::server, 1101, "", false, false,
         [] { return Lines{}; }, After::engineSignedOut},
        {"server 1124 signs the engine out silently", T::server, 1124, "", false, false,
         [] { return Lines{}; }, After::engineSignedOut},
        {"server 1104 shows 1100", T::server, 1104, "", false, false,
         [] { return notice("The account or verification code is invalid."); }},
        {"server 1830 rings off", T::server, 1830, "", false, false,
         [] {
             return Lines{"startMusic false -", "notice text The call could not be placed (error 1830)."};
         }},
        {"call 11 opens the network prompt", T::call, 11, "", false, false,
         [] {
             return Lines{"makePrompt 1 ", "notice text The operation failed (11)"};
         }},
        {"call 100 brings the call-ended prompt", T::call, 100, "", false, false,
         [] {
             return Lines{"prompt changeLanguage", "notice text The operation failed (100)"};
         }},
        {"a failed guest join brings the login window back", T::call, 2001, "joinConferenceWithLocation",
         false, false,
         [] {
             return Lines{"notice text The meeting does not exist. Check the meeting number.",
                          "SHOWLOGINWINDOW"};
         }},
        {"an unknown type shows the general text", static_cast<KPErrorType>(7), 5, "", false, false,
         [] { return notice("The operation failed (5)"); }},
    };
    return all;
}

// Each row starts from the same picture: signed in, all the listed windows showing and the
// connecting window ringing. A window that a row wrongly closes, or fails to close, can then be
// seen.
TEST_F(ErrorReporting, EachTypeAndCodeShowsItsTextOrActsInstead) {
    const Window others[] = {Window::needPasswordWindow, Window::indicationWindow,
                             Window::changePasswordWindow, Window::joinMeetingWindow};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Parameter::saveParameterWithString(c.pointToPoint ? "p2p" : "", Parameter::meetingType);
        BoolClass::setIsInMeeting(c.inMeeting);
        // A sign-out row leaves this flag false and its windows hidden, so both are set up again
        // for each row. Without that, the rows after sdk 18 would fail for its sake.
        BoolClass::setIsLogin(true);
        for (Window window : others)
            show(window);
        show(Window::headWindow);
        show(Window::homeWindow);
        // The connecting window has to be showing for every row, because the facade rings off only
        // when there is one to silence. The steps and log lines made by this preparation are then
        // thrown away, so that only the report's own remain.
        show(Window::connectingWindow); // ringing
        (void)steps();
        probe().clearCalls();
        (void)newLogLines();

        report(c.type, c.code, c.action);

        // Ringing stops before anything else, even for codes that show nothing: server 1002 must
        // leave exactly this one step. Server 1005 rings off a second time, so its own list begins
        // with the same line.
        Lines expected{"startMusic false -"};
        for (const std::string& step : c.steps())
            expected.push_back(step);
        EXPECT_EQ(steps(), expected);
        EXPECT_FALSE(isVisible(Window::connectingWindow));

        const bool signedOut =
            c.after == After::signedOutWithAvatar || c.after == After::signedOutKeepingAvatar;
        // The engine can be signed out while the program stays signed in. For server 1101 this is
        // true and `signedOut` false, so one logout is expected while the login flag and the
        // windows stay as they were.
        const bool engineOut = signedOut || c.after == After::engineSignedOut;
        EXPECT_EQ(probe().callCount("logout"), engineOut ? 1u : 0u);
        if (engineOut) {
            // The lines are taken once into a local because both searches need the same set. Only
            // the presence of begin and end is checked, so other lines may stand between them.
            const Lines log = newLogLines();
            EXPECT_NE(std::find(log.begin(), log.end(), "kp_logout()begin"), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "kp_logout()end"), log.end());
        }
        EXPECT_EQ(BoolClass::getIsLogin(), !signedOut);
        EXPECT_EQ(isVisible(Window::homeWindow), !signedOut);
        // The head window tells the two forced sign-outs apart. After sdk 18 it is hidden like the
        // rest, while after server 10006 it stays although the home window is gone.
        EXPECT_EQ(isVisible(Window::headWindow), c.after != After::signedOutWithAvatar);
        for (Window window : others) {
            EXPECT_EQ(isVisible(window), !signedOut) << windowCenter::name(window);
        }
        if (c.after == After::homeForward) {
            EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
        }
    }
}

// The steps in the log show that a prompt was asked for, but not that a person can see it. This
// test checks that the prompt's window is visible and takes the keyboard.
TEST_F(ErrorReporting, PromptsComeForward) {
    report(KPErrorType::call, 11);
    // The next lines go through this pointer, so the test has to stop here if no prompt was made.
    ASSERT_NE(m_promptMaker->made, nullptr);
    EXPECT_TRUE(m_promptMaker->made->window()->isVisible());
    EXPECT_TRUE(m_promptMaker->made->window()->isKeyWindow());
    // Code 102 opens the same call-ended prompt that the table checks with code 100.
    report(KPErrorType::call, 102);
    EXPECT_TRUE(isVisible(Window::callendPromptWindow));
    EXPECT_TRUE(windowOf(Window::callendPromptWindow)->isKeyWindow());
}

// A report may silence the connecting window but must not create one just to do so. This has to be
// checked before windowOf, which makes the window itself.
TEST_F(ErrorReporting, AnErrorMakesNoConnectingWindowAndLeavesAHiddenOneAlone) {
    report(KPErrorType::sdk, 5);
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::connectingWindow));
    (void)windowOf(Window::connectingWindow); // made, not showing
    (void)steps();
    // The window now exists but is hidden, so the steps hold only the notice and no "startMusic
    // false -".
    report(KPErrorType::sdk, 5);
    EXPECT_EQ(steps(), notice("Invalid parameter (5)"));
}

// Without a bundle the text is empty and the code follows in brackets, which gives two spaces in
// "notice text  (5)". This also holds for server 1400 and call 2001, whose English texts do not
// end with a code in brackets.
TEST_F(ErrorReporting, WithoutALanguageBundleOnlyTheCodeShows) {
    LanguageTool::resetForTesting();
    ASSERT_EQ(LanguageTool::bundle(), nullptr);
    report(KPErrorType::sdk, 5);
    report(KPErrorType::server, 1400);
    report(KPErrorType::call, 2001);
    EXPECT_EQ(steps(), (Lines{"notice text  (5)", "notice text  (1400)", "notice text  (2001)"}));
}

// This sweep looks only for keys that come through in place of a text. Which text belongs to which
// code is checked by the table above, so a wrong but readable text passes here.
TEST_F(ErrorReporting, NoCodeShowsATextKeyInEitherLanguage) {
    // The codes the engine and its services send, of every type, with their neighbours: each
    // shows a text a person can read, never the key of a text the tables lack.
    struct Range {
        KPErrorType type;
        std::int32_t first;
        std::int32_t last;
    };
    using T = KPErrorType;
    // Both ends of a range are included, so sdk -2 to 25 sends 28 codes. A single code is written
    // with the same number twice.
    const Range ranges[] = {{T::sdk, -2, 25},
                            {T::server, 999, 2201},
                            {T::server, 3100, 3215},
                            {T::server, 3700, 3700},
                            {T::server, 4057, 4057},
                            {T::server, 10000, 10010},
                            {T::server, 11104, 11104},
                            {T::server, 13103, 13103},
                            {T::location, 10000, 10011},
                            {T::location, 13700, 13700},
                            {T::call, 99, 104},
                            {T::call, 1000, 1010},
                            {T::call, 2000, 2036},
                            {T::call, 2999, 2999},
                            {T::call, 4045, 4085},
                            {T::call, 13700, 13700}};
    Parameter::saveParameterWithString("p2p", Parameter::meetingType); // codes 10 and 101 show theirs
    for (const char* language : {"en", "zh-Hans"}) {
        LanguageTool::setUserlanguage(language);
        // The count starts again for each language, so many texts in English cannot hide a lack of
        // them in Chinese.
        int shown = 0;
        for (const Range& range : ranges) {
            for (std::int32_t code = range.first; code <= range.last; ++code) {
                report(range.type, code);
                for (const std::string& step : steps()) {
                    const std::string prefix = "notice text ";
                    // Searching backwards from position 0 can match only at the start, so this is
                    // a test for the prefix. Steps such as "SHOWLOGINWINDOW" or a prompt carry no
                    // text to check and are passed over.
                    if (step.rfind(prefix, 0) != 0) continue;
                    const std::string text = step.substr(prefix.size());
                    ++shown;
                    EXPECT_FALSE(namesATextKey(text)) << language << " type " << static_cast<int>(range.type)
                                                      << " code " << code << ": " << text;
                }
            }
        }
        // Silent codes add nothing to the count, so it is lower than the number of codes sent.
        // Without this check the test would pass even if no notice appeared at all.
        EXPECT_GT(shown, 1000) << language;
    }
}

// The language changes between reports in one running facade, so each text has to be looked up
// when the error arrives and not kept from an earlier one.
TEST_F(ErrorReporting, TextsFollowTheLanguage) {
    struct Case {
        KPErrorType type;
        std::int32_t code;
        const char* english;
        const char* chinese;
    };
    // The rows cover a text of its own with the code added, the general text for a code that has
    // none, and two texts that show no code. The bracketed code looks the same in both languages.
    const Case cases[] = {
        {KPErrorType::sdk, 5, "Invalid parameter (5)", "参数无效 (5)"},
        {KPErrorType::server, 1411, "The operation failed (1411)", "操作失败 (1411)"},
        {KPErrorType::server, 1104, "The account or verification code is invalid.", "账号或验证码无效。"},
        {KPErrorType::sdk, 14, "The other party did not answer.", "对方无应答。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (const char* language : {"en", "zh-Hans"}) {
            LanguageTool::setUserlanguage(language);
            report(c.type, c.code);
            EXPECT_EQ(steps(), notice(std::string(language) == "en" ? c.english : c.chinese)) << language;
        }
    }
}

} // namespace
