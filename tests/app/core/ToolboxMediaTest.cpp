// The toolbox's pictures, screens and system services: resizing keeps the centre at the
// target size, screen captures (saved without overwriting, or handed out as PNG), SDK
// thumbnails, permissions, the ringtone, web data and objects as dictionaries.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "CoreFixture.h"
#include "LogCapture.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "platform/av/CaptureDevice.h"
#include "platform/av/SoundManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/web/WebsiteDataStore.h"
#include "platform/web/Workspace.h"
#include "tests/platform/av/WavFile.h"

namespace {

namespace fs = std::filesystem;
using coretest::CoreTest;
using pf::ui::Rgba;

// Drives the picture, screen, permission, sound and web helpers of KPUtils against platform
// objects that the tests configure first. A typical test sets the platform's state, calls one
// helper and then reads the effect back from files, log lines, counters or pixels. Work that a
// helper leaves for later happens on the main run loop, so the tests turn that loop or advance its
// clock before checking. Much of the platform state is shared by the whole process, which is why
// several loops reset it for each row.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

// Adds to the core fixture the reset of the shared display number, plus builders for two-coloured
// pictures, display configurations and folder listings.
class ToolboxMediaTest : public CoreTest {
protected:
    void TearDown() override {
        Parameter::screenID = 0; // not among the resets: the in-call view writes it directly
        CoreTest::TearDown();
    }
    // A picture of `width` x `height` pixels, green inside `inside` and red elsewhere.
    static std::shared_ptr<pf::ui::Image> picture(int width, int height, pf::ui::PixelRect inside) {
        // The picture starts out all red, so a crop that strays outside `inside` shows up as a
        // pixel that is not green.
        pf::ui::Bitmap pixels(width, height, kRed);
        for (int y = inside.y; y < inside.y + inside.height; ++y)
            for (int x = inside.x; x < inside.x + inside.width; ++x)
                pixels.setPixel(x, y, kGreen);
        return pf::ui::Image::create(std::move(pixels));
    }
    static pf::ui::ScreenConfig screenAt(pf::ui::Rect frame) {
        pf::ui::ScreenConfig config;
        config.frame = frame;
        return config;
    }
    // Returns bare file names in a set: directory iteration has no guaranteed order, and a set
    // lets the tests compare the whole content at once.
    static std::set<fs::path> filesIn(const fs::path& folder) {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.insert(entry.path().filename());
        return files;
    }
};

// The source is cropped around its centre to the target's shape and then scaled. For 400 x 200
// into 100 x 100 the crop is the 200 x 200 square starting at x = (400 - 200) / 2 = 100, which is
// then halved. For 100 x 100 into 50 x 25 the shape is 2:1, so 100 x 50 is kept from y = (100 -
// 50) / 2 = 25.
TEST_F(ToolboxMediaTest, ResizeKeepsTheCentreAtTheTargetSize) {
    struct Case {
        int width, height;        // source
        pf::ui::PixelRect centre; // what the crop keeps
        double targetWidth, targetHeight;
    };
    const Case cases[] = {
        {400, 200, {100, 0, 200, 200}, 100, 100}, // wide: the middle square
        {200, 400, {0, 100, 200, 200}, 100, 100}, // tall
        {300, 200, {0, 0, 300, 200}, 150, 100},   // same shape: all of it
        {100, 100, {0, 25, 100, 50}, 50, 25},     // square into a wide target
        {64, 48, {0, 0, 64, 48}, 128, 96},        // enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                     std::to_string(int(c.targetWidth)) + "x" + std::to_string(int(c.targetHeight)));
        auto resized =
            KPUtils::resizeImage(picture(c.width, c.height, c.centre), {c.targetWidth, c.targetHeight});
        ASSERT_NE(resized, nullptr);
        // The pixel count must equal the target size as well as the size in points, so the result
        // holds one pixel per point.
        EXPECT_EQ(resized->pixelsWide(), int(c.targetWidth));
        EXPECT_EQ(resized->pixelsHigh(), int(c.targetHeight));
        EXPECT_EQ(resized->size().width, c.targetWidth);
        const int right = resized->pixelsWide() - 1, bottom = resized->pixelsHigh() - 1;
        // The four corners are where a shifted crop shows first. The comparison is exact, so
        // scaling must not blend any red into the edge pixels either.
        for (auto [x, y] :
             {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {right / 2, bottom / 2}})
            EXPECT_EQ(resized->bitmap().pixel(x, y), kGreen) << x << "," << y; // nothing of the red margins
    }
    // A missing picture, a picture without pixels and a target without width each give null
    // instead of an empty image.
    EXPECT_EQ(KPUtils::resizeImage(nullptr, {10, 10}), nullptr);
    EXPECT_EQ(KPUtils::resizeImage(pf::ui::Image::create(pf::ui::Bitmap()), {10, 10}), nullptr);
    EXPECT_EQ(KPUtils::resizeImage(picture(10, 10, {}), {0, 10}), nullptr);
}

TEST_F(ToolboxMediaTest, ScreenshotsOfOneSecondKeepEachFile) {
    // The two displays differ in size so that the width of the saved picture tells which one was
    // captured.
    pf::ui::Screen::configure({screenAt({0, 0, 320, 200}), screenAt({320, 0, 160, 100})});
    Parameter::screenID = 2;
    // Pins the wall clock to 2023-11-14 22:13:20 UTC. File names carry the time to the second, so
    // the three saves in the loop ask for the same name and must be told apart by the suffixes (2)
    // and (3).
    pf::RunLoop::main().setWallNowMs(1'700'000'000'000);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(KPUtils::saveShareContentImg());
    // One second later the name is free again, so the fourth file gets no suffix.
    pf::RunLoop::main().advance(1000);
    ASSERT_TRUE(KPUtils::saveShareContentImg());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("成功"), std::string::npos);

