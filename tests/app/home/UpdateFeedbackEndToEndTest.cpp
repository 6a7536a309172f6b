// The update and feedback flows from end to end at the console, as a person uses the program:
// the about page's update check against a loopback HTTPS service that offers a newer version,
// the update window, the download to 100 % and the install, which the workspace records; then
// feedback with a text, a contact and two pictures (one from outside Documents, one already in
// it) sent through the simulated service, the package holding the logs and exactly those
// pictures, and the clean-up afterwards keeping the user's own files.
#include <gtest/gtest.h>
#include <unzip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HomeFixture.h"
#include "app/core/HTTPManager.h"
#include "app/home/CheckVersionWin.h"
#include "app/home/FeedBackWC.h"
#include "platform/ui/Console.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/TlsLoopbackServer.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"

namespace hometest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUpload = "uploadFeedbackFilesWithVersion:contact:description:address:version:";

struct UnzClose {
    void operator()(void* zip) const { unzClose(zip); }
};

// The names of the archive's entries.
std::set<std::string> entryNames(const std::string& archive) {
    std::set<std::string> names;
    std::unique_ptr<void, UnzClose> zip(unzOpen64(archive.c_str()));
    if (!zip) return names;
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        char name[512] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.insert(name);
    }
    return names;
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class UpdateFeedbackEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(m_certificates.ok());
        ASSERT_TRUE(m_server.ready());
        // The service's application description, offering a newer version, and its package.
        m_server.route("/download/com.example.quorvane/appinfo.json",
                       coretest::TlsLoopbackServer::ok(R"({"VERSION":"9.0.0","DOWNLOAD_URL":")" +
                                                           m_server.url("/pkg/Quorvane-9.0.0.pkg") + "\"}",
                                                       "application/json"));
        m_server.route("/pkg/Quorvane-9.0.0.pkg", coretest::TlsLoopbackServer::ok(kPackage));
        HTTPManager::sharedInstance().setCAFile(m_certificates.caFile());
        useDeployment({{"CFBundleVersion", "2.0.0"},
                       {"CFBundleIdentifier", "com.example.quorvane"},
                       {"downloadAddress", m_server.url("/download")},
                       {"feedBackAddress", "https://feedback.example/upload"}});
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(m_home.path().string()));
        probe().useManualClock();
        // The service answers a second after a request, on its own clock, which the test moves.
        probe().setCallbackDelay(std::chrono::milliseconds(1000));
        probe().setServiceEnabled(true);
        // The package is built on a thread of its own, as in the program, joined at the end.
        FeedBackWC::setZipRunner(
            [this](std::function<void()> build) { m_zipThreads.emplace_back(std::move(build)); });
    }
    void TearDown() override {
        for (std::thread& thread : m_zipThreads)
            thread.join();
        toolsFile::removeLogZipAndLogImg();
        HomeTest::TearDown();
    }
    // Runs console lines; false at the first that fails.
    bool run(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines)
            if (!m_console.execute(line)) return false;
        return true;
    }
    // Turns the main loop until `done`, for work that comes from real sockets or threads.
    static bool until(const std::function<bool()>& done) {
        return pf::RunLoop::main().runUntil(done, qvtest::kPatienceMs);
    }
    std::string screen(const std::string& id) {
        m_out.str("");
        EXPECT_TRUE(run({"inspect " + id})) << m_out.str();
        return m_out.str();
    }

    static inline const std::string kPackage = std::string(8192, 'p');
    chatd::test::TestCertificates m_certificates;
    coretest::TlsLoopbackServer m_server{m_certificates.certFile(), m_certificates.keyFile(),
                                         coretest::TlsLoopbackServer::Routes{}};
    std::vector<std::thread> m_zipThreads;
    std::istringstream m_in;
    std::ostringstream m_out;
    pf::ui::Console m_console{m_in, m_out, pf::ui::Console::Mode::script};
};

