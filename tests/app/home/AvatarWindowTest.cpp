// The avatar window through the automation layer and its open panel: the upload button's states,
// the picture cropped to the picture area, the stored header.jpg and the upload, the second
// encoding of a large file, a failed save that uploads nothing, the service's answers, and
// pictures the window cannot use.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AccountFixture.h"
#include "app/core/AppDelegate.h"
#include "app/core/KPUtils.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/OpenPanel.h"
#include "tests/platform/ui/PictureBombs.h"

namespace hometest {
namespace {

using State = QNSTAnswerButtonState;
using Lines = std::vector<std::string>;

// Takes the avatar window through choosing, cropping, saving and uploading a picture. A test calls
// open, then choose, which answers a real open panel, and picture sums up what the window shows. A
// click on the upload button writes header.jpg in the documents folder and hands its path to the
// engine, where the probe records the call; tests clear those records just before the click. Some
// tests replace the window's file writer to control file sizes and failures, and set it back to
// null at the end because the writer refers to their local state or would go on failing.
class AvatarWindowTest : public AccountTest {
protected:
    // The avatar window brought forward as the profile window does.
    std::shared_ptr<HeadWC> open() {
        auto window = avatarWindow();
        if (window) window->window()->makeKeyAndOrderFront();
        return window;
    }
    // Chooses `file` in a new open panel; an empty file cancels the panel.
    static void choose(const std::filesystem::path& file) {
        ASSERT_TRUE(pf::ui::automation::click("openBtn").ok());
        auto panels = pf::ui::OpenPanel::shownPanels();
        // Exactly one panel may be up; one left open by an earlier step would make it unclear
        // which is being answered.
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels.back()->allowedFileTypes(), (Lines{"png", "jpeg", "jpg"}));
        EXPECT_FALSE(panels.back()->allowsMultipleSelection());
        EXPECT_FALSE(panels.back()->canChooseDirectories());
        // Cancelling goes to the panel directly, as there is no file to hand to the automation
        // layer.
        if (file.empty()) return panels.back()->cancel();
        ASSERT_TRUE(pf::ui::automation::chooseFiles({file.string()}).ok());
    }
    static std::string picture(const HeadWC& window) {
        auto image = window.uploadImage()->image();
        if (!image) return "none";
        // The placeholder is recognised by name before sizes are looked at, so it cannot be
        // mistaken for a chosen picture.
        if (image->name() == HeadWC::kPlaceholder) return "placeholder";
        return std::to_string(image->pixelsWide()) + "x" + std::to_string(image->pixelsHigh());
    }
    std::filesystem::path header() const { return documents() / HeadWC::kAvatarFile; }
};

TEST_F(AvatarWindowTest, TheUploadButtonFollowsThePanelTheCancelButtonAndAnyClosingWindow) {
    auto window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->window()->level(), pf::ui::levelFloating);
    const auto wide = pictureFile("wide.png", 400, 100);
    auto other = pf::ui::Window::create({900, 500, 100, 100});
    // The cases are steps of one story: each starts from the state the one before left, so their
    // order matters. Cancelling the panel only disables the upload and keeps the 200x200 picture,
    // while the cancel button also brings back the placeholder and hides the window.
    struct Case {
        const char* name;
        std::function<void()> act;
        State upload;
        const char* picture;
        bool visible;
    } cases[] = {
        {"at start", [] {}, State::disabled, "placeholder", true},
        {"chosen", [&] { choose(wide); }, State::normal, "200x200", true},
        {"panel cancelled", [&] { choose({}); }, State::disabled, "200x200", true},
        {"chosen again", [&] { choose(wide); }, State::normal, "200x200", true},
        {"cancel button", [] { ASSERT_TRUE(pf::ui::automation::click("cancelBtn").ok()); }, State::disabled,
         "placeholder", false},
        {"shown and chosen",
         [&] {
             // The cancel button in the step before hid the window, so it has to be brought
             // forward again first.
             open();
             choose(wide);
         },
         State::normal, "200x200", true},
        {"another window closes",
         [&] {
             // This window has no tie to the avatar window; its closing alone is enough to hide
             // the avatar window and drop the choice.
             other->makeKeyAndOrderFront();
             other->close();
         },
         State::disabled, "placeholder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        drain();
        EXPECT_EQ(window->uploadBtn()->buttonState(), c.upload);
        EXPECT_EQ(picture(*window), c.picture);
        EXPECT_EQ(window->window()->isVisible(), c.visible);
    }
    // A disabled upload button takes no click.
    open();
    // The last step left the button disabled, and opening the window again without choosing does
    // not enable it.
    EXPECT_FALSE(pf::ui::automation::click("uploadBtn").ok());
}

TEST_F(AvatarWindowTest, AnUploadStoresTheCroppedPictureAsA200By200JpegAndHandsItToTheEngine) {
    auto window = open();
    ASSERT_TRUE(window);
    // A wide picture: its centre (blue) is kept, its red sides are cropped away.
    auto wide = pf::ui::Image::create(pf::ui::Bitmap(600, 200, {220, 30, 30, 255}));
    // The blue square covers x from 200 to 400 of 600, exactly the centred square of a 200 high
    // picture. A shifted crop, or the whole picture squeezed into the square, would bring red to
    // the left edge.
    wide->draw(*pf::ui::Image::create(pf::ui::Bitmap(200, 200, {30, 30, 220, 255})), {200, 0, 200, 200});
    const auto file = m_home.path() / "wide.png";
    ASSERT_TRUE(wide->writePng(file).ok());
    choose(file);
    // Choosing is over, so the list of selectors below can hold only what the upload click causes.
    probe().clearCalls();
    ASSERT_TRUE(pf::ui::automation::click("uploadBtn").ok());
    drain();
    EXPECT_EQ(probe().selectors(), Lines{"uploadUserImage:"});
    EXPECT_EQ(probe().lastCall("uploadUserImage:")->arguments, Lines{header().string()});
    auto stored = pf::ui::Image::fromFile(header());
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    EXPECT_EQ(stored.value()->pixelsWide(), 200);
    EXPECT_EQ(stored.value()->pixelsHigh(), 200);
    // JPEG is lossy, so the colour is checked with wide margins: blue was drawn at 220 and red at
    // 30, while the cropped sides have red at 220.
    const pf::ui::Rgba corner = stored.value()->bitmap().pixel(2, 2);
    EXPECT_GT(corner.b, 150);
    EXPECT_LT(corner.r, 100);
    // The window stays as it was.
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->uploadBtn()->buttonState(), State::normal);
}