    // Read after the fourth save with the clock standing still, so it is the same text that save
    // put in its file name.
    const std::string second = KPUtils::getCurrentTimes();
    EXPECT_EQ(filesIn(m_downloads.path()), (std::set<fs::path>{"2023-11-14 22:13:20-ScreenCapture.png",
                                                               "2023-11-14 22:13:20-ScreenCapture (2).png",
                                                               "2023-11-14 22:13:20-ScreenCapture (3).png",
                                                               second + "-ScreenCapture.png"}));
    auto saved = pf::ui::Image::fromFile(m_downloads / (second + "-ScreenCapture.png"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value()->pixelsWide(), 160); // the shared display, not the first
    // Each of the four successful saves hands one item to the workspace to open.
    EXPECT_EQ(pf::Workspace::shared().openings().size(), 4u);
    EXPECT_EQ(pf::Workspace::shared().openings().back().kind, pf::Workspace::Kind::file);

    Parameter::screenID = 9; // no such display
    // An unknown display makes the save report failure, and the unchanged count of four files
    // shows that nothing was written.
    EXPECT_FALSE(KPUtils::saveShareContentImg());
    EXPECT_EQ(filesIn(m_downloads.path()).size(), 4u);
}

// Captures come back in display order and stop at ten. Display i is 50 + i high, so the height of
// a decoded capture identifies its display: with twelve displays the results run from 50 to 59 and
// the last two are left out.
TEST_F(ToolboxMediaTest, ScreenCapturesOfAtMostTenDisplays) {
    struct Case {
        std::size_t displays;
        std::size_t captures;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{12, 10}}) {
        SCOPED_TRACE(c.displays);
        std::vector<pf::ui::ScreenConfig> screens;
        for (std::size_t i = 0; i < c.displays; ++i)
            screens.push_back(screenAt({double(i) * 100, 0, 100, 50 + double(i)}));
        pf::ui::Screen::configure(screens);
        auto captures = KPUtils::getscreenCapture();
        ASSERT_TRUE(captures.has_value());
        ASSERT_EQ(captures->size(), c.captures);
        for (std::size_t i = 0; i < captures->size(); ++i) {
            // Decoding the bytes proves that each capture is a complete picture file, not raw
            // pixels.
            auto image = pf::ui::Image::fromData((*captures)[i]);
            ASSERT_TRUE(image);
            EXPECT_EQ(image.value()->pixelsHigh(), 50 + int(i));
        }
    }
}

