// The share picker's two lists in a window of their own: the application list over a facade of
// its own engine (every thumbnail given back once, while the list loads, and the pictures still
// whole after the engine poisoned the bitmaps), the screens' names and numbers, a missing screen,
// the selection look, the border under the pointer and the double click.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/bridge/BridgeArea.h"
#include "app/call/CallArea.h"
#include "app/call/ShareApplicationContentView.h"
#include "app/call/ShareApplicationItem.h"
#include "app/call/ShareContentItem.h"
#include "app/call/ShareScreenCollectionView.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "app/core/windowCenter.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Event.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

namespace automation = pf::ui::automation;

const pf::ui::Color kBlue = pf::ui::Color::rgb(0.263, 0.506, 1.0);
const pf::ui::Color kWhite = pf::ui::Color::rgb(1, 1, 1);
const pf::ui::Color kGrey = pf::ui::Color::rgb(0.192, 0.192, 0.192);
const pf::ui::Color kBorderGrey = pf::ui::Color::rgb(0.851, 0.851, 0.851);

pf::ui::Event doubleClick() {
    pf::ui::Event press;
    press.clickCount = 2;
    return press;
}

class ShareSourceListsTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        // Small pictures on the screens keep the captures quick.
        pf::ui::Screen::configure(
            {{{0, 0, 1440, 900}, {}, 0, 1, "one", pf::ui::Screen::testPattern(72, 45)},
             {{1440, 0, 1920, 1080}, {}, 0, 1, "two", pf::ui::Screen::testPattern(64, 36)}});
        registerCallArea();
        // The application list asks a facade over an engine of its own, and the thumbnails go
        // back to that facade.
        m_engine = std::make_shared<KPEngineObj>(KPServiceConfig::defaults());
        m_engine->probe().setServiceEnabled(false);
        m_sdk = kpsdk::create(m_engine);
        registerBridgeArea(m_sdk);
    }
    void TearDown() override {
        m_sdk.reset();
        m_engine.reset();
        ApplicationWindowsTest::TearDown();
    }

    // Two item rows high and wide: of the engine's three windows only two are built at first.
    std::shared_ptr<ShareApplicationContentView> loadedWindows() {
        auto list = add(ShareApplicationContentView::create({10, 10, 300, 130}));
        list->setFacade(m_sdk);
        list->getscreenCaptures();
        drain();
        return list;
    }
    std::shared_ptr<ShareScreenCollectionView> loadedScreens(std::size_t pictures) {
        auto list = add(ShareScreenCollectionView::create({10, 150, 440, 160}));
        auto captured = KPUtils::getscreenCapture().value();
        while (captured.size() < pictures)
            captured.push_back(captured.front());
        list->setCaptureList(captured);
        list->reloadData();
        drain();
        return list;
    }
    template <class Item>
    static std::shared_ptr<Item> itemAt(pf::ui::CollectionView& collection, int position) {
        return std::dynamic_pointer_cast<Item>(collection.item({0, position}));
    }
    static void select(const char* list, int position) {
        auto chosen = automation::selectRow(list, position);
        ASSERT_TRUE(chosen.ok()) << chosen.error().message;
    }
    KPEngineProbe& engine() { return m_engine->probe(); }
    static bool logged(coretest::LogCapture& log, const std::string& line) {
        const auto lines = log.messages();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::shared_ptr<KPEngineObj> m_engine;
    std::shared_ptr<kpsdk> m_sdk;
};

TEST_F(ShareSourceListsTest, EveryThumbnailGoesBackOnceWhileItsPictureStaysWhole) {
    coretest::LogCapture log;
    auto list = loadedWindows();
    auto collection = list->applicationCollectionView();
    ASSERT_EQ(list->captureList().size(), 3u);
    EXPECT_EQ(collection->visibleIndexPaths().size(), 2u); // the third item is not built
    EXPECT_EQ(engine().outstandingBitmaps(), 0u);
    EXPECT_EQ(engine().callCount("getContentSourceBitmap:bitmapType:maxWidth:maxHeight:bitmap:"), 3u);
    EXPECT_TRUE(logged(log, "applicationCollectionView list reload."));

    // Items built again, and the third one scrolled into view, show the pictures made at load,
    // whose pixels are whole although the engine emptied every bitmap it took back.
    collection->reloadData();
    collection->scrollTo(1000);
    collection->reloadData();
    drain();
    for (const auto& path : collection->visibleIndexPaths()) {
        SCOPED_TRACE(path.item);
        const auto position = static_cast<std::size_t>(path.item);
        auto item = itemAt<ShareApplicationItem>(*collection, path.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->screenName()->stringValue(), list->captureList()[position]->windowTitle.value_or(""));
        auto picture = item->screenImage()->image();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture, list->thumbnailList()[position]);
        EXPECT_GT(picture->pixelsWide(), 0);
        EXPECT_LE(picture->pixelsWide(), 112);
        EXPECT_LE(picture->pixelsHigh(), 72);
        EXPECT_TRUE(list->bitMapList()[position]->buffer.empty()); // poisoned, never read
    }

    // A second load, and the picker's window gone: nothing held, nothing given back twice.
    list->getscreenCaptures();
    list->removeFromSuperview();
    list.reset();
    drain();
    EXPECT_EQ(engine().outstandingBitmaps(), 0u);
    EXPECT_EQ(engine().refusedBitmapReleases(), 0u);
}

