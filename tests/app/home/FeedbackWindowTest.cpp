// The feedback window through the automation layer: the 200-character limit and its counter,
// the contact that enables sending, pictures chosen in the open panel (six at most, thumbnails
// shifting on a delete), what a finished package leads to (the upload with its five texts in
// order, or "fb_logfilerr"), a package announced from another thread, and what each upload
// report does to the window. The package build runs at once (the zip runner); the engine's
// reports are pushed through its probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HomeFixture.h"
#include "app/core/Notifications.h"
#include "app/home/FeedBackWC.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/PictureBombs.h"

namespace hometest {
namespace {

namespace automation = pf::ui::automation;
namespace fs = std::filesystem;

// The name under which the probe records the upload call. Its five arguments are, in order, the
// package path, contact, description, address and version.
constexpr const char* kUpload = "uploadFeedbackFilesWithVersion:contact:description:address:version:";

// Looks a key up in the "feedback" table. A key without a text comes back unchanged, which the
// language test uses to find missing entries.
std::string L(const char* key) {
    return LanguageTool::localizedString(key, "feedback");
}

// Fixture with a deployment, seven picture files and a package build that finishes within the
// click. Tests call open(), act through the automation layer or push an engine report with
// report(), and read the window after drain().
class FeedbackWindowTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The address is stored with a backslash before each slash, as
        // "https:\/\/feedback.example\/upload"; the upload test expects it to be sent without
        // them. The version 2.1.0 comes back as the upload's fifth argument.
        useDeployment({{"CFBundleVersion", "2.1.0"},
                       {"CFBundleIdentifier", "com.example.quorvane"},
                       {"feedBackAddress", "https:\\/\\/feedback.example\\/upload"}});
        // Runs the build on the spot, so one drain() after the click is enough to see the upload.
        // The runner is static, so TearDown has to reset it or it would reach into other tests.
        FeedBackWC::setZipRunner([](std::function<void()> build) { build(); });
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(m_home.path().string())); // the engine's reports reach us
        // Seven files, one more than the form accepts, so that a choice of four followed by one of
        // three goes over the limit.
        for (int i = 1; i <= 7; ++i)
            m_pictures.push_back(picture(m_outside.path(), "shot" + std::to_string(i) + ".png"));
    }
    void TearDown() override {
        FeedBackWC::setZipRunner({});
        toolsFile::removeLogZipAndLogImg(); // forgets the pictures attached in this test
        HomeTest::TearDown();
    }
    // A real picture file named `name` in `folder`.
    static std::string picture(const fs::path& folder, const std::string& name) {
        // copy_file fails when the target exists, so a name can be used only once per folder. The
        // copies share one image and differ only by path, which is why tests compare paths.
        const fs::path file = folder / name;
        fs::copy_file(fs::path(QV_RESOURCES_DIR) / "images" / "delete.png", file);
        return file.string();
    }
    // The window as the menu opens it: forward, then emptied.
    std::shared_ptr<FeedBackWC> open() {
        EXPECT_TRUE(windowCenter::shared().opFeedBackWin(true, false).ok());
        // The menu knows the window only as a FeedbackForm.
        auto form = windowCenter::shared().getAs<FeedbackForm>(windowCenter::Window::feedBackWin);
        // EXPECT is used because this function returns a value; the nullptr below lets the
        // caller's ASSERT_TRUE stop the test.
        EXPECT_TRUE(form.ok());
        if (!form) return nullptr;
        // Without this, text and pictures kept after a failed upload would still be there at the
        // next open.
        form.value()->clearInfo();
        drain();
        return std::dynamic_pointer_cast<FeedBackWC>(form.value());
    }
    // The click has to come first, as it opens the panel that chooseFiles then answers. The click
    // fails once six pictures are attached, because the button is then hidden.
    static void choose(const std::vector<std::string>& paths) {
        ASSERT_TRUE(automation::click("imgBtn").ok());
        auto chosen = automation::chooseFiles(paths);
        ASSERT_TRUE(chosen.ok()) << chosen.error().message;
        drain();
    }
    // A run of the prepared paths, counted from 0: pictures(4, 3) gives shot5 to shot7. from +
    // count must not exceed 7, as nothing checks it.
    std::vector<std::string> pictures(std::size_t from, std::size_t count) const {
        return {m_pictures.begin() + static_cast<long>(from),
                m_pictures.begin() + static_cast<long>(from + count)};
    }
    // The thumbnails' pictures as shown: the file each came from, "-" for a hidden one.
    static std::vector<bool> shown(FeedBackWC& form) {
        // One flag per thumbnail place, true while it is visible. Places are numbered from 1, and
        // three pictures give three true followed by three false.
        std::vector<bool> visible;
        for (std::size_t k = 1; k <= FeedBackWC::kMaxPictures; ++k)
            visible.push_back(!form.img(k)->isHidden());
        return visible;
    }
    // The notice goes, as a person's click on it would make it.
    static void dismissNotice() {
        ProgressHUD::dismiss();
        // Moves the main run loop on, so that whatever the dismissal still has to do there is over
        // before the next notice is read.
        pf::RunLoop::main().advance(2000);
        drain();
    }
    // The wait comes before drain(): the engine's report must first reach the main run loop, or
    // there would be nothing there to handle.
    void report(std::int32_t progress) {
        probe().emitOnUploadFeedback(progress);
        ASSERT_TRUE(probe().waitForPendingEvents());
        drain();
    }

    pftest::TempFolder m_outside; // pictures outside Documents
    std::vector<std::string> m_pictures;
};

