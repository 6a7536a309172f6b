// The update window: its states driven through its buttons, a real download from a loopback
// HTTPS server trusted through a throw-away authority, which packages a new download may remove
// or replace (only its own), which addresses and redirects it refuses, the name it saves under,
// and what it opens.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/core/HTTPManager.h"
#include "app/core/LanguageTool.h"
#include "app/home/CheckVersionWin.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/app/core/TlsLoopbackServer.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"

namespace {

namespace fs = std::filesystem;

// Serves as both the bytes sent and the bytes expected: the default answer, the good routes and
// the file comparisons use it, and the broken route sends just its first 100 bytes while
// announcing 4096.
const std::string kPackageBody(4096, 'p');
// The package's own name: the application's and the offered version, whatever the address says.
constexpr const char* kSavedName = "QuorvaneEnterprise-9.0.0.pkg";

// Expected texts go through the same table lookup as the window's own, so the comparisons depend
// on the keys and not on the wording of one language.
std::string L(const char* key) {
    return LanguageTool::localizedString(key, "localization");
}

// Fixture for a window whose program is at version 2.0.0: an offer of 9.0.0 is an update, and one
// of 1.0.0 means up to date. The registry keeps the window between offers, so a second offer in a
// test reaches the same object, with the state the first one left.
class UpdateWindowTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        useDeployment({{"CFBundleShortVersionString", "2.0.0"},
                       {"CFBundleVersion", "2.0.0"},
                       {"CFBundleIdentifier", "com.example.quorvane"},
                       {"downloadAddress", "http://127.0.0.1:8090/download"}});
        // The server was already built from these certificate files, so both are checked before a
        // test relies on them. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_certificates.ok());
        ASSERT_TRUE(m_server.ready());
        // Without this authority the client has no reason to trust the server's certificate, and
        // the https downloads would fail before a byte of the package arrived.
        HTTPManager::sharedInstance().setCAFile(m_certificates.caFile());
    }

    // The test home itself plays the part of Documents, so files written straight into it lie
    // beside the downloads.
    fs::path documents() const { return m_home.path(); }
    // The last part of this address differs from kSavedName on purpose: a package saved under the
    // address's name would be missed by the tests that look for the saved one.
    std::string packageUrl() const { return m_server.url("/pkg/Quorvane-9.0.0.pkg"); }

    // The window brought forward by the registry with a reply offering `version`.
    std::shared_ptr<CheckVersionWin> offer(const std::string& version, std::optional<std::string> url) {
        pf::Dictionary reply{{"VERSION", version}};
        // With no address the key is left out of the reply altogether, which is different from
        // sending an empty string.
        if (url) reply["DOWNLOAD_URL"] = *url;
        auto shown = windowCenter::shared().opCheckVersionWin(reply);
        EXPECT_TRUE(shown.ok()) << (shown.ok() ? "" : shown.error().message);
        drain();
        // A lookup that fails becomes a null pointer, so callers assert on the result before using
        // it.
        auto win = windowCenter::shared().getAs<CheckVersionWin>(windowCenter::Window::checkVersionWin);
        return win ? win.value() : nullptr;
    }
    // The ASSERT macros return from this helper alone. After a failed press the calling test goes
    // on, so later failures in the same trace may just follow from the first.
    void press(const std::shared_ptr<QNSTAnswerButton>& button) {
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->isHidden());
        auto clicked = pf::ui::automation::click(*button);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        drain();
    }
    // Runs the main loop until the download has ended one way or the other.
    void waitForDownload(CheckVersionWin& win, int endings = 1) {
        // The loop runs until the state is successd or failed, and running out of patience is a
        // failure. A window still in one of these states from an earlier download ends the wait
        // early, so it has to be reset before the next download is awaited.
        ASSERT_TRUE(pf::RunLoop::main().runUntil(
            [&] {
                return m_ended >= endings || win.state() == downloadStatus::successd ||
                       win.state() == downloadStatus::failed;
            },
            qvtest::kPatienceMs));
        drain();
    }
    // Turns the step words of the state table into actions. An unknown word fails the test, so a
    // misspelt step cannot pass as a step that did nothing.
    void act(CheckVersionWin& win, const std::string& step) {
        if (step == "left") press(win.leftBtn());
        else if (step == "right") press(win.rightBtn());
        else if (step == "wait") waitForDownload(win);
        else if (step == "reshow") (void)offer("1.0.0", packageUrl()); // an up-to-date reply
        else FAIL() << step;
    }
    // Searches the messages gathered so far, not just those of the last action, so a text looked
    // for in a loop should be one that no earlier row could have logged.
    bool logged(const std::string& part) {
        for (const std::string& line : m_log.messages())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    static bool visible(const std::shared_ptr<CheckVersionWin>& win) {
        return win->window() && win->window()->isVisible();
    }
    // Missing parent folders are made first, which paths such as x/b.pkg need. An existing file is
    // truncated, and the temporary stream closes at the end of its statement, so the bytes are
    // written out before the caller goes on.
    static void write(const fs::path& file, const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << body;
    }
    // A missing file reads as an empty string, so comparing with a non-empty text also proves that
    // the file still exists.
    static std::string content(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay declared before m_server: members are built in declaration order, and the server
    // takes its certificate and key paths from this object.
    chatd::test::TestCertificates m_certificates;
    // The answer for paths without a route of their own. Content-Length is computed from the body,
    // so the client can tell a whole package from one cut short.
    coretest::TlsLoopbackServer m_server{m_certificates.certFile(), m_certificates.keyFile(),
                                         "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kPackageBody.size()) +
                                             "\r\n\r\n" + kPackageBody};
    int m_ended = 0;
};

// Each row starts with a new window, plays its steps and then checks the state, both buttons, the
// label and whether the window is on screen. The server is shared by the rows.
TEST_F(UpdateWindowTest, StatesFollowTheButtonsAndTheDownload) {
    // With none the reply has no address. The unreachable address is plain http on the
    // deployment's own host, so the address rule lets it through and the failure comes from the
    // connection instead.
    enum Url { none, good, unreachable };
    struct Case {
        const char* name;
        const char* offered;
        Url url;
        std::vector<std::string> steps;
        downloadStatus state;
        const char* left;  // the left button's title key, nullptr: hidden
        const char* right; // the right button's title key, nullptr: hidden
        const char* label; // newVersionLb's text key when shown, nullptr: hidden
        bool shown;        // the window on screen
    };
    // The left button's title depends on the path taken. After a success, no brings back cancel
    // beside update; after a failure, or a cancel while waiting for an address, the offer returns
    // with the left button still hidden. In the last row the second right press cancels and hides
    // the window, yet the download goes on to successd; the 1.0.0 reply then shows the window
    // again without replacing that state, so the label still has the text of the offer.
    const Case cases[] = {
        {"newer offered", "9.0.0", good, {}, downloadStatus::found, "alert.cancel", "alert.update",
         "alert.foundnewversion", true},
        {"up to date", "1.0.0", good, {}, downloadStatus::found, nullptr, nullptr, "alert.dontneedupload", true},
        {"update then success", "9.0.0", good, {"right", "wait"}, downloadStatus::successd, "alert.no", "alert.yes",
         nullptr, true},
        {"update then failure", "9.0.0", unreachable, {"right", "wait"}, downloadStatus::failed, nullptr, "alert.yes",
         "alert.downloadfailed", true},
        {"no after success resets", "9.0.0", good, {"right", "wait", "left"}, downloadStatus::found, "alert.cancel",
         "alert.update", "alert.foundnewversion", false},
        {"yes after failure resets", "9.0.0", unreachable, {"right", "wait", "right"}, downloadStatus::found, nullptr,
         "alert.update", "alert.foundnewversion", false},
        {"cancel on the offer", "9.0.0", good, {"left"}, downloadStatus::found, "alert.cancel", "alert.update",
         "alert.foundnewversion", false},
        {"no address waits", "9.0.0", none, {"right"}, downloadStatus::start, nullptr, "alert.cancel", nullptr, true},
        {"no address then cancel", "9.0.0", none, {"right", "right"}, downloadStatus::found, nullptr, "alert.update",
         "alert.foundnewversion", false},
        {"a busy window ignores a new reply", "9.0.0", none, {"right", "reshow"}, downloadStatus::start, nullptr,
         "alert.cancel", nullptr, true},
        {"late completion after a reset", "9.0.0", good, {"right", "right", "wait", "reshow"},
         downloadStatus::successd, "alert.no", "alert.yes", "alert.foundnewversion", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the registry drops the window of the row before, with its state; the home area
        // is registered again so that the next offer can make a new one.
        windowCenter::shared().resetForTesting();
        registerHomeArea();
        // Packages saved by earlier rows go too, so that a row does not start with a file it did
        // not download.
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path().extension() == ".pkg") fs::remove(entry.path());
        std::optional<std::string> url;
        if (c.url == good) url = packageUrl();
        if (c.url == unreachable) url = "http://127.0.0.1:1/none.pkg";
        // The server counts over the whole test, so a row can judge its own requests only by the
        // difference from this value.
        const int servedBefore = m_server.served();
        auto win = offer(c.offered, url);
        ASSERT_TRUE(win);
        for (const std::string& step : c.steps) act(*win, step);

        EXPECT_EQ(win->state(), c.state);
        // A null key means that the button must be hidden, and its title is then not looked at,
        // since a hidden button may keep an old one.
        auto expectButton = [](const std::shared_ptr<QNSTAnswerButton>& button, const char* key) {
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isHidden(), key == nullptr);
            if (key) {
                EXPECT_EQ(button->title(), L(key));
            }
        };
        expectButton(win->leftBtn(), c.left);
        expectButton(win->rightBtn(), c.right);
        EXPECT_EQ(win->newVersionLb()->isHidden(), c.label == nullptr);
        if (c.label) {
            // rfind with position 0 matches at the start alone, which makes this a prefix test:
            // the label may go on after the text, as in the found text followed by (9.0.0).
            EXPECT_EQ(win->newVersionLb()->stringValue().rfind(L(c.label), 0), 0u)
                << win->newVersionLb()->stringValue();
        }
        EXPECT_EQ(visible(win), c.shown);
        if (c.url == none) {
            EXPECT_EQ(m_server.served(), servedBefore); // nothing requested
        }
        if (c.state == downloadStatus::successd) {
            EXPECT_FALSE(win->versionDataSizeLb()->isHidden());
            EXPECT_EQ(win->versionDataSizeLb()->stringValue(), L("alert.sureinstallation"));
            EXPECT_DOUBLE_EQ(win->uploadProgress()->doubleValue(), 1.0);
        }
        // Waiting without an address already shows the progress bar, but it must stand at zero
        // because nothing is being fetched.
        if (c.state == downloadStatus::start) {
            EXPECT_FALSE(win->uploadProgress()->isHidden());
            EXPECT_DOUBLE_EQ(win->uploadProgress()->doubleValue(), 0.0);
        }
    }
}

