// The server settings page and the single-sign-on page: what they show from the settings, the
// secure switch handed to the engine, and the save button's enabling by the address typed.
#include "LoginFixture.h"
#include "app/login/SSOPage.h"

namespace logintest {
namespace {

using SettingsPagesTest = LoginTest;

// With nothing stored, the secure switch defaults to on, and the page hands that value to the
// engine as it is shown, without a click. The address alone decides whether saving is possible;
// the port is optional.
TEST_F(SettingsPagesTest, AFirstVisitShowsEmptyFieldsSecureOnAndNoSave) {
    auto& host = showPage("SetPage");
    auto page = host.setPage();
    EXPECT_EQ(page->serverTf()->stringValue(), "");
    EXPECT_EQ(page->portTf()->stringValue(), "");
    EXPECT_EQ(page->httpsBtn()->state(), 1);
    // The fixture clears the call record before each test, so this call comes from showing the
    // page here.
    EXPECT_EQ(probe().lastCall("enableSecure:")->arguments, std::vector<std::string>{"true"});
    EXPECT_EQ(page->saveBtn()->buttonState(), QNSTAnswerButtonState::disabled);
    EXPECT_EQ(page->setTitleLb()->stringValue(), text("serverSettings"));
    EXPECT_EQ(page->explainLb()->stringValue(), text("setExplain"));
    EXPECT_EQ(page->serverTf()->placeholderString(), text("enterServer"));
    EXPECT_EQ(page->portTf()->placeholderString(), text("portOptional"));
    EXPECT_EQ(page->saveBtn()->title(), text("save"));

    // Typing an address enables saving; deleting it disables it again.
    ASSERT_TRUE(pf::ui::automation::type("serverTf", "m").ok());
    drain();
    EXPECT_EQ(page->saveBtn()->buttonState(), QNSTAnswerButtonState::normal);
    // The field holds the single character "m", so one press empties it.
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok());
    drain();
    EXPECT_EQ(page->saveBtn()->buttonState(), QNSTAnswerButtonState::disabled);
}

// The settings are the source of what the page shows, and a language change reads them again. Text
// that was typed but not saved is lost: a port typed as "1" goes back to the stored "8443".
TEST_F(SettingsPagesTest, ALanguageChangeRefillsTheFieldsFromTheSettings) {
    Parameter::saveParameterWithString("meet.example.test", Parameter::privateAddress);
    Parameter::saveParameterWithString("8443", Parameter::port);
    Parameter::saveParameterWithBool(false, Parameter::enableSecure);
    auto& host = showPage("SetPage");
    auto page = host.setPage();
    EXPECT_EQ(page->serverTf()->stringValue(), "meet.example.test");
    EXPECT_EQ(page->portTf()->stringValue(), "8443");
    EXPECT_EQ(page->httpsBtn()->state(), 0);
    // The stored choice reaches the engine too, so the switch and the engine agree as soon as the
    // page is shown.
    EXPECT_EQ(probe().lastCall("enableSecure:")->arguments, std::vector<std::string>{"false"});

    ASSERT_TRUE(pf::ui::automation::type("serverTf", "other.example.test").ok());
    ASSERT_TRUE(pf::ui::automation::type("portTf", "1").ok());
    useLanguage("zh-Hans");
    // The typed texts were never saved, so this puts the stored address and port back and changes
    // the labels to the new language.
    page->changeLanguage();
    EXPECT_EQ(page->serverTf()->stringValue(), "meet.example.test");
    EXPECT_EQ(page->portTf()->stringValue(), "8443");
    EXPECT_EQ(page->setTitleLb()->stringValue(), "服务器设置");
    // A setting of the wrong kind counts as empty text, or as on for the switch.
    (void)toolsFile::writePlistParameter(pf::Value(std::int64_t{8443}), Parameter::port);
    (void)toolsFile::writePlistParameter(pf::Value(std::string("no")), Parameter::enableSecure);
    // No conversion is attempted: the integer 8443 does not become the text "8443", and the text
    // "no" does not turn the switch off.
    page->changeLanguage();
    EXPECT_EQ(page->portTf()->stringValue(), "");
    EXPECT_EQ(page->httpsBtn()->state(), 1);
}

// Both addresses are stored throughout, so the one shown depends on the server kind alone. The
// mode changes the placeholder, the mode button's title and the hint, but not the address: the two
// cloud rows differ in mode and show the same one.
TEST_F(SettingsPagesTest, SingleSignOnShowsTheAddressOfTheCurrentServerKind) {
    Parameter::saveParameterWithString("private.example.test", Parameter::privatessoAddress);
    Parameter::saveParameterWithString("cloud.example.test", Parameter::cloudssoAddress);
    struct Case {
        LoginTypes kind;
        SSOTypes mode;
        const char* address;
        const char* placeholder;
        const char* modeTitle;
        bool hintShown;
    };
    const Case cases[] = {
        {LoginTypes::privateServer, SSOTypes::companyDomain, "private.example.test", "enterCompanyDomain",
         "unknowDomain", true},
        {LoginTypes::cloud, SSOTypes::companyDomain, "cloud.example.test", "enterCompanyDomain", "unknowDomain",
         true},
        {LoginTypes::cloud, SSOTypes::companyEmail, "cloud.example.test", "enterCompanyEmail", "knowDomain", false},
    };
    for (const Case& c : cases) {
        // Names the row by the numbers of its kind and mode, so a failure can be traced to its
        // case.
        SCOPED_TRACE(std::to_string(rawValue(c.kind)) + " " + std::to_string(rawValue(c.mode)));
        enumClass::setLoginType(c.kind);
        enumClass::setSsoType(c.mode);
        // Both choices are stored by now. The page window is the same for all rows, and showing
        // the page again lays it out afresh, so nothing of the previous row remains.
        showPage("SSOPage");
        auto page = std::dynamic_pointer_cast<SSOPage>(pf::ui::automation::find("ssoPage"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->inputTf()->stringValue(), c.address);
        EXPECT_EQ(page->inputTf()->placeholderString(), text(c.placeholder));
        EXPECT_EQ(page->changeModeBtn()->title(), text(c.modeTitle));
        // The mode button stays hidden in every case, although its title is kept up to date.
        EXPECT_TRUE(page->changeModeBtn()->isHidden());
        // Only the visibility of the hint depends on the mode; its text is filled in even while it
        // is hidden, as the next check shows.
        EXPECT_EQ(page->explainLb()->isHidden(), !c.hintShown);
        EXPECT_EQ(page->explainLb()->stringValue(), text("contactAdmin"));
        EXPECT_EQ(page->ssoTitleLb()->stringValue(), text("ssoLogin"));
        EXPECT_EQ(page->loginBtn()->title(), text("save"));
    }
}

} // namespace
} // namespace logintest