TEST_F(ToolboxMediaTest, ThumbnailsBecomePicturesAndGoBackOnceWhateverTheyHold) {
    std::vector<const KPBitmap*> released;
    // The hook records every bitmap handed back, by address. It refers to the local `released`, so
    // it must be removed before this test returns.
    EngineHooks::shared().releaseThumbnail = [&](const std::shared_ptr<KPBitmap>& bitmap) {
        released.push_back(bitmap.get());
    };
    // A 160 x 100 thumbnail as the engine fills one.
    auto thumbnail = [] {
        auto bitmap = std::make_shared<KPBitmap>();
        // The resolution packs the width into the low 32 bits and the height into the high 32
        // bits. The height has to be a 64-bit value before the shift, because shifting a 32-bit
        // integer by 32 is undefined.
        bitmap->resolution = 160 | (std::uint64_t{100} << 32);
        // Four bytes per pixel, so a whole thumbnail is 160 * 100 * 4 = 64000 bytes.
        bitmap->buffer.assign(160 * 100 * 4, 0x7f);
        return bitmap;
    };
    auto damaged = thumbnail();
    // Leaves 63999 of the 64000 bytes that the resolution calls for.
    damaged->buffer.pop_back();
    auto unsized = thumbnail();
    // Here the buffer is whole but the size is zero, so the two cannot agree.
    unsized->resolution = 0;
    struct Case {
        const char* what;
        std::shared_ptr<KPBitmap> bitmap;
        bool image;     // a picture at all
        int pixelsWide; // 0: the empty picture
    };
    // An empty buffer is not an error: it gives a picture of zero pixels. A buffer that disagrees
    // with its resolution gives null.
    const Case cases[] = {
        {"empty buffer", std::make_shared<KPBitmap>(), true, 0},
        {"buffer short of its size", damaged, false, 0},
        {"no size", unsized, false, 0},
        {"whole thumbnail", thumbnail(), true, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row so that the comparison below also catches a bitmap given back
        // twice.
        released.clear();
        const auto pixels = c.bitmap->buffer; // a bitmap given back is emptied by the SDK
        auto image = KPUtils::imageFromCGImageRef(c.bitmap, 80, 50);
        ASSERT_EQ(image != nullptr, c.image);
        EXPECT_EQ(released, std::vector<const KPBitmap*>{c.bitmap.get()}); // back once, on every path
        if (!image) continue;
        EXPECT_EQ(image->pixelsWide(), c.pixelsWide);
        if (c.pixelsWide == 0) continue;
        EXPECT_EQ(image->pixelsHigh(), 100);
        EXPECT_EQ(image->size().width, 80); // points as asked, pixels as delivered
        EXPECT_EQ(image->size().height, 50);
        EXPECT_EQ(image->bitmap().data(), pixels);
    }
    EngineHooks::resetForTesting();
}

// While the status is undecided, the check starts a request and returns true at once, before the
// user has answered. That is why the row whose request is refused still expects true, and only its
// later log line says "not granted". The settled statuses answer directly: true for authorized,
// false for denied and restricted.
TEST_F(ToolboxMediaTest, PermissionChecksAnswerAndLog) {
    using pf::av::AuthorizationStatus;
    using pf::av::MediaType;
    struct Case {
        AuthorizationStatus status;
        bool answerGrants;
        bool answer;
        const char* logged; // after the run loop turned
    };
    const Case cases[] = {
        {AuthorizationStatus::authorized, true, true, " -- Authorized"},
        {AuthorizationStatus::denied, true, false, " -- Denied"},
        {AuthorizationStatus::restricted, true, false, " -- Restricted"},
        {AuthorizationStatus::notDetermined, true, true, " -- granted"},
        {AuthorizationStatus::notDetermined, false, true, " -- not granted"},
    };
    struct Check {
        MediaType type;
        // Both checks have the same signature, so a function pointer lets the microphone and the
        // camera run through the same rows.
        bool (*check)();
        const char* label;
    };
    for (const Check& check :
         {Check{MediaType::audio, &KPUtils::checkMicphonePermissions, "MicphonePermissions"},
          Check{MediaType::video, &KPUtils::chekCameraPermissions, "CameraPermissions"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(check.label) + c.logged);
            // Starts the request count afresh for each row; otherwise the second undecided row
            // would see two requests instead of one.
            pf::av::CaptureDevice::resetAuthorization();
            pf::av::CaptureDevice::setAuthorizationStatus(check.type, c.status);
            pf::av::CaptureDevice::setRequestAnswer(check.type, c.answerGrants);
            coretest::LogCapture logs;
            testing::internal::CaptureStderr();
            EXPECT_EQ(check.check(), c.answer);
            // The status number is expected on standard error before the run loop turns, so the
            // check prints it during the call itself.
            EXPECT_NE(
                testing::internal::GetCapturedStderr().find("status : " + std::to_string(int(c.status))),
                std::string::npos);
            // Delivers the answer of a pending request; its log line does not exist until then.
            pf::RunLoop::main().runUntilIdle();
            EXPECT_EQ(logs.messages(), std::vector<std::string>{check.label + std::string(c.logged)});
            // The comparison yields 1 or 0: an undecided status asks the user exactly once, and a
            // settled one never asks.
            EXPECT_EQ(pf::av::CaptureDevice::requestCount(check.type),
                      c.status == AuthorizationStatus::notDetermined);
        }
    }
}

// Being undecided counts as not able to record, just like being denied, but only the undecided
// status leads to a prompt. The count is read after both calls, so it also shows that canRecord
// does not prompt by itself.
TEST_F(ToolboxMediaTest, ScreenRecordingPermission) {
    using pf::ui::ScreenRecordingStatus;
    struct Case {
        ScreenRecordingStatus status;
        bool canRecord;
        int prompts; // asked by showScreenRecordingPrompt
    };
    for (const Case& c :
         {Case{ScreenRecordingStatus::authorized, true, 0}, Case{ScreenRecordingStatus::denied, false, 0},
          Case{ScreenRecordingStatus::notDetermined, false, 1}}) {
        SCOPED_TRACE(int(c.status));
        // Brings the prompt count back to zero, so each row counts its own prompts.
        pf::ui::ScreenRecording::reset();
        pf::ui::ScreenRecording::setStatus(c.status);
        EXPECT_EQ(KPUtils::canRecord(), c.canRecord);
        KPUtils::showScreenRecordingPrompt();
        EXPECT_EQ(pf::ui::ScreenRecording::promptCount(), c.prompts);
    }
}

TEST_F(ToolboxMediaTest, StopSoundEndsTheLoopingRingtone) {
    coretest::TempFolder bundle;
    ASSERT_TRUE(pf::PropertyList::writeFile(bundle / "Info.plist", pf::Dictionary{}));
    pf::av::test::writeFile(bundle / "ringtone.wav", pf::av::test::wavBytes(16000));
    pf::av::test::writeFile(bundle / "other.wav", pf::av::test::wavBytes(16000));
    // stopSound takes no path and finds the ringtone through the main bundle, so the bundle must
    // point at this folder before the call.
    pf::Bundle::setMainPath(bundle.path());
    auto& sounds = pf::av::SoundManager::shared();
    ASSERT_TRUE(sounds.playSound(bundle / "ringtone.wav", pf::av::Looping::yes));
    ASSERT_TRUE(sounds.playSound(bundle / "other.wav", pf::av::Looping::no));
    pf::RunLoop::main().advance(5000); // a loop goes on past the sound's one second
    EXPECT_TRUE(sounds.isPlaying(bundle / "ringtone.wav"));

    KPUtils::stopSound();
    EXPECT_FALSE(sounds.isPlaying(bundle / "ringtone.wav"));
    KPUtils::stopSound(); // nothing plays: harmless

    pf::Bundle::setMainPath(m_home.path()); // a bundle without the ringtone: harmless too
    KPUtils::stopSound();
}

// The records cover two sites and three kinds of data, so a clean-up limited to one site or one
// kind would leave something behind.
TEST_F(ToolboxMediaTest, DeleteWebCacheEmptiesTheDefaultStore) {
    auto store = pf::web::WebsiteDataStore::defaultDataStore();
    store->addData("conference.test", pf::web::WKWebsiteDataTypeCookies);
    store->addData("conference.test", pf::web::WKWebsiteDataTypeDiskCache);
    store->addData("other.test", pf::web::WKWebsiteDataTypeLocalStorage);
    coretest::LogCapture logs;
    KPUtils::deleteWebCache();
    pf::RunLoop::main().runUntilIdle();
    // The store was fetched before the call and still sees the removal, so the default store is
    // shared rather than made anew for each caller.
    EXPECT_TRUE(store->records().empty());
    EXPECT_EQ(logs.messages(), std::vector<std::string>{"delete all WebCache"});
}

// An object to nest in others. Its "avatar" is declared without a value, and it must appear as
// null in the dictionary rather than be left out.
class Sender : public ObjectProperties {
public:
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        return {{"name", {pf::Value("Ann")}}, {"avatar", {}}};
    }
};