// The version in brackets changes its meaning: a newer offer names the offered version, 9.0.0,
// while an up-to-date reply of 1.0.0 names the installed one, 2.0.0. The window is still in its
// found state at the second reply, so it takes the new text.
TEST_F(UpdateWindowTest, OfferAndUpToDateTextsNameTheVersions) {
    auto win = offer("9.0.0", packageUrl());
    ASSERT_TRUE(win);
    EXPECT_EQ(win->newVersionLb()->stringValue(), L("alert.foundnewversion") + "(9.0.0)");
    EXPECT_EQ(win->window()->title(), L("alert.software.update"));
    (void)offer("1.0.0", packageUrl());
    EXPECT_EQ(win->newVersionLb()->stringValue(), L("alert.dontneedupload") + "(2.0.0)");
}

TEST_F(UpdateWindowTest, OpensOnlyThePackageItDownloaded) {
    auto win = offer("9.0.0", packageUrl());
    ASSERT_TRUE(win);
    press(win->rightBtn());
    waitForDownload(*win);
    ASSERT_EQ(win->state(), downloadStatus::successd);
    const fs::path saved = documents() / kSavedName;
    EXPECT_EQ(win->urlPath(), saved.string());
    press(win->rightBtn());
    // The workspace keeps a list of what it was asked to open, so the test can check the exact
    // path and that there was a single request.
    const auto openings = pf::Workspace::shared().openings();
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].target, saved.string());
    EXPECT_FALSE(visible(win));
    // Accepting hides the window but does not reset it, so the next offer brings back the finished
    // download and its yes button.
    EXPECT_EQ(win->state(), downloadStatus::successd);

    // Gone by the time the user accepts: the message, nothing opened, still downloaded.
    pf::Workspace::shared().clearOpenings();
    (void)offer("9.0.0", packageUrl());
    // The file goes after the window is shown again and before yes is pressed, so the window has
    // to notice the loss at the press itself.
    fs::remove(saved);
    press(win->rightBtn());
    EXPECT_TRUE(pf::Workspace::shared().openings().empty());
    EXPECT_EQ(notice(), L("alert.filenotexit"));
    EXPECT_EQ(win->state(), downloadStatus::successd);
    EXPECT_TRUE(logged("is not exist."));
}

