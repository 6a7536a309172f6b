// The network test's result panel: the levels' texts and colours, the overall rating with its
// pictures, the value texts with their units and single-precision rounding, and the refusal of
// a report it cannot show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowsFixture.h"
#include "app/widgets/NetworkResultView.h"
#include "platform/foundation/Json.h"

namespace {

using pf::ui::Color;

// A direction of a report with every level `level` and the overall quality `quality`.
pf::Value direction(std::int64_t quality, std::int64_t level) {
    // The measures are fixed and only the quality and the levels vary, so a test can tie a text or
    // a colour to one input. Tests that need a broken or different report change a single key of a
    // fresh value.
    return pf::Dictionary{
        {"net_quality", quality},   {"bits_per_second", 2048},     {"bits_per_second_level", level},
        {"lost_percent", 0.5},      {"lost_percent_level", level}, {"jitter_ms", 12.34},
        {"jitter_ms_level", level}, {"round_trip_time", 35},       {"round_trip_time_level", level},
        {"out_of_order", 1},        {"out_of_order_level", level}};
}

// Fills one panel through setData and reads it back by outlet name. A report is a list of two
// directions: the first fills the outlets without a prefix, the second those that begin with
// "send_". The panel is built without a window, since the tests read only its fields and pictures.
class NetworkResultViewTest : public widgetstest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        m_panel = NetworkResultView::create({0, 0, 520, 300});
    }
    void TearDown() override {
        m_panel.reset();
        WindowsTest::TearDown();
    }
    std::string text(const std::string& outlet) const { return m_panel->field(outlet)->stringValue(); }
    // Looked up at the moment of the check, so the expected text is in whatever language is then
    // in force.
    static std::string network(const char* key) { return LanguageTool::localizedString(key, "Network"); }

    std::shared_ptr<NetworkResultView> m_panel;
};