TEST_F(ShareSourceListsTest, AnEngineWithoutWindowsGivesAnEmptyListAndStillLogsTheReload) {
    engine().programAbsent("getContentSourceList");
    coretest::LogCapture log;
    auto list = loadedWindows();
    EXPECT_TRUE(list->captureList().empty());
    EXPECT_EQ(list->applicationCollectionView()->numberOfItems(0), 0);
    EXPECT_TRUE(logged(log, "applicationCollectionView list reload."));
}

TEST_F(ShareSourceListsTest, ScreensAreNumberedFromOneAndReportTheSystemsScreenNumber) {
    auto list = loadedScreens(3); // one picture more than the system has screens
    auto collection = list->screenCollectionView();
    std::vector<std::int32_t> chosen;
    list->chooseScreenIDBlock = [&chosen](std::int32_t number) { chosen.push_back(number); };
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(itemAt<ShareContentItem>(*collection, position)->screenName()->stringValue(),
                  "Screen " + std::to_string(position + 1));
    }
    select("screenCollectionView", 1);
    select("screenCollectionView", 2); // no such screen: nothing reported
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{
                          static_cast<std::int32_t>(pf::ui::Screen::screens()[1]->displayId())}));

    // The selection look moves with the selection.
    select("screenCollectionView", 0);
    auto first = itemAt<ShareContentItem>(*collection, 0);
    auto second = itemAt<ShareContentItem>(*collection, 1);
    EXPECT_EQ(first->viewBg()->layer()->backgroundColor(), kBlue);
    EXPECT_EQ(first->screenName()->textColor(), kWhite);
    EXPECT_EQ(second->viewBg()->layer()->backgroundColor(), kWhite);
    EXPECT_EQ(second->screenName()->textColor(), kGrey);

    // A double click reaches the send callback only when one is set, with the item's screen.
    std::vector<std::int32_t> sent;
    second->view()->mouseDown(doubleClick());
    list->sendScreenIDBlock = [&sent](std::int32_t number) { sent.push_back(number); };
    pf::ui::Event single;
    second->view()->mouseDown(single);
    itemAt<ShareContentItem>(*collection, 2)->view()->mouseDown(doubleClick()); // its screen is gone
    second->view()->mouseDown(doubleClick());
    EXPECT_EQ(sent, (std::vector<std::int32_t>{
                        static_cast<std::int32_t>(pf::ui::Screen::screens()[1]->displayId())}));
}

TEST_F(ShareSourceListsTest, WindowsShowTheirSelectionAndPointerAndSendOnADoubleClick) {
    auto list = loadedWindows();
    auto collection = list->applicationCollectionView();
    std::vector<std::shared_ptr<KPContentSourceInfo>> chosen, sent;
    list->chooseAppIDBlock = [&chosen](std::shared_ptr<KPContentSourceInfo> source) {
        chosen.push_back(source);
    };
    select("applicationCollectionView", 0);
    select("applicationCollectionView", 1);
    EXPECT_EQ(chosen, (std::vector<std::shared_ptr<KPContentSourceInfo>>{list->captureList()[0],
                                                                         list->captureList()[1]}));
    struct Case {
        int position;
        pf::ui::Color background, title;
    };
    for (const Case& c : {Case{0, kWhite, kGrey}, Case{1, kBlue, kWhite}}) {
        SCOPED_TRACE(c.position);
        auto item = itemAt<ShareApplicationItem>(*collection, c.position);
        EXPECT_EQ(item->view()->layer()->backgroundColor(), c.background);
        EXPECT_EQ(item->screenName()->textColor(), c.title);
    }

    // The border follows the pointer, selected or not.
    auto selected = itemAt<ShareApplicationItem>(*collection, 1);
    auto other = itemAt<ShareApplicationItem>(*collection, 0);
    ASSERT_TRUE(automation::hover(*selected->view()).ok());
    EXPECT_EQ(selected->view()->layer()->borderColor(), kBlue);
    ASSERT_TRUE(automation::hover(*other->view()).ok());
    EXPECT_EQ(selected->view()->layer()->borderColor(), kBorderGrey);
    EXPECT_EQ(other->view()->layer()->borderColor(), kBlue);

    other->view()->mouseDown(doubleClick()); // no send callback yet: nothing
    list->sendAppIDBlock = [&sent](std::shared_ptr<KPContentSourceInfo> source) { sent.push_back(source); };
    other->view()->mouseDown(doubleClick());
    EXPECT_EQ(sent, (std::vector<std::shared_ptr<KPContentSourceInfo>>{list->captureList()[0]}));
}

} // namespace