TEST_F(UpdateWindowTest, RemovesOnlyItsOwnPackages) {
    // Three near misses: a.pkg would fall to a clean-up by extension, x/b.pkg to one that goes
    // into subfolders, and c.PKG to one that ignores case.
    const std::vector<fs::path> personal{documents() / "a.pkg", documents() / "x" / "b.pkg",
                                         documents() / "c.PKG"};
    for (const fs::path& file : personal)
        write(file, "the user's");

    auto win = offer("9.0.0", packageUrl());
    ASSERT_TRUE(win);
    press(win->rightBtn());
    waitForDownload(*win);
    ASSERT_EQ(win->state(), downloadStatus::successd);
    // The reset is needed for the second download: in the successd state the right button means
    // yes and would open the package, and the wait below would find the old ending.
    press(win->leftBtn()); // no: reset
    (void)offer("9.0.0", packageUrl());
    // A second download removes the first one's package and nothing of the user's.
    press(win->rightBtn());
    waitForDownload(*win);
    EXPECT_EQ(win->state(), downloadStatus::successd);
    for (const fs::path& file : personal)
        EXPECT_EQ(content(file), "the user's") << file;
}

// A package an earlier run downloaded and left uninstalled has the window's own name: a new
// download replaces it once it is whole, and touches nothing of the user's. One that breaks off
// leaves the earlier package as it was, never half a new one under its name.
TEST_F(UpdateWindowTest, ReplacesThePackageAnEarlierRunLeftAndNothingElse) {
    const std::vector<fs::path> personal{documents() / "a.pkg", documents() / "x" / "b.pkg",
                                         documents() / "c.PKG"};
    for (const fs::path& file : personal)
        write(file, "the user's");
    const fs::path package = documents() / kSavedName;
    // Announces 4096 bytes and sends 100, so the body ends early although the status is 200. The
    // download must count as failed on its length.
    m_server.route("/pkg/broken.pkg",
                   "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kPackageBody.size()) + "\r\n\r\n" +
                       kPackageBody.substr(0, 100)); // closes early
    m_server.route("/pkg/Quorvane-9.0.0.pkg", coretest::TlsLoopbackServer::ok(kPackageBody));
    struct Case {
        const char* path;
        downloadStatus state;
        // Points at strings that outlive the loop: the package body at namespace scope and the
        // local text declared just before the table.
        const std::string* kept; // the package's bytes afterwards
    };
    const std::string earlier = "an earlier run's package";
    const Case cases[] = {
        {"/pkg/broken.pkg", downloadStatus::failed, &earlier},
        {"/pkg/Quorvane-9.0.0.pkg", downloadStatus::successd, &kPackageBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        windowCenter::shared().resetForTesting(); // a new run: the window knows no package of its own
        registerHomeArea();
        // Written again for each row, so both start from the same earlier package whatever the row
        // before did to it.
        write(package, earlier);
        auto win = offer("9.0.0", m_server.url(c.path));
        ASSERT_TRUE(win);
        press(win->rightBtn());
        waitForDownload(*win);
        EXPECT_EQ(win->state(), c.state);
        EXPECT_EQ(content(package), *c.kept);
        for (const fs::path& file : personal)
            EXPECT_EQ(content(file), "the user's") << file;
        // After success and failure alike, no temporary file may remain: the partial data is
        // either moved to its final name or removed.
        for (const auto& entry : fs::directory_iterator(documents()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".download-")) << entry.path();
        // Just the successful row has a package to open; for the failed one the right button would
        // merely reset the window.
        if (c.state != downloadStatus::successd) continue;
        EXPECT_EQ(win->urlPath(), package.string());
        press(win->rightBtn()); // yes: the new package is the one opened
        const auto openings = pf::Workspace::shared().openings();
        // One opening in all, which also shows that the broken download before it opened nothing.
        ASSERT_EQ(openings.size(), 1u);
        EXPECT_EQ(openings[0].target, package.string());
    }
}

// A download cut off by a kill or a power loss left its partial file in Documents: the next
// download removes such files first, and only them: a partial file a running download holds
// (here another process's, as the lock shows), links, folders and every other name stay.
TEST_F(UpdateWindowTest, RemovesThePartialFilesOfDownloadsCutOffAndNothingElse) {
    // The target of the link made below. It lies in a subfolder, and its text is compared at the
    // end to show that the clean-up did not reach through the link.
    const fs::path victim = documents() / "x" / "victim.txt";
    write(victim, "the user's");
    // Both names have the form the clean-up looks for: the prefix .download- and then exactly six
    // letters or digits.
    const std::vector<std::string> stale{".download-Ab12Cd", ".download-000000"};
    for (const std::string& name : stale) {
        write(documents() / name, std::string(200000, 's'));
        // Left by an earlier run: a file just made may be another download's, not yet locked.
        fs::last_write_time(documents() / name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
    }
    const fs::path running = documents() / ".download-Run123";
    write(running, "still arriving");
    // A flock lock belongs to the open file description, not to the process. A lock attempt
    // through another open of this file therefore conflicts even within this process, which lets
    // the test play the other program. Closing the descriptor would release the lock, so it stays
    // open until the download has ended.
    const int lock = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Each name misses the form in one way: five characters, seven, a space among the six, no
    // leading dot, an added extension, a capital D.
    const std::vector<std::string> others{".download-abc12", ".download-abc1234",    ".download-ab c12",
                                          "download-abc123", ".download-abc123.pkg", ".Download-abc123"};
    for (const std::string& name : others)
        write(documents() / name, "the user's");
    // The link's and the folder's names both fit the form with six characters, but neither is a
    // regular file.
    fs::create_symlink(victim, documents() / ".download-Link12");
    fs::create_directory(documents() / ".download-Dir123");

    auto win = offer("9.0.0", packageUrl());
    ASSERT_TRUE(win);
    press(win->rightBtn());
    waitForDownload(*win);
    EXPECT_EQ(win->state(), downloadStatus::successd);
    ::close(lock);

    // symlink_status looks at the name itself without following a link, so the check is that the
    // directory entry is gone.
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(fs::symlink_status(documents() / name))) << name;
    EXPECT_EQ(content(running), "still arriving");
    for (const std::string& name : others)
        EXPECT_EQ(content(documents() / name), "the user's") << name;
    EXPECT_TRUE(fs::is_symlink(documents() / ".download-Link12"));
    EXPECT_EQ(content(victim), "the user's");
    EXPECT_TRUE(fs::is_directory(documents() / ".download-Dir123"));
    EXPECT_EQ(content(documents() / kSavedName), kPackageBody);
    // The number is the count of names in stale; the locked file, the link and the folder must not
    // be included. Adding a stale name means changing this text too.
    EXPECT_TRUE(logged("removed 2 partial file(s) of downloads that were cut off"));
}

// The rule for downloaded code holds at every hop: a redirect to plain http elsewhere is refused
// before it is asked, endless redirects end, and whatever the server calls the file, it is saved
// under the package's own name.
TEST_F(UpdateWindowTest, EveryHopOfTheDownloadFollowsTheRuleAndTheFileHasThePackagesOwnName) {
    coretest::LoopbackServer plain;
    std::string elsewhere = plain.url("/q.pkg");
    // The address still leads to the running plain server, but under a host name that is not the
    // deployment's. A request would therefore arrive and be recorded, so an empty record shows a
    // refusal and not a network failure.
    elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
    auto moved = [](const std::string& location) {
        return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    };
    // The header suggests a hidden file name, which the saved file must not take; the loop checks
    // that no .bashrc appears.
    m_server.route(
        "/pkg/Quorvane-9.0.0.pkg",
        "HTTP/1.0 200 OK\r\nContent-Disposition: attachment; filename=\".bashrc\"\r\nContent-Length: " +
            std::to_string(kPackageBody.size()) + "\r\n\r\n" + kPackageBody);
    m_server.route("/pkg/moved.pkg", moved("/pkg/Quorvane-9.0.0.pkg"));
    m_server.route("/pkg/away.pkg", moved(elsewhere));
    // Redirects to itself, so only the client's own limit can end it.
    m_server.route("/pkg/loop.pkg", moved("/pkg/loop.pkg"));
    struct Case {
        const char* path;
        downloadStatus state;
        const char* logged; // nullptr: nothing in particular
    };
    const Case cases[] = {
        {"/pkg/Quorvane-9.0.0.pkg", downloadStatus::successd, nullptr},
        {"/pkg/moved.pkg", downloadStatus::successd, nullptr},
        {"/pkg/away.pkg", downloadStatus::failed, "to an address it may not fetch"},
        {"/pkg/loop.pkg", downloadStatus::failed, "more than 5 redirects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The registry is not reset here, so the rows share one window and each must leave it
        // ready for the next offer.
        auto win = offer("9.0.0", m_server.url(c.path));
        ASSERT_TRUE(win);
        press(win->rightBtn());
        waitForDownload(*win);
        EXPECT_EQ(win->state(), c.state);
        if (c.state == downloadStatus::successd) {
            EXPECT_EQ(win->urlPath(), (documents() / kSavedName).string());
            std::ifstream saved(documents() / kSavedName, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), kPackageBody);
        }
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged));
        }
        EXPECT_FALSE(fs::exists(documents() / ".bashrc"));
        EXPECT_TRUE(plain.lastRequest().empty()) << "the plain server is never asked";
        // The way back depends on the ending: after a success the left button is no, while after a
        // failure the left one is hidden and the right one resets.
        press(c.state == downloadStatus::successd ? win->leftBtn() : win->rightBtn()); // back to the offer
        // Removing a file that is not there is no error, so the failed rows can pass through here
        // as well.
        fs::remove(documents() / kSavedName);
    }
    // One request for the address and five for followed redirects make 6; the sixth answer is a
    // redirect again and is not followed.
    const std::vector<std::string> requested = m_server.requested();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/pkg/loop.pkg"), 6)
        << "the address and five redirects";
}