TEST_F(FeedbackWindowTest, TheTextStopsAt200CharactersAndTheCounterTurnsRedThere) {
    auto form = open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->contentCountLb()->stringValue(), "0/200");
    // Of 250 letters typed, the first 200 stay and the rest are dropped; the text is not refused
    // as a whole.
    ASSERT_TRUE(automation::type("feedBackTV", std::string(250, 'x')).ok());
    EXPECT_EQ(form->feedBackTV()->string(), std::string(200, 'x'));
    EXPECT_EQ(form->contentCountLb()->stringValue(), "200/200");
    EXPECT_EQ(form->contentCountLb()->textColor(), pf::ui::Color::rgb255(236, 60, 26));
    // One character below the limit is enough to take the counter back to its grey.
    ASSERT_TRUE(automation::pressKeyNamed("delete").ok());
    EXPECT_EQ(form->contentCountLb()->stringValue(), "199/200");
    EXPECT_EQ(form->contentCountLb()->textColor(), pf::ui::Color::rgb255(145, 145, 145));

    // Characters as a person sees them: a letter with its accent counts once.
    const std::string accented = "e\xCC\x81"; // e + combining acute
    form->clearInfo();
    std::string many;
    for (int i = 0; i < 201; ++i)
        many += accented;
    // 201 accented letters are 603 bytes and 402 code points, so a limit counting either would cut
    // far too early. Counted as characters, just one is dropped and 200 remain.
    form->feedBackTV()->insertText(many);
    drain();
    EXPECT_EQ(pf::characterCount(form->feedBackTV()->string()), 200u);
    EXPECT_EQ(form->contentCountLb()->stringValue(), "200/200");
}

TEST_F(FeedbackWindowTest, OnlyAContactWithMoreThanSpacesEnablesSending) {
    auto form = open();
    ASSERT_TRUE(form);
    auto face = form->animationButton()->customButton();
    struct Case {
        const char* contact;
        QNSTAnswerButtonState state;
    };
    // Typing replaces the field's text, so each row stands alone: the single space after " a "
    // disables the button again. The tab row shows that only spaces count as empty, not all white
    // space.
    const Case cases[] = {{"   ", QNSTAnswerButtonState::disabled},
                          {" a ", QNSTAnswerButtonState::normal},
                          {" ", QNSTAnswerButtonState::disabled},
                          {"\t", QNSTAnswerButtonState::normal},
                          {"me@example.com", QNSTAnswerButtonState::normal}};
    EXPECT_EQ(face->buttonState(), QNSTAnswerButtonState::disabled) << "empty at first";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.contact + "\"");
        ASSERT_TRUE(automation::type("contactFd", c.contact).ok());
        EXPECT_EQ(face->buttonState(), c.state);
    }
}

