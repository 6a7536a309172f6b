// The server-kind and join-or-sign-in pages: texts and pictures per server kind and language.
#include "LoginFixture.h"
#include "app/login/JoinModes.h"
#include "app/login/LoginModes.h"

namespace logintest {
namespace {

using ModePagesTest = LoginTest;

// The label and the picture depend on the server kind, while the two button titles are the same
// for both. The join button is enabled from the start.
TEST_F(ModePagesTest, JoinModesShowsTheChosenServerKind) {
    struct Case {
        LoginTypes kind;
        const char* label;
        const char* picture;
    };
    const Case cases[] = {{LoginTypes::privateServer, "privateUser", "privateBg"},
                          {LoginTypes::cloud, "cloudUser", "cloudBg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Set before showPage(), which lays the page out from the stored kind.
        enumClass::setLoginType(c.kind);
        showPage("JoinModes");
        auto page = std::dynamic_pointer_cast<JoinModes>(pf::ui::automation::find("joinModes"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->loginModeLb()->stringValue(), text(c.label));
        EXPECT_EQ(page->joinModesBg()->imageName(), c.picture);
        EXPECT_TRUE(page->joinModesBg()->image()); // our picture is in the bundle
        EXPECT_EQ(page->joinBtn()->title(), text("joinMeeting"));
        EXPECT_EQ(page->loginBtn()->title(), text("login"));
        EXPECT_EQ(page->joinBtn()->buttonState(), QNSTAnswerButtonState::normal);
    }
}

// The picture's name carries the language, so each language needs its own picture in the bundle.
// The texts are compared with literals here, which shows that the right table was read.
TEST_F(ModePagesTest, LoginModesTakesItsTitlePictureFromTheLanguage) {
    showPage("LoginModes");
    auto page = std::dynamic_pointer_cast<LoginModes>(pf::ui::automation::find("loginModes"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleImage()->imageName(), "loginTitle_en");
    EXPECT_TRUE(page->titleImage()->image());
    EXPECT_EQ(page->privatLb()->stringValue(), "Private server");
    EXPECT_EQ(page->cloudLb()->stringValue(), "Cloud service");
    EXPECT_EQ(page->companyLb()->stringValue(), LanguageTool::localizedString("CompanyName", "InfoPlist"));
    // The check above compares two lookups of one key and would also pass if a lookup gave back
    // the key itself. This one rules that out.
    EXPECT_NE(page->companyLb()->stringValue(), "CompanyName");

    useLanguage("zh-Hans");
    // Switching the language loads other tables but leaves a page already on screen alone; the
    // page takes the new texts and picture in this call.
    page->changeLanguage();
    EXPECT_EQ(page->titleImage()->imageName(), "loginTitle_zh");
    EXPECT_TRUE(page->titleImage()->image());
    EXPECT_EQ(page->privatLb()->stringValue(), "私有服务器");
}

} // namespace
} // namespace logintest