TEST_F(UpdateWindowTest, RefusesPlainHttpElsewhereBeforeAnyRequest) {
    coretest::LoopbackServer plain;
    struct Case {
        const char* name;
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"https anywhere", "https://downloads.example.test/q.pkg", true},
        {"http on the deployment's host", "http://127.0.0.1:9999/q.pkg", true},
        {"http elsewhere", "http://downloads.example.test/q.pkg", false},
        {"http on another name of the loopback", "http://localhost:8090/q.pkg", false},
        {"another scheme", "ftp://127.0.0.1/q.pkg", false},
        {"not an address", "q.pkg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckVersionWin::isAllowedDownload(c.url, "http://127.0.0.1:8090/download/x/appinfo.json"),
                  c.allowed);
    }
    // Through the window: refused, failed, logged, and the server never asked.
    std::string elsewhere = plain.url("/q.pkg");
    elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
    auto win = offer("9.0.0", elsewhere);
    ASSERT_TRUE(win);
    press(win->rightBtn());
    // Draining the main loop is enough, with no wait for a download, because the refusal comes
    // before any network work.
    drain();
    EXPECT_EQ(win->state(), downloadStatus::failed);
    EXPECT_TRUE(plain.lastRequest().empty());
    // Two messages are expected: the refusal itself and the general failure that follows it.
    EXPECT_TRUE(logged("download refused: "));
    EXPECT_TRUE(logged("download failed reason: 0"));
}

} // namespace