TEST_F(FeedbackWindowTest, SixPicturesAtMostAndADeleteShiftsTheRest) {
    auto form = open();
    ASSERT_TRUE(form);
    choose(pictures(0, 4));
    EXPECT_EQ(form->imgCountLb()->stringValue(), "4/6");
    // 4 + 3 = 7 goes over six, and none of the three is taken, although two would have fitted.
    choose(pictures(4, 3));
    EXPECT_EQ(notice(), L("fb_picsix"));
    EXPECT_EQ(form->imgList(), pictures(0, 4)) << "the whole choice is refused";
    EXPECT_EQ(shown(*form), (std::vector<bool>{true, true, true, true, false, false}));
    dismissNotice();

    // Deleting thumbnail 2 of 4 moves pictures 3 and 4 forward.
    ASSERT_TRUE(automation::click(*form->img(2)->delBtn()).ok());
    drain();
    // Indexes here start at 0, so thumbnail 2 was m_pictures[1], and shot1, shot3 and shot4 remain
    // in their old order.
    EXPECT_EQ(form->imgList(), (std::vector<std::string>{m_pictures[0], m_pictures[2], m_pictures[3]}));
    EXPECT_EQ(shown(*form), (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(form->imgCountLb()->stringValue(), "3/6");
    // Place 2 has to be filled again, now by the picture that moved up from place 3.
    ASSERT_TRUE(form->img(2)->img()->image());

    // The same three files that were refused before now fit, since 3 + 3 = 6.
    choose(pictures(4, 3));
    EXPECT_EQ(form->imgList().size(), 6u);
    EXPECT_EQ(shown(*form), std::vector<bool>(6, true));
    EXPECT_EQ(form->imgCountLb()->stringValue(), "6/6");
    // With the list full the button for choosing goes away; clearInfo brings it back.
    EXPECT_TRUE(form->imgBtn()->isHidden());

    form->clearInfo();
    EXPECT_TRUE(form->imgList().empty());
    EXPECT_FALSE(form->imgBtn()->isHidden());
    EXPECT_EQ(form->imgCountLb()->stringValue(), "0/6");
}

// A picture over the decoders' budget takes its place in the list but shows no thumbnail, as a
// file that is no picture does; the pictures beside it show as usual.
TEST_F(FeedbackWindowTest, APictureOverThePixelBudgetShowsAnEmptyThumbnail) {
    auto form = open();
    ASSERT_TRUE(form);
    auto write = [&](const char* name, const pf::Data& bytes) {
        const fs::path file = m_outside.path() / name;
        EXPECT_TRUE(pf::writeFileAtomically(file, std::string(bytes.begin(), bytes.end())).ok());
        return file.string();
    };
    // 8193 by 8192 makes 67,117,056 pixels. The good picture sits between the two oversized ones,
    // so it also shows that a failed thumbnail does not stop the ones after it.
    const std::vector<std::string> chosen = {write("bomb.png", picturebombs::png(8193, 8192)), m_pictures[0],
                                             write("bomb.jpg", picturebombs::jpeg(8193, 8192))};
    choose(chosen);
    EXPECT_EQ(form->imgList(), chosen);
    EXPECT_EQ(form->imgCountLb()->stringValue(), "3/6");
    // All three places are visible; an oversized picture is told apart only by its missing image.
    EXPECT_EQ(shown(*form), (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_FALSE(form->img(1)->img()->image());
    EXPECT_TRUE(form->img(2)->img()->image());
    EXPECT_FALSE(form->img(3)->img()->image());
}

TEST_F(FeedbackWindowTest, SendingUploadsThePackageWithTheFiveTextsInOrder) {
    auto form = open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(automation::type("contactFd", "me@example.com").ok());
    choose(pictures(0, 1));
    ASSERT_TRUE(automation::click(*form->animationButton()->customButton()).ok());
    drain();
    auto upload = probe().lastCall(kUpload);
    // Checked before the arguments are read, because there is nothing to dereference if no upload
    // was made.
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->arguments.size(), 5u);
    EXPECT_TRUE(fs::path(upload->arguments[0]).filename().string().starts_with("KPINFO-"));
    // The package has to be on disk still at this point, since the upload gets only its path.
    EXPECT_TRUE(fs::exists(upload->arguments[0]));
    EXPECT_EQ(upload->arguments[1], "me@example.com");
    EXPECT_EQ(upload->arguments[2], "") << "an empty text may be sent";
    EXPECT_EQ(upload->arguments[3], "https://feedback.example/upload");
    EXPECT_EQ(upload->arguments[4], "2.1.0");
    // Handing over the package does not end the send; the spinner turns until the engine reports
    // the outcome.
    EXPECT_TRUE(form->animationButton()->isLoading());
    EXPECT_TRUE(fs::exists(m_home.path() / "shot1.png")) << "the picture's copy travels in the package";
}

TEST_F(FeedbackWindowTest, NoPackageStopsTheSpinnerWithFbLogfilerrAndKeepsTheForm) {
    auto form = open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(automation::type("contactFd", "me").ok());
    // Started by hand, because this test posts the package notification itself and never clicks
    // the send button.
    form->animationButton()->startLoading();
    // Two ways of having no package: no path at all, and a path where no file exists. Neither may
    // lead to an upload.
    for (const char* path : {"", "/nonexistent/KPINFO-x.zip"}) {
        SCOPED_TRACE(path);
        pf::NotificationCenter::defaultCenter().post(kCreateZipNotification, nullptr,
                                                     pf::Value(pf::Dictionary{{"path", pf::Value(path)}}));
        drain();
        EXPECT_EQ(notice(), L("fb_logfilerr"));
        EXPECT_FALSE(form->animationButton()->isLoading());
        EXPECT_EQ(probe().callCount(kUpload), 0u);
        EXPECT_EQ(form->contactFd()->stringValue(), "me");
    }
}

TEST_F(FeedbackWindowTest, APackageAnnouncedOnAnotherThreadIsUploadedOnTheMainThread) {
    auto form = open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(automation::type("contactFd", "me").ok());
    // The file has to exist, or the window would treat the announcement as a failed build and
    // upload nothing.
    const fs::path package = m_home.path() / "KPINFO-2026-01-01-00-00-00.zip";
    { std::ofstream(package) << "zip"; }
    std::thread poster([&] {
        pf::NotificationCenter::defaultCenter().post(
            kCreateZipNotification, nullptr,
            pf::Value(pf::Dictionary{{"path", pf::Value(package.string())}}));
    });
    // Once joined, the post has fully returned on the other thread. A count of 0 after that shows
    // the handler only left work for the main loop and did not upload from the posting thread.
    poster.join();
    EXPECT_EQ(probe().callCount(kUpload), 0u) << "nothing happens until the main loop turns";
    drain();
    auto upload = probe().lastCall(kUpload);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->arguments[0], package.string());
}

TEST_F(FeedbackWindowTest, UploadReportsEndTheSendAsTheyShould) {
    struct Case {
        std::int32_t progress;
        const char* notice; // nullptr: none
        bool shown;         // the window still on screen
        bool kept;          // text, contact and pictures kept
        bool loading;       // the spinner still turning
    };
    // 50 is a report on the way and changes nothing. -1 closes the window but keeps the contents,
    // so the user can try again. 100 closes it and empties text, contact and pictures.
    const Case cases[] = {
        {50, nullptr, true, true, true},
        {-1, "fb_uploadfailed", false, true, false},
        {100, "fb_uploadsuccess", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        // Removes the notice of the case before, so that the comparison below sees only what this
        // report brings up.
        dismissNotice();
        auto form = open();
        ASSERT_TRUE(form);
        ASSERT_TRUE(automation::type("feedBackTV", "it froze").ok());
        ASSERT_TRUE(automation::type("contactFd", "me").ok());
        choose(pictures(0, 2));
        // Stands in for a send in progress, so that the spinner's stop can be put down to the
        // report alone.
        form->animationButton()->startLoading();
        report(c.progress);
        EXPECT_EQ(notice(), c.notice ? L(c.notice) : std::string());
        EXPECT_EQ(form->window()->isVisible(), c.shown);
        EXPECT_EQ(form->animationButton()->isLoading(), c.loading);
        EXPECT_EQ(form->feedBackTV()->string(), c.kept ? "it froze" : "");
        EXPECT_EQ(form->contactFd()->stringValue(), c.kept ? "me" : "");
        EXPECT_EQ(form->imgList().size(), c.kept ? 2u : 0u);
        EXPECT_EQ(form->imgCountLb()->stringValue(), c.kept ? "2/6" : "0/6");
        if (c.progress == 100) {
            EXPECT_EQ(form->contentCountLb()->stringValue(), "0/200");
            auto face = form->animationButton()->customButton();
            EXPECT_EQ(face->buttonState(), QNSTAnswerButtonState::disabled);
            // face was taken before the reopening and is read again after it, so this step also
            // relies on the window center handing out the same window each time.
            form = open(); // clearInfo leaves the button alone; an edit of the contact enables it
            EXPECT_EQ(face->buttonState(), QNSTAnswerButtonState::disabled);
            ASSERT_TRUE(automation::type("contactFd", "me").ok());
            EXPECT_EQ(face->buttonState(), QNSTAnswerButtonState::normal);
        }
    }
}

TEST_F(FeedbackWindowTest, TextsFollowTheLanguageFromBothTables) {
    auto form = open();
    ASSERT_TRUE(form);
    // Keys of the "feedback" table that must have a text in both languages, including notices this
    // test does not bring up.
    const char* keys[] = {
        "fb_feedback",     "fb_pic",      "fb_problemorsuggestion", "fb_feedbackplaceholder",
        "fb_contact",      "fb_contact1", "fb_contactplaceholder",  "fb_upload",
        "fb_close",        "fb_picsix",   "fb_logfilerr",           "fb_uploadfailed",
        "fb_uploadsuccess"};
    struct Case {
        const char* language;
        const char* title;
        const char* upload;
    };
    for (const Case& c : {Case{"zh-Hans", "意见反馈", "提交"}, Case{"en", "Feedback", "Send"}}) {
        SCOPED_TRACE(c.language);
        // The language has to be switched before the notification is posted, since the window
        // fetches its texts anew when the notification arrives.
        useLanguage(c.language);
        pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
        drain();
        for (const char* key : keys)
            EXPECT_NE(L(key), key) << "missing: " << key;
        // Title and send button are compared with fixed words, because L() follows the language
        // too and would agree with the window even if the switch had not worked.
        EXPECT_EQ(form->wintitleLb()->stringValue(), c.title);
        EXPECT_EQ(form->animationButton()->customButton()->title(), c.upload);
        EXPECT_EQ(form->feedBackTV()->placeHolderString(), L("fb_feedbackplaceholder"));
        EXPECT_EQ(form->contactFd()->placeholderString(), L("fb_contactplaceholder"));
        EXPECT_EQ(form->closeBtn()->title(), L("fb_close"));
    }
}

} // namespace
} // namespace hometest