TEST_F(AvatarWindowTest, AFileOfAtLeastOneMebibyteIsEncodedAgainAtTheLowerQuality) {
    auto window = open();
    ASSERT_TRUE(window);
    choose(pictureFile("square.jpg", 300, 300));
    // The writer: the first write pads the file to `firstSize` bytes, as a larger encoding would.
    struct Case {
        std::uint64_t firstSize;
        // The limit is 1 MiB, 1048576 bytes, and counts as too large itself: 1048575 is written
        // once, 1048576 and 3 << 20 = 3145728 twice.
        int writes;
    } cases[] = {{1048575, 1}, {1048576, 2}, {3 << 20, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstSize);
        std::vector<std::string> written;
        // The writer refers to this round's locals, so it is replaced at the start of each round
        // and removed after the loop; the window must not save through it later.
        window->setFileWriter([&](const std::filesystem::path& path, std::string_view bytes) {
            written.emplace_back(bytes);
            std::string content(bytes);
            // Only the first write is padded, with zero bytes, and the max keeps a longer encoding
            // from being cut. The record above keeps the bytes as they came, so the picture can
            // still be decoded from it.
            if (written.size() == 1) content.resize(std::max<std::size_t>(content.size(), c.firstSize));
            return pf::writeFileAtomically(path, content);
        });
        probe().clearCalls();
        ASSERT_TRUE(pf::ui::automation::click("uploadBtn").ok());
        ASSERT_EQ(static_cast<int>(written.size()), c.writes);
        // Decoding the first write shows that the capture already has its final size before any
        // second encoding.
        const pf::ui::Bitmap capture =
            pf::ui::Image::fromData(pf::Data(written[0].begin(), written[0].end())).value()->bitmap();
        EXPECT_EQ(capture.width(), 200);
        if (c.writes == 2) {
            // The second encoding is of the same capture at 0.1.
            auto again = pf::ui::Image::fromData(pf::Data(written[1].begin(), written[1].end()));
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(again.value()->pixelsWide(), 200);
            // The second write replaced the padded file, so what lies at the path given to the
            // engine is now under the limit.
            EXPECT_LT(KPUtils::getFileSize(header().string()), 1048576u);
        }
        // However many writes it took, the picture is uploaded once.
        EXPECT_EQ(probe().selectors(), Lines{"uploadUserImage:"});
    }
    window->setFileWriter(nullptr);
}