TEST_F(UpdateFeedbackEndToEnd, TheAboutPagesCheckOffersANewerVersionDownloadsItAndInstallsIt) {
    write(m_home.path() / "Quorvane-old.pkg", "the user's own package");
    ASSERT_TRUE(run({"settingwindow", "click aboutView", "click checkVersionBtn"})) << m_out.str();
    ASSERT_TRUE(until([] {
        auto window = pf::ui::automation::findWindow(CheckVersionWin::kNibName);
        return window && window->isVisible();
    }));
    EXPECT_NE(screen("newVersionLb").find("9.0.0"), std::string::npos) << m_out.str();

    auto win = windowCenter::shared().getAs<CheckVersionWin>(windowCenter::Window::checkVersionWin).value();
    ASSERT_TRUE(run({"click rightBtn"})) << m_out.str(); // update
    ASSERT_TRUE(until([&] { return win->state() != downloadStatus::start; }));
    ASSERT_EQ(win->state(), downloadStatus::successd);
    EXPECT_DOUBLE_EQ(win->uploadProgress()->doubleValue(), 1.0);
    EXPECT_NE(screen("uploadProgress").find("1"), std::string::npos) << m_out.str();
    EXPECT_NE(screen("versionDataSizeLb")
                  .find(LanguageTool::localizedString("alert.sureinstallation", "localization")),
              std::string::npos)
        << m_out.str();

    ASSERT_TRUE(run({"click rightBtn"})) << m_out.str(); // yes: install
    const auto opened = pf::Workspace::shared().openings();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, pf::Workspace::Kind::file);
    EXPECT_EQ(fs::path(opened[0].target).parent_path(), m_home.path());
    EXPECT_EQ(fs::path(opened[0].target).extension(), ".pkg");
    EXPECT_EQ(opened[0].target, win->urlPath());
    std::ifstream saved(opened[0].target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), kPackage);
    EXPECT_TRUE(fs::exists(m_home.path() / "Quorvane-old.pkg"));
    EXPECT_EQ(m_server.requested(), (std::vector<std::string>{"/download/com.example.quorvane/appinfo.json",
                                                              "/pkg/Quorvane-9.0.0.pkg"}));
}

TEST_F(UpdateFeedbackEndToEnd, FeedbackWithTwoPicturesIsPackedSentAndCleanedUp) {
    const fs::path documents = m_home.path();
    write(documents / "Log" / "KPLOG.log", "process log");
    write(documents / "notes.txt", "the user's own notes");
    const fs::path inside = documents / "inside.png";
    fs::copy_file(fs::path(QV_RESOURCES_DIR) / "images" / "delete.png", inside);
    pftest::TempFolder elsewhere;
    const fs::path outside = elsewhere.path() / "outside.png";
    fs::copy_file(fs::path(QV_RESOURCES_DIR) / "images" / "stop.png", outside);

    ASSERT_TRUE(run({"settingwindow", "click aboutView", "click feedBackBtn", "type feedBackTV it froze",
                     "type contactFd me@example.com", "click imgBtn",
                     "choose " + outside.string() + " " + inside.string(), "inspect imgCountLb",
                     "click customButton"}))
        << m_out.str();
    EXPECT_NE(m_out.str().find("2/6"), std::string::npos) << m_out.str();
    ASSERT_TRUE(until([] { return probe().callCount(kUpload) > 0; }));
    const auto upload = probe().lastCall(kUpload);
    ASSERT_TRUE(upload);
    const std::string package = upload->arguments[0];
    EXPECT_EQ(upload->arguments[1], "me@example.com");
    EXPECT_EQ(upload->arguments[2], "it froze");
    EXPECT_EQ(upload->arguments[3], "https://feedback.example/upload");
    EXPECT_EQ(upload->arguments[4], "2.0.0");
    EXPECT_EQ(fs::path(package).parent_path(), documents);

    // The package: the application's logs and settings, and exactly the two pictures.
    std::set<std::string> pictures;
    for (const std::string& name : entryNames(package)) {
        if (name.ends_with(".log") || name.ends_with(".plist")) continue;
        pictures.insert(name);
    }
    EXPECT_TRUE(entryNames(package).contains("Log/KPLOG.log"));
    EXPECT_EQ(pictures, (std::set<std::string>{"outside.png", "inside.png"}));

    // The service answers 50 then 100: success, and the clean-up.
    ASSERT_TRUE(fs::exists(package));
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(1000)));
    ASSERT_TRUE(probe().waitForPendingEvents());
    drain();
    EXPECT_EQ(notice(), LanguageTool::localizedString("fb_uploadsuccess", "feedback"));
    auto form = windowCenter::shared().getAs<FeedBackWC>(windowCenter::Window::feedBackWin).value();
    EXPECT_FALSE(form->window()->isVisible());
    EXPECT_TRUE(form->imgList().empty());
    EXPECT_FALSE(fs::exists(package));
    EXPECT_FALSE(fs::exists(documents / "outside.png")) << "the copy is gone";
    for (const fs::path& kept : {inside, outside, documents / "notes.txt", documents / "Log" / "KPLOG.log"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

} // namespace
} // namespace hometest
