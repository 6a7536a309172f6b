// The bridge's hooks in the core: thumbnails made into pictures go back to the engine that
// filled them, once, whatever they held; hooks of a facade that is gone do nothing.
#include <gtest/gtest.h>

#include <memory>

#include "app/bridge/BridgeArea.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Image.h"
#include "tests/app/bridge/BridgeFixture.h"

namespace {

class EngineHooksTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        registerBridgeArea(m_sdk);
    }
};

TEST_F(EngineHooksTest, ThumbnailsGoBackToTheEngineThatFilledThemOnEveryPath) {
    auto sources = m_sdk->kp_getContentSourceList();
    ASSERT_FALSE(sources.empty());
    auto thumbnail = [&] {
        auto bitmap = std::make_shared<KPBitmap>();
        EXPECT_EQ(
            m_sdk->kp_getContentSourceBitmap(sources[0], KPBitmapType::windowThumbnail, 160, 100, bitmap), 0);
        return bitmap;
    };
    auto emptied = thumbnail();
    emptied->buffer.clear();
    auto damaged = thumbnail();
    damaged->buffer.pop_back();
    auto unsized = thumbnail();
    unsized->resolution = 0;
    struct Case {
        const char* what;
        std::shared_ptr<KPBitmap> bitmap;
        bool image;
    };
    const Case cases[] = {{"empty buffer", emptied, true},
                          {"buffer short of its size", damaged, false},
                          {"no size", unsized, false},
                          {"whole thumbnail", thumbnail(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t held = probe().outstandingBitmaps();
        auto image = KPUtils::imageFromCGImageRef(c.bitmap, 80, 50);
        EXPECT_EQ(image != nullptr, c.image);
        EXPECT_EQ(probe().outstandingBitmaps(), held - 1);
    }
    EXPECT_EQ(probe().outstandingBitmaps(), 0u);
    EXPECT_EQ(probe().refusedBitmapReleases(), 0u); // none given back twice
}

TEST_F(EngineHooksTest, HooksOfAFacadeThatIsGoneDoNothing) {
    m_sdk.reset();
    probe().clearCalls();
    const EngineHooks& hooks = EngineHooks::shared();
    hooks.setUpEngine();
    hooks.applyEngineSettings();
    EXPECT_TRUE(hooks.automaticSignIn()); // the routine goes on to its end
    hooks.releaseThumbnail(std::make_shared<KPBitmap>());
    EXPECT_TRUE(probe().calls().empty());
}

} // namespace