TEST_F(NetworkResultViewTest, LevelsGiveTheirTextAndColourOnEveryRowOfBothHalves) {
    struct Case {
        std::int64_t level;
        const char* key;
        Color colour;
    };
    // Only 1, 2 and 3 have a meaning of their own; 0 and 4 stand for the values on either side,
    // which both show as failed in grey.
    const Case cases[] = {{1, "net_normal", Color::rgb255(40, 201, 131)},
                          {2, "net_available", Color::rgb255(146, 234, 252)},
                          {3, "net_poor", Color::rgb255(255, 71, 71)},
                          {0, "net_failed", Color::rgb255(145, 145, 145)},
                          {4, "net_failed", Color::rgb255(145, 145, 145)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(m_panel->setData({direction(1, c.level), direction(1, c.level)}));
        for (const char* prefix : {"", "send_"})
            for (const char* stem : {"bandWidth", "lose", "jitter", "time", "orderOut"}) {
                // The name is put together from the half and the row, for example "send_" +
                // "jitter" + "State", so the loops reach ten fields for each level.
                const auto state = m_panel->field(std::string(prefix) + stem + "State");
                EXPECT_EQ(state->stringValue(), network(c.key)) << prefix << stem;
                EXPECT_EQ(state->textColor(), c.colour) << prefix << stem;
            }
    }
}

TEST_F(NetworkResultViewTest, OverallQualityGivesTheRatingAndThePictures) {
    struct Case {
        std::int64_t quality;
        const char* key;
        const char* suffix;
    };
    // The overall quality is read on another scale than the levels: 3 still counts as available
    // here, while a level of 3 is poor. Values outside 1 to 3, such as 0 and 5, get the poor
    // rating.
    const Case cases[] = {{1, "net_normal", "n"},
                          {2, "net_available2", "g"},
                          {3, "net_available2", "g"},
                          {0, "net_poor2", "p"},
                          {5, "net_poor2", "p"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        // The sending half gets the next rating, so the halves are seen to be filled apart.
        ASSERT_TRUE(m_panel->setData({direction(c.quality, 1), direction(1, 1)}));
        EXPECT_EQ(text("reciveState"), network(c.key));
        EXPECT_EQ(m_panel->networkReciveImg()->imageName(), std::string("network_receive_") + c.suffix);
        EXPECT_EQ(text("sendState"), network("net_normal"));
        EXPECT_EQ(m_panel->networkSendImg()->imageName(), "network_send_n");
        // The halves change places, so the sending side must now show the case's rating instead of
        // the normal one it had a moment ago.
        ASSERT_TRUE(m_panel->setData({direction(1, 1), direction(c.quality, 1)}));
        EXPECT_EQ(m_panel->networkSendImg()->imageName(), std::string("network_send_") + c.suffix);
        EXPECT_EQ(text("sendState"), network(c.key));
    }
    EXPECT_TRUE(m_panel->networkSendImg()->image()) << "our picture is in the bundle";
}

TEST_F(NetworkResultViewTest, ValuesCarryTheirUnitsAndSinglePrecisionRounding) {
    struct Case {
        const char* json; // the value; "absent" leaves the key out
        const char* key;
        const char* shown;
        const char* outlet;
    };
    // The bandwidth's unit is simply appended, so the text "12M" becomes "12Mk". The times and the
    // out-of-order share get one decimal from a single-precision value: 0.15 is stored as slightly
    // more than 0.15 and shows 0.2, where double precision would be slightly less and show 0.1.
    // 0.25 is exact in both, and the tie goes to the even digit, 0.2. A missing bandwidth or loss
    // shows as 0.
    const Case cases[] = {
        {"2048", "bits_per_second", "2048k", "bandWidthValue"},
        {"\"12M\"", "bits_per_second", "12Mk", "bandWidthValue"},
        {"absent", "bits_per_second", "0k", "bandWidthValue"},
        {"0.5", "lost_percent", "0.5%", "loseValue"},
        {"absent", "lost_percent", "0%", "loseValue"},
        {"12.34", "jitter_ms", "12.3ms", "jitterValue"},
        {"0.15", "jitter_ms", "0.2ms", "jitterValue"},
        {"0.25", "round_trip_time", "0.2ms", "timeValue"},
        {"35", "round_trip_time", "35.0ms", "timeValue"},
        {"1", "out_of_order", "1.0‰", "orderOutValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.json);
        // Built anew for each case, so a key removed or replaced in one does not carry over to the
        // next.
        pf::Value received = direction(1, 1);
        if (std::string(c.json) == "absent")
            received.asDictionary()->remove(c.key);
        else
            received.asDictionary()->set(c.key, pf::Json::parse(c.json).value());
        ASSERT_TRUE(m_panel->setData({received, received}));
        EXPECT_EQ(text(c.outlet), c.shown);
        EXPECT_EQ(text(std::string("send_") + c.outlet), c.shown);
    }
}

TEST_F(NetworkResultViewTest, AReportItCannotShowChangesNothing) {
    // A good report comes first, giving the panel known texts that every refused report must leave
    // standing.
    ASSERT_TRUE(m_panel->setData({direction(1, 1), direction(1, 1)}));
    auto without = [](const char* key) {
        pf::Value value = direction(1, 1);
        value.asDictionary()->remove(key);
        return value;
    };
    auto with = [](const char* key, pf::Value v) {
        pf::Value value = direction(1, 1);
        value.asDictionary()->set(key, std::move(v));
        return value;
    };
    struct Case {
        const char* what;
        pf::Array report;
    };
    // The fault is placed in either half, and the other half is valid with quality 2 and level 3.
    // Had the panel filled that half before it checked the whole report, "sendState" or
    // "loseState" would no longer read normal. A missing jitter is refused, unlike the missing
    // bandwidth and loss that are shown as 0.
    const Case cases[] = {
        {"no direction", {}},
        {"one direction", {direction(2, 3)}},
        {"not objects", {pf::Value(1), pf::Value("two")}},
        {"no quality", {without("net_quality"), direction(2, 3)}},
        {"no level", {direction(2, 3), without("jitter_ms_level")}},
        {"no jitter", {without("jitter_ms"), direction(2, 3)}},
        {"a level as text", {with("round_trip_time_level", "1"), direction(2, 3)}},
        {"a measure as text", {with("out_of_order", "1"), direction(2, 3)}},
        {"a bandwidth as a list", {with("bits_per_second", pf::Array{}), direction(2, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal is reported by the return value, and both halves are then looked at, one
        // field in each.
        EXPECT_FALSE(m_panel->setData(c.report));
        EXPECT_EQ(text("sendState"), network("net_normal")) << "nothing half-applied";
        EXPECT_EQ(text("loseState"), network("net_normal"));
    }
}

} // namespace