// Declares one property for each shape a value can take here: plain values, a null value, no value
// at all, a nested object, a list and a map. The same sender sits directly in a property, in the
// list and in the map, and is expanded in all three places.
class Message : public ObjectProperties {
public:
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        auto sender = std::make_shared<const Sender>();
        return {
            {"content", {pf::Value("hello")}},
            {"seq", {pf::Value(std::int64_t{42})}},
            {"read", {pf::Value(true)}},
            {"recalled", {pf::Value()}},
            {"draft", {}},
            {"from", {sender}},
            {"mentions", {PropertyValue::List{{sender}, {pf::Value("all")}, {}}}},
            {"extra", {PropertyValue::Map{{"by", {sender}}, {"tags", {pf::Value(pf::Array{"a", "b"})}}}}},
        };
    }
};

// A subclass lists only what its own class declares.
class SystemMessage : public Message {
public:
    // Does not call the base version, so a dictionary made from this class holds "kind" and none
    // of the properties of Message.
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        return {{"kind", {pf::Value("join")}}};
    }
};

TEST_F(ToolboxMediaTest, ObjectsBecomeDictionaries) {
    const pf::Dictionary sender{{"name", "Ann"}, {"avatar", nullptr}};
    // A null value ("recalled") and a missing one ("draft") end up alike, as null under their key.
    // Objects inside the list and the map become dictionaries too, so the conversion goes all the
    // way down.
    const pf::Dictionary expected{
        {"content", "hello"},
        {"seq", std::int64_t{42}},
        {"read", true},
        {"recalled", nullptr},
        {"draft", nullptr},
        {"from", sender},
        {"mentions", pf::Array{sender, "all", nullptr}},
        {"extra", pf::Dictionary{{"by", sender}, {"tags", pf::Array{"a", "b"}}}},
    };
    EXPECT_EQ(KPUtils::getObjectData(Message()), expected);
    EXPECT_EQ(KPUtils::getObjectData(SystemMessage()), (pf::Dictionary{{"kind", "join"}}));
}

} // namespace
