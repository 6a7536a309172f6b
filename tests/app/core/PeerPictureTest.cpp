// The peer-picture helper against a real loopback HTTP server: a served picture lands in the
// view (fitted when asked), anything that is not an http(s) address is never read, and a
// failure, a non-picture or a server slower than the time-out leaves the default picture while
// the main thread goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "app/core/PeerPicture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/main/Patience.h"

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Accepts connections and never answers.
class SilentServer {
public:
    SilentServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 8);
    }
    ~SilentServer() { ::close(m_listener); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/head.png"; }

private:
    int m_listener = -1;
    int m_port = 0;
};

class PeerPictureTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_view = pf::ui::ImageView::create({0, 0, 40, 30});
        m_default = pf::ui::Image::create(pf::ui::Bitmap(2, 2));
        m_view->setImage(m_default);
        m_server.route("/head.png",
                       fileBytes(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png"));
        m_server.route("/not-a-picture", "<html>hello</html>");
    }
    // Loads `address` and waits (on the real clock: the exchange is real) until it is over.
    std::optional<bool> load(const std::string& address, PeerPicture::Fit fit,
                             long timeoutMs = qvtest::kPatienceMs) {
        std::optional<bool> outcome;
        PeerPicture::load(
            address, m_view, fit, [&](bool set) { outcome = set; }, timeoutMs);
        EXPECT_FALSE(outcome.has_value()); // never decided while the caller waits
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome.has_value(); }, qvtest::kPatienceMs));
        return outcome;
    }

    coretest::LoopbackServer m_server;
    std::shared_ptr<pf::ui::ImageView> m_view;
    std::shared_ptr<pf::ui::Image> m_default;
};

TEST_F(PeerPictureTest, AServedPictureLandsInTheViewFittedWhenAsked) {
    ASSERT_EQ(load(m_server.url("/head.png"), PeerPicture::Fit::asIs), true);
    auto sent = pf::ui::Image::fromFile(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png");
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(m_view->image()->pixelsWide(), sent.value()->pixelsWide());

    ASSERT_EQ(load(m_server.url("/head.png"), PeerPicture::Fit::toView), true);
    EXPECT_EQ(m_view->image()->pixelsWide(), 40);
    EXPECT_EQ(m_view->image()->pixelsHigh(), 30);
    EXPECT_EQ(m_server.requestCount(), 2);
}

TEST_F(PeerPictureTest, OnlyWebAddressesAreReadAndFailuresKeepTheDefaultPicture) {
    const std::filesystem::path secret = documents() / "secret.png";
    std::ofstream(secret, std::ios::binary)
        << fileBytes(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png");
    const std::string addresses[] = {
        "file://" + secret.string(), "ftp://127.0.0.1/head.png",    "not an address", "", "http://",
        m_server.url("/missing"),    m_server.url("/not-a-picture")};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_EQ(load(address, PeerPicture::Fit::toView), false);
        EXPECT_EQ(m_view->image(), m_default);
    }
    EXPECT_EQ(m_server.requestCount(), 2); // only the two http addresses reached a server
}

// A server may send without end: the reply stops at the limit and the default picture stays.
// The picture is the same each time; only the bytes after it grow.
TEST_F(PeerPictureTest, AReplyOverTheLimitKeepsTheDefaultPicture) {
    const std::string picture =
        fileBytes(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png");
    struct Case {
        const char* name;
        std::int64_t bytes;
        bool set;
    };
    const Case cases[] = {{"at the limit", PeerPicture::kMaxBytes, true},
                          {"one byte over", PeerPicture::kMaxBytes + 1, false},
                          {"far over", 8 * PeerPicture::kMaxBytes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setImage(m_default);
        std::string body = picture;
        body.resize(static_cast<std::size_t>(c.bytes), '\0');
        m_server.route("/big.png", body);
        EXPECT_EQ(load(m_server.url("/big.png"), PeerPicture::Fit::asIs), c.set);
        EXPECT_EQ(m_view->image() == m_default, !c.set);
    }
}

TEST_F(PeerPictureTest, ASlowServerTimesOutWithoutHoldingTheMainThread) {
    SilentServer slow;
    EXPECT_EQ(load(slow.url(), PeerPicture::Fit::asIs, 300), false);
    EXPECT_EQ(m_view->image(), m_default);
}

TEST_F(PeerPictureTest, AViewGoneBeforeTheReplyIsLeftAlone) {
    std::optional<bool> outcome;
    PeerPicture::load(m_server.url("/head.png"), m_view, PeerPicture::Fit::toView,
                      [&](bool set) { outcome = set; });
    m_view.reset();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome.has_value(); }, qvtest::kPatienceMs));
    EXPECT_EQ(outcome, false);
}

} // namespace
