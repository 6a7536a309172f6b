// The update check against a loopback server: newer, same and malformed replies, silent and
// asked for, and an unreachable server.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "LoopbackServer.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Window.h"
#include "tests/main/Patience.h"

namespace {

using coretest::CoreTest;
using coretest::LoopbackServer;

// Runs toolsFile::checkVersion against a local server and notes what the update window is told.
// The fixture writes an Info.plist with the running version, the bundle identifier and the server
// address, and makes its folder the main bundle. A check then fetches the reply, and the window
// registry hands out the one UpdateWindow whose list the tests read. Bundle, factory and route
// must therefore be set before a check starts.
class UpdateWindow : public pf::ui::WindowController, public CheckVersionData {
public:
    void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) override {
        // A missing reply or a VERSION that is no text is noted as an empty string, so each call
        // leaves exactly one entry.
        shown.emplace_back(isNewer, reply.value_or(pf::Dictionary{})["VERSION"].stringOr(""));
    }
    std::vector<std::pair<bool, std::string>> shown;

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }
};

class UpdateCheckTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_update = std::make_shared<UpdateWindow>();
        // The factory returns the object the test holds, so whatever checkVersion shows ends up in
        // m_update->shown.
        ASSERT_TRUE(windowCenter::shared().registerFactory(windowCenter::Window::checkVersionWin,
                                                           [this] { return m_update; }));
        useServer(m_server.url(""));
    }
    void useServer(const std::string& address) {
        // The folder is kept in a member because the bundle path has to stay valid after this
        // function returns.
        m_bundle = std::make_unique<coretest::TempFolder>();
        ASSERT_TRUE(pf::PropertyList::writeFile(*m_bundle / "Info.plist",
                                                pf::Dictionary{{"CFBundleVersion", "2.0.9"},
                                                               {"CFBundleIdentifier", "com.example.qv"},
                                                               {"downloadAddress", address}}));
        pf::Bundle::setMainPath(m_bundle->path());
    }
    // Runs a check to its end: the reply or the failure has been handled on the main run loop.
    void check(bool silent) {
        bool finished = false;
        toolsFile::checkVersion(silent, [&finished] { finished = true; });
        // The run loop has to be driven here, since the completion is delivered on it; the time
        // limit keeps a lost reply from hanging the test.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return finished; }, qvtest::kPatienceMs));
    }

    LoopbackServer m_server;
    std::unique_ptr<coretest::TempFolder> m_bundle;
    std::shared_ptr<UpdateWindow> m_update;
};

TEST_F(UpdateCheckTest, OffersNewerVersions) {
    // The request path is made of the bundle identifier from Info.plist and a fixed file name.
    const std::string path = "/com.example.qv/appinfo.json";
    struct Case {
        const char* what;
        const char* body;
        bool silent;
        std::optional<std::pair<bool, std::string>> shown;
    };
    // The running version is 2.0.9. A newer 2.1.0 is shown even by a silent check, an equal
    // version only when the user asked, and a reply without a usable VERSION in neither case.
    const Case cases[] = {
        {"silent, newer", R"({"VERSION":"2.1.0","DOWNLOAD_URL":"x"})", true, std::pair{true, std::string("2.1.0")}},
        {"silent, same", R"({"VERSION":"2.0.9"})", true, std::nullopt},
        {"asked, same", R"({"VERSION":"2.0.9"})", false, std::pair{false, std::string("2.0.9")}},
        {"asked, error page", "<html>502</html>", false, std::nullopt},
        {"asked, no VERSION", R"({"DOWNLOAD_URL":"x"})", false, std::nullopt},
        {"silent, no VERSION", R"({"DOWNLOAD_URL":"x"})", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is shared by all cases, so entries of the previous one must go first.
        m_update->shown.clear();
        m_server.route(path, c.body);
        check(c.silent);
        EXPECT_NE(m_server.lastRequest().find("GET " + path), std::string::npos);
        if (c.shown) {
            ASSERT_EQ(m_update->shown.size(), 1u);
            EXPECT_EQ(m_update->shown[0], *c.shown);
        } else {
            EXPECT_TRUE(m_update->shown.empty());
        }
    }
}

TEST_F(UpdateCheckTest, UnreachableServerShowsNothing) {
    // This replaces the bundle made in SetUp. Port 1 on the loopback address is expected to have
    // no listener, so connecting fails.
    useServer("http://127.0.0.1:1");
    for (bool silent : {false, true})
        check(silent);
    EXPECT_TRUE(m_update->shown.empty());
    // The window is not even created, which an empty list alone would not show.
    EXPECT_FALSE(windowCenter::shared().isCreated(windowCenter::Window::checkVersionWin));
}

} // namespace
