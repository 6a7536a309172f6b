// The video tile: its look when made, the name size from the setting on appearance and from the
// "changeNameFontSize" notice, and the speaker marks on its video view.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/Parameter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Layer.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

// Tiles are built directly, without an in-call view, and their name label and layers are read
// back. The name size has two inputs that share a scale: the stored setting, applied by
// viewWillAppear(), and a posted notice, applied at once. They differ on empty text, which the
// setting ignores and the notice does not. registerVideoArea() runs in SetUp(), before a tile is
// made.
class VideoControllerTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        registerVideoArea();
    }
    static std::shared_ptr<VideoController> tile(pf::ui::Rect frame = {0, 0, 320, 180}) {
        return VideoController::create(VideoTileType::remote, frame);
    }
    static double nameSize(const VideoController& tile) { return tile.userName()->font().pointSize(); }
};

TEST_F(VideoControllerTest, ATileIsMadeWithItsFrameKindAndColours) {
    // An empty frame away from the origin shows that position and size are taken as given, with no
    // minimum size.
    auto remote = VideoController::create(VideoTileType::remote, {300, 100, 0, 0});
    auto content = VideoController::create(VideoTileType::content, {0, 0, 640, 360});
    EXPECT_EQ(remote->kpVideoType(), VideoTileType::remote);
    EXPECT_EQ(content->kpVideoType(), VideoTileType::content);
    EXPECT_EQ(remote->view()->frame(), (pf::ui::Rect{300, 100, 0, 0}));
    ASSERT_NE(remote->view()->layer(), nullptr);
    EXPECT_EQ(remote->view()->layer()->backgroundColor(), pf::ui::Color::rgb255(49, 49, 49));
    ASSERT_NE(remote->userBg(), nullptr);
    EXPECT_EQ(remote->userBg()->layer()->backgroundColor(), pf::ui::Color::rgb255(28, 30, 32));
    EXPECT_EQ(remote->userBg()->layer()->cornerRadius(), 2);
    ASSERT_NE(remote->videoView(), nullptr);
    EXPECT_TRUE(remote->videoView()->isDescendantOf(*remote->view()));
    EXPECT_NE(remote->muteBg(), nullptr);
    EXPECT_NE(remote->nameConstraint(), nullptr);
    // Each tile has a video view of its own, so marking one speaker does not touch another tile.
    EXPECT_NE(remote->videoView(), content->videoView());
}

// Text other than "0" and "0.5" gives 18, so "2" and "large" end up the same as "1".
TEST_F(VideoControllerTest, TheStoredNameSizeAppliesOnAppearanceAndAnEmptyOneKeepsTheNibFont) {
    struct Case {
        std::optional<std::string> setting; // none: the key is missing
        double size;
    };
    // Measured on a tile that has not appeared, so no setting has been applied to it yet.
    const double nibSize = nameSize(*tile());
    const Case cases[] = {
        {std::nullopt, nibSize}, {"", nibSize}, {"0", 10}, {"0.5", 14}, {"1", 18}, {"2", 18}, {"large", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(missing)"));
        // The saved key stays for the rows that follow, so the row with the missing key has to
        // come first.
        if (c.setting) Parameter::saveParameterWithString(*c.setting, Parameter::nameFontSize);
        auto made = tile();
        made->viewWillAppear();
        EXPECT_EQ(nameSize(*made), c.size);
    }
}

TEST_F(VideoControllerTest, TheNameSizeNoticeReadsItsObjectAsText) {
    struct Case {
        const char* what;
        pf::Value object;
        double size;
    };
    // Numbers are matched by their text, so 0.5 gives 14 just as "0.5" does. Empty text, no value
    // and a list match neither small size and give 18.
    const Case cases[] = {
        {"0", pf::Value("0"), 10},
        {"0.5", pf::Value("0.5"), 14},
        {"1", pf::Value("1"), 18},
        {"empty text", pf::Value(""), 18},
        {"nothing", pf::Value(), 18},
        {"number 0", pf::Value(0), 10},
        {"number 0.5", pf::Value(0.5), 14},
        {"number 1", pf::Value(1), 18},
        {"a list", pf::Value(pf::Array{}), 18},
    };
    // One living tile receives all the notices, and it never appears: listening does not depend on
    // viewWillAppear().
    auto shown = tile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects 12, so a notice that was ignored would fail instead of passing on the
        // size left by the row before.
        shown->userName()->setFont(pf::ui::Font::systemFont(12));
        pf::Dictionary info;
        info.set(kChangeNameFontSizeObjectKey, c.object);
        pf::NotificationCenter::defaultCenter().post(kChangeNameFontSizeNotification, nullptr,
                                                     pf::Value(info));
        // Read straight after the post with no turn of the run loop, so the notice must be handled
        // synchronously.
        EXPECT_EQ(nameSize(*shown), c.size);
    }
}

// The border keeps width 1 in both states and only turns from orange to black. Both frames are
// saved beforehand to prove that marking a speaker moves nothing.
TEST_F(VideoControllerTest, TheSpeakerMarkChangesOnlyTheBorderColour) {
    auto speaker = tile({40, 60, 320, 180});
    const pf::ui::Rect frame = speaker->view()->frame();
    const pf::ui::Rect videoFrame = speaker->videoView()->frame();
    speaker->setActiveSpeaker();
    auto layer = speaker->videoView()->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->borderWidth(), 1);
    EXPECT_EQ(layer->borderColor(), pf::ui::Color::rgb(1, 174.0 / 255, 0));
    EXPECT_EQ(layer->backgroundColor(), pf::ui::Color::black());
    speaker->setNormolSpeaker();
    EXPECT_EQ(layer->borderWidth(), 1);
    EXPECT_EQ(layer->borderColor(), pf::ui::Color::black());
    EXPECT_EQ(speaker->view()->frame(), frame);
    EXPECT_EQ(speaker->videoView()->frame(), videoFrame);
}

TEST_F(VideoControllerTest, TheHideActionRunsItsBlockFirst) {
    auto hidden = tile();
    bool wasShownWhenCalled = false;
    // The block is kept by the tile itself, so capturing the shared pointer would make the tile
    // own itself and never be freed. A raw pointer is enough while the test holds the tile.
    auto* raw = hidden.get();
    hidden->setHiddenLocaVideoBlock(
        [&wasShownWhenCalled, raw] { wasShownWhenCalled = !raw->view()->isHidden(); });
    // The block sees the tile still visible, and the tile is hidden only after it returns; hiding
    // first would leave the flag false.
    hidden->hiddenViewAction();
    EXPECT_TRUE(wasShownWhenCalled);
    EXPECT_TRUE(hidden->view()->isHidden());
}

} // namespace
