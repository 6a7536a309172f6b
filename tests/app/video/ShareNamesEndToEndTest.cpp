// Names while and after the user's own share, end to end with the simulated service on the
// engine's manual clock: signed in as demo, the person shares screen 1 through the console as at
// the program, and the floating small-video window's strip and the in-call tiles name whom they
// show as soon as the engine renders into them, not only at the next arrival or departure.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/app/video/InCallFixture.h"

namespace {

class ShareNamesEndToEnd : public incalltest::InCallEndToEndTest {
protected:
    void SetUp() override {
        InCallEndToEndTest::SetUp();
        probe().useManualClock();
    }
    // Screen 1 shared through the tool bar and the picker, as a person shares it.
    static void shareScreen1() {
        console("click shareBtn");
        console("select screenCollectionView 0");
        console("click shareBtn");
        ASSERT_TRUE(BoolClass::getIsShareScreene());
    }
    // The share bar's Stop, confirmed.
    static void stopSharing() {
        console("click stopBtn");
        console("answer 1");
        ASSERT_FALSE(BoolClass::getIsShareScreene());
    }
    // The service's clock moved on by `ms`, and what it brought handled.
    static void serviceTimePasses(int ms) {
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(ms)));
        settle();
    }
    // The names a person reads on `window`'s remote tiles (`show`), in order; the small-video
    // window's own tile is left out.
    static std::vector<std::string> namesOn(const std::string& window) {
        const std::string shown = console("show " + window);
        std::vector<std::string> names;
        bool ownTile = false;
        std::size_t start = 0;
        while (start < shown.size()) {
            std::size_t end = shown.find('\n', start);
            if (end == std::string::npos) end = shown.size();
            const std::string line = shown.substr(start, end - start);
            start = end + 1;
            if (line.find("RemoteVideo #") != std::string::npos)
                ownTile = line.find("#localVideoView") != std::string::npos;
            const auto field = line.find("TextField #userName \"");
            if (field == std::string::npos || ownTile) continue;
            const auto first = field + std::string("TextField #userName \"").size();
            names.push_back(line.substr(first, line.rfind('"') - first));
        }
        return names;
    }
    using Names = std::vector<std::string>;
};

// Meeting 1001 (Alice, Bob and Carol; a visitor comes at 20 s and goes at 40 s): while screen 1
// is shared a visitor comes or goes, and the moment the share stops the in-call tiles name
// everyone they show again, without waiting for the next visitor.
TEST_F(ShareNamesEndToEnd, InMeeting1001TheTilesNameEveryoneTheMomentAShareAcrossAVisitorStops) {
    struct Case {
        const char* what;
        int sharedMs; // how long the share lasts, from the start of the call
        Names everyone;
    };
    const Case cases[] = {
        {"a visitor comes", 22000, {"Alice", "Bob", "Carol", "Visitor 1"}},
        {"a visitor goes", 42000, {"Alice", "Bob", "Carol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        join("1001");
        ASSERT_EQ(namesOn("\"Weekly review\""), (Names{"Alice", "Bob", "Carol"}));
        shareScreen1();
        EXPECT_EQ(namesOn("LocalVideoWC"), (Names{"Alice", "Bob", "Carol"}));
        serviceTimePasses(c.sharedMs);
        ASSERT_EQ(namesOn("LocalVideoWC"), c.everyone);

        stopSharing();
        EXPECT_EQ(namesOn("\"Weekly review\""), c.everyone);
        EXPECT_EQ(namesOn("LocalVideoWC"), Names{});

        console("click callendBtn");
        console("click thirdBtn");
        ASSERT_FALSE(BoolClass::getIsInMeeting());
    }
}

// Meeting 1002 holds Dave alone, and nobody comes: the small-video strip names him from the
// moment the share starts to its end, and the in-call tile names him again after it.
TEST_F(ShareNamesEndToEnd, InMeeting1002TheStripNamesDaveForTheWholeShare) {
    join("1002*4321");
    ASSERT_EQ(namesOn("\"Board meeting\""), Names{"Dave"});
    shareScreen1();
    EXPECT_EQ(namesOn("LocalVideoWC"), Names{"Dave"});
    serviceTimePasses(60000);
    EXPECT_EQ(namesOn("LocalVideoWC"), Names{"Dave"});

    stopSharing();
    EXPECT_EQ(namesOn("\"Board meeting\""), Names{"Dave"});
    EXPECT_EQ(namesOn("LocalVideoWC"), Names{});
}

} // namespace