TEST_F(AvatarWindowTest, AFailedSaveShowsTheNoticeAndUploadsNothing) {
    auto window = open();
    ASSERT_TRUE(window);
    const auto square = pictureFile("square.png", 250, 250);
    // An older large header.jpg must not go out in place of the picture that could not be saved.
    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"Documents refuses the file",
         [&] {
             window->setFileWriter(nullptr);
             // A directory that is not empty now stands where header.jpg should go, so the
             // window's own writer cannot put a file there.
             std::filesystem::remove_all(header());
             std::filesystem::create_directories(header() / "not a file");
         }},
        {"the second write fails",
         [&] {
             // Clears away the directory of the case before, so that the first write can succeed
             // here.
             std::filesystem::remove_all(header());
             int writes = 0;
             // The counter is captured by value and lives in the writer itself, because prepare
             // has returned by the time the writer is called.
             window->setFileWriter([writes](const std::filesystem::path& path,
                                            std::string_view bytes) mutable -> pf::Result<void> {
                 // The first write adds 2 << 20 = 2097152 bytes, which is over the 1 MiB limit and
                 // forces the second encoding; that write then fails as on a full disk.
                 if (++writes == 2) return pf::Error{ENOSPC, path.string() + ": no space left"};
                 return pf::writeFileAtomically(path, std::string(bytes) + std::string(2 << 20, '\0'));
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ProgressHUD::resetSharedForTesting(); // its window closes, which resets this one
        open();
        choose(square);
        probe().clearCalls();
        auto clicked = pf::ui::automation::click("uploadBtn");
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        drain();
        // In the second case a complete large header.jpg is on disk from the first write, and
        // still it must not be sent.
        EXPECT_EQ(probe().callCount("uploadUserImage:"), 0u);
        // The first check ties the notice to its key, the second to the actual words, so a key
        // without a text would not pass unnoticed.
        EXPECT_EQ(notice(), LanguageTool::localizedString("alert.savefailed", "localization"));
        EXPECT_EQ(notice(), "The picture could not be saved.");
    }
    window->setFileWriter(nullptr);
}

TEST_F(AvatarWindowTest, TheServicesAnswerReachesTheHomeWindowAndARefusalChangesNothing) {
    signInAsDemo();
    auto home = windowCenter::shared().getHomeVC<HomeVC>().value();
    // The same image object is expected after the refusal, so even an equal picture set anew would
    // fail the comparison.
    auto before = home->userHeadBtn()->image();
    auto window = open();
    ASSERT_TRUE(window);
    choose(pictureFile("me.png", 64, 64, {10, 200, 10, 255}));

    probe().refuse("uploadUserImage:", KPSdkCode::kFailed);
    // Drops any notice left from before, so the empty text checked below speaks for this upload
    // alone.
    ProgressHUD::resetSharedForTesting();
    ASSERT_TRUE(pf::ui::automation::click("uploadBtn").ok());
    settle();
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(home->userHeadBtn()->image(), before);
    EXPECT_TRUE(window->window()->isVisible());

    // With the refusal gone, the same choice is uploaded again without a new panel: a refused
    // upload leaves the window open and its button enabled.
    probe().clearProgrammed();
    ASSERT_TRUE(pf::ui::automation::click("uploadBtn").ok());
    settle();
    EXPECT_EQ(notice(), "Picture uploaded");
    ASSERT_TRUE(home->userHeadBtn()->image());
    // The chosen file was 64 x 64, so a width of 200 shows that the avatar is the stored picture
    // and not the original file.
    EXPECT_EQ(home->userHeadBtn()->image()->pixelsWide(), 200);
    EXPECT_FALSE(window->window()->isVisible());
}

// A file that declares a picture over the decoders' budget is one the window cannot use, like a
// file that is no picture: nothing is shown, and nothing the size of its claim is decoded.
TEST_F(AvatarWindowTest, APictureOverThePixelBudgetIsShownAsOneThatCannotBeRead) {
    auto window = open();
    ASSERT_TRUE(window);
    auto write = [&](const char* name, const pf::Data& bytes) {
        const auto file = m_home.path() / name;
        EXPECT_TRUE(pf::writeFileAtomically(file, std::string(bytes.begin(), bytes.end())).ok());
        return file;
    };
    // The readable picture goes first, so "none" afterwards also proves that an earlier picture is
    // taken away. 8193 x 8192 is 67117056 pixels, about 268 MB at four bytes each if the claim
    // were believed.
    struct Case {
        const char* name;
        std::filesystem::path file;
        const char* picture;
    } cases[] = {
        {"a readable picture", pictureFile("fine.png", 300, 300), "200x200"},
        {"no picture", write("text.png", {'h', 'i'}), "none"},
        {"a PNG of 8193 x 8192", write("bomb.png", picturebombs::png(8193, 8192)), "none"},
        {"a JPEG declaring 8193 x 8192", write("bomb.jpg", picturebombs::jpeg(8193, 8192)), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.file);
        drain();
        EXPECT_EQ(picture(*window), c.picture);
        // The button follows the panel's answer and not the decoding, so it is enabled even with
        // no picture shown.
        EXPECT_EQ(window->uploadBtn()->buttonState(), State::normal) << "the panel answered OK";
    }
}

TEST_F(AvatarWindowTest, ALanguageChangeCentresTheWindowOverTheMainWindowAgain) {
    auto window = open();
    ASSERT_TRUE(window);
    auto home = showHome();
    ASSERT_TRUE(home);
    // Moving the home window makes any earlier centring out of date, so only a new one can match.
    home->window()->setFrameOrigin({50, 60});
    auto delegate = AppDelegate::create();
    pf::ui::Application::shared().setDelegate(delegate);
    // The window is centred over the delegate's main window, so the delegate must know the home
    // window before the notification is posted.
    delegate->setMainWindowController(windowCenter::shared().get(windowCenter::Window::homeWindow).value());
    const std::string title = window->upLoadTitle()->stringValue();
    // No language is really switched, so the title must stay the same, and the results are read
    // straight after the post without draining the run loop.
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(window->window()->frame().midX(), home->window()->frame().midX());
    EXPECT_EQ(window->window()->frame().midY(), home->window()->frame().midY());
    EXPECT_EQ(window->upLoadTitle()->stringValue(), title);
    // The application object is shared by the whole process, so the delegate is taken off again
    // before the next test.
    pf::ui::Application::shared().setDelegate({});
}

} // namespace
} // namespace hometest
