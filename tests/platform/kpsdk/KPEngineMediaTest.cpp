// Media of the engine: frames delivered as a test pattern and released exactly once,
// thumbnails given back once, statistics that tick, screenshots and the network test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/main/Patience.h"
#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using KPMedia = EngineFixture;

// The callback runs on the engine's worker thread while the test thread waits, which is why both
// counters are atomic. Every frame is released inside the callback, so the pool has room for the
// next one.
TEST_F(KPMedia, FramesArriveOnTheSdkThreadAsI420AndAreHeldUntilReleased) {
    std::atomic<int> released{0};
    std::atomic<int> wellFormed{0};
    delegate->onEvent = [&](const KPEvent& e) {
        if (e.name != "onDeliverFrame") return;
        const auto& size = e.frame->vsize;
        // I420 takes one and a half bytes per pixel: 320 * 240 = 76800 for luma and 19200 for each
        // of the two chroma planes, 115200 in all.
        wellFormed += size.width == 320 && size.height == 240 &&
                      e.frame->data.size() == static_cast<size_t>(size.width * size.height * 3 / 2);
        engine->releaseFrame(e.frame);
        ++released;
    };
    engine->enableDeliverFrame(1, 0, 1, 0, 1);
    // Twenty frames are more than the pool of eight can hand out at once, so reaching this count
    // shows that released frames make room again.
    KPEvent e = delegate->waitFor("onDeliverFrame", 20);
    engine->enableDeliverFrame(1, 0, 0, 0, 1);
    ASSERT_TRUE(e.frame);
    EXPECT_EQ(e.thread, probe().workerThreadId());
    // Frames queued before the delivery stopped may still be on their way. They have to be
    // delivered and released before the counters are compared.
    ASSERT_TRUE(probe().waitForPendingEvents());
    EXPECT_EQ(wellFormed.load(), released.load());
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
    EXPECT_EQ(static_cast<std::uint64_t>(released.load()), probe().deliveredFrames());
}

TEST_F(KPMedia, SecondReleaseOfAFrameIsRefusedNotACrash) {
    engine->enableDeliverFrame(1, 0, 1, 0, 1);
    KPEvent e = delegate->waitFor("onDeliverFrame");
    engine->enableDeliverFrame(1, 0, 0, 0, 1);
    ASSERT_TRUE(e.frame);
    engine->releaseFrame(e.frame);
    engine->releaseFrame(e.frame);
    engine->releaseFrame(nullptr);
    engine->releaseFrame(std::make_shared<KPFrame>()); // never handed out
    // Of the four calls only the first is accepted. The repeat, the null and the frame made here
    // are refused, while the call count includes refused calls too.
    EXPECT_EQ(probe().refusedFrameReleases(), 3u);
    EXPECT_EQ(probe().callCount("releaseFrame:"), 4u);
}

TEST_F(KPMedia, UnreleasedFramesStopTheDeliveryAtThePoolSize) {
    signIn();
    join("1001"); // its statistics report the network every 50 ms here: a clock to wait on
    engine->enableDeliverFrame(1, 0, 1, 0, 1);
    // Nothing in this test releases a frame up to here, so the eighth one uses up the pool.
    KPEvent eighth = delegate->waitFor("onDeliverFrame", 8);
    // Many frame ticks (3 ms each) pass while the next network report comes; no ninth frame.
    delegate->waitFor("onNetworkQuality", delegate->count("onNetworkQuality") + 1);
    EXPECT_EQ(delegate->count("onDeliverFrame"), 8u);
    EXPECT_EQ(probe().outstandingFrames(), 8u);
    // One frame given back frees one place, and that is enough for the ninth delivery.
    engine->releaseFrame(eighth.frame);
    EXPECT_EQ(delegate->waitFor("onDeliverFrame", 9).name, "onDeliverFrame"); // room again
    engine->enableDeliverFrame(1, 0, 0, 0, 1);
}

// With the service switched off, no frames of its own mix into the counts. A frame emitted through
// the probe is registered like a delivered one, so its release is accepted, whereas a frame the
// engine was not told about is refused.
TEST_F(KPMedia, EmittedFrameCountsAsHandedOut) {
    probe().setServiceEnabled(false);
    auto frame = std::make_shared<KPFrame>();
    probe().emitOnDeliverFrame(frame);
    EXPECT_EQ(delegate->waitFor("onDeliverFrame").frame, frame);
    engine->releaseFrame(frame);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
    EXPECT_EQ(probe().outstandingFrames(), 0u);
}

// A reader that keeps a picture past its release sees it empty, not stale pixels.
TEST_F(KPMedia, ReleasedPicturesReadAsEmpty) {
    auto sources = engine->getContentSourceList();
    ASSERT_TRUE(sources && !sources->empty());
    auto bitmap = std::make_shared<KPBitmap>();
    ASSERT_EQ(engine->getContentSourceBitmap((*sources)[0], KPBitmapType::windowThumbnail, 112, 72, bitmap),
              0);
    ASSERT_FALSE(bitmap->buffer.empty());
    engine->releaseContentSourceBitmap(bitmap);
    EXPECT_TRUE(bitmap->buffer.empty());
    EXPECT_EQ(bitmap->resolution, 0u);

    engine->enableDeliverFrame(1, 0, 1, 0, 1);
    auto frame = delegate->waitFor("onDeliverFrame").frame;
    // Stopping the delivery does not take back a frame that was already handed out: its data is
    // still there on the next line and goes only with the release.
    engine->enableDeliverFrame(1, 0, 0, 0, 1);
    ASSERT_TRUE(frame && !frame->data.empty());
    engine->releaseFrame(frame);
    // The local pointer keeps the frame object alive, but the release clears the contents of that
    // same object, so every holder sees it empty.
    EXPECT_TRUE(frame->data.empty());
    EXPECT_EQ(frame->vsize.width, 0);
    EXPECT_EQ(frame->vsize.height, 0);
}

TEST_F(KPMedia, ScreenShareRecordsTheDisplayNumberBehindTheHandle) {
    std::uint32_t display = 69733382;
    int view = 0;
    struct Case {
        const char* name;
        void* handle;
        KPContentMode mode;
        std::optional<std::uint32_t> recorded;
    };
    // In screen mode the handle is taken as the address of a 32-bit display number. The engine has
    // to cope with null and with an address that cannot be read, and in window mode it must not
    // take the value behind the handle for a display.
    const Case cases[] = {
        {"address of a display number", &display, KPContentMode::screen, display},
        {"no handle", nullptr, KPContentMode::screen, std::nullopt},
        {"an address that points nowhere", reinterpret_cast<void*>(0x1234), KPContentMode::screen,
         std::nullopt},
        {"window mode", &view, KPContentMode::window, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a number recorded first, an empty result would also pass if the second call did
        // nothing. This way it proves that the old number was dropped.
        engine->setLocalContentWindow(&display, KPContentMode::screen); // something to replace
        engine->setLocalContentWindow(c.handle, c.mode);
        EXPECT_EQ(probe().sharedScreenNumber(), c.recorded);
    }
}

TEST_F(KPMedia, ThumbnailsAreFilledAndGivenBackOnce) {
    auto sources = engine->getContentSourceList();
    ASSERT_TRUE(sources && !sources->empty());
    auto bitmap = std::make_shared<KPBitmap>();
    EXPECT_EQ(engine->getContentSourceBitmap((*sources)[0], KPBitmapType::windowThumbnail, 112, 72, bitmap), 0);
    // The resolution packs the width into the low 32 bits and the height into the high 32. A
    // picture of 112x63 would be stored as 63 * 2^32 + 112.
    const auto width = static_cast<std::uint32_t>(bitmap->resolution & 0xffffffffu);
    const auto height = static_cast<std::uint32_t>(bitmap->resolution >> 32);
    // The requested 112x72 is a box the picture has to fit into, so either side may come out
    // smaller.
    EXPECT_LE(width, 112u);
    EXPECT_LE(height, 72u);
    // Four bytes per pixel with no padding between rows: a full 112x72 picture would take 32256
    // bytes.
    EXPECT_EQ(bitmap->buffer.size(), static_cast<size_t>(width) * height * 4);
    EXPECT_EQ(probe().outstandingBitmaps(), 1u);
    engine->releaseContentSourceBitmap(bitmap);
    // The second release is counted as refused and leaves the outstanding count at 0 instead of
    // taking it below.
    engine->releaseContentSourceBitmap(bitmap);
    EXPECT_EQ(probe().outstandingBitmaps(), 0u);
    EXPECT_EQ(probe().refusedBitmapReleases(), 1u);

    auto gone = std::make_shared<KPContentSourceInfo>();
    gone->windowId = 4242;
    EXPECT_EQ(engine->getContentSourceBitmap(gone, KPBitmapType::windowThumbnail, 112, 72, bitmap), 5);
}

TEST_F(KPMedia, StatisticsTickDuringACall) {
    // Outside a call the list is empty but not null, so callers can read its size directly.
    EXPECT_EQ(engine->getStats()->size(), 0u);
    signIn();
    join("1001");
    // This list has to keep its values while later ticks produce new ones. If both calls returned
    // the same live rows, the loop below would see no difference.
    auto first = engine->getStats();
    ASSERT_TRUE(first && first->size() >= 2);
    EXPECT_EQ((*first)[0]->payload_type, "OPUS");
    // Wait for the counters to move (ticks every 10 ms here).
    const auto giveUp = std::chrono::steady_clock::now() + qvtest::kPatience;
    // Asks for a new list on each pass and pauses for up to 5 ms in between. The deadline turns
    // counters that stand still into a failed expectation rather than an endless loop.
    while ((*engine->getStats())[1]->cum_packet_loss == (*first)[1]->cum_packet_loss &&
           std::chrono::steady_clock::now() < giveUp)
        probe().waitForPendingEvents(std::chrono::milliseconds(5));
    EXPECT_GT((*engine->getStats())[1]->cum_packet_loss, (*first)[1]->cum_packet_loss);
}

TEST_F(KPMedia, ServiceFileAnswersServerLinesDevicesAndStatistics) {
    KPStreamStats received;
    received.type = 1;
    received.dir = 1;
    received.payload_type = "VP8";
    received.resolution = {640, 360};
    received.fps = 15;
    received.cum_packet_loss = 12;
    // Changes the service of an engine that is already running. It is done before the sign-in, so
    // the call below starts with these statistics.
    probe().configure([&](KPServiceConfig& config) {
        config.serverList = {KPServerInfo{"a.example.com", 443}, KPServerInfo{"b.example.com", 8443}};
        config.devices[KPDeviceType::camera] = {KPDevice{7, "Desk camera", 1}};
        config.statistics.rows = {received};
        config.statistics.networkQuality = 1.5f;
    });
    // The configured lines replace the address asked about. Without them the answer is the asked
    // server itself, as the meeting tests show.
    auto lines = engine->getServerList("conf.example.com", 443, KPServerType::conference);
    ASSERT_TRUE(lines && lines->size() == 2);
    EXPECT_EQ((*lines)[1]->address, "b.example.com");
    EXPECT_EQ((*lines)[1]->port, 8443);
    auto cameras = engine->getDevices(KPDeviceType::camera);
    ASSERT_TRUE(cameras && cameras->size() == 1);
    EXPECT_EQ(engine->getDevice(KPDeviceType::camera)->name, "Desk camera");

    signIn();
    join("1001");
    // The fraction is cut off: rounding 1.5 would have given 2.
    EXPECT_EQ(delegate->waitFor("onNetworkQuality").number, 1); // 1.5, as recorded in whole numbers
    auto rows = engine->getStats();
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ((*rows)[0]->payload_type, "VP8");
    EXPECT_EQ((*rows)[0]->resolution.height, 360);
    EXPECT_EQ((*rows)[0]->cum_packet_loss, 12u);
}

TEST_F(KPMedia, ScreenshotIsAPngDuringACall) {
    const auto path = uniqueTempPath("kpsdk-shot.png");
    EXPECT_EQ(engine->saveContentScreenShot(path), 4); // no call
    signIn();
    join("1001");
    ASSERT_EQ(engine->saveContentScreenShot(path), 0);
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::filesystem::remove(path);
    // The call is still up, so this code is about the folder that does not exist and not about the
    // missing call.
    EXPECT_EQ(engine->saveContentScreenShot("/nonexistent-dir/shot.png"), 7);
}

TEST_F(KPMedia, NetworkTestReportsAfterItsDuration) {
    // If the engine gives no report, the empty object makes err_code null, and the comparison
    // fails instead of the parser throwing.
    auto report = [&] { return nlohmann::json::parse(engine->nettoolGetReport().value_or("{}")); };
    EXPECT_EQ(report()["err_code"], 2); // not started
    EXPECT_EQ(engine->nettoolInit("conf.example.com", 443), 0);
    const std::filesystem::path dir = uniqueTempPath("nettool");
    std::filesystem::create_directories(dir);
    EXPECT_EQ(engine->nettoolSetDiskfileDir(dir.string()), 0);
    EXPECT_EQ(engine->nettoolTestStart(), 0);
    EXPECT_EQ(report()["err_code"], 1); // 15 s have not passed
    // Shortening the duration after the start finishes the running test at once, so the duration
    // in force when the report is asked for is the one that counts.
    probe().setNettoolDuration(std::chrono::milliseconds(0));
    auto done = report();
    ASSERT_EQ(done["err_code"], 0);
    ASSERT_EQ(done["report"].size(), 2u);
    for (const char* key : {"net_quality", "bits_per_second", "bits_per_second_level", "lost_percent",
                            "lost_percent_level", "jitter_ms", "jitter_ms_level", "round_trip_time",
                            "round_trip_time_level", "out_of_order", "out_of_order_level"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(done["report"][0].contains(key));
        EXPECT_TRUE(done["report"][1].contains(key));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "nettool_report.json")); // a copy for the log folder
    EXPECT_EQ(engine->nettoolunInit(), 0);
    // After the uninit a start is refused with 2, the same code the report gives before a test was
    // started.
    EXPECT_EQ(engine->nettoolTestStart(), 2);
    std::filesystem::remove_all(dir);
}

using KPManualMedia = ManualClockFixture;

TEST_F(KPManualMedia, NetworkTestFinishesWhenTheEngineClockPassesItsDuration) {
    auto errorCode = [&] {
        return nlohmann::json::parse(engine->nettoolGetReport().value_or("{}"))["err_code"];
    };
    ASSERT_EQ(engine->nettoolInit("conf.example.com", 443), KPSdkCode::kSuccess);
    ASSERT_EQ(engine->nettoolTestStart(), KPSdkCode::kSuccess);
    // Stops one millisecond short to pin the boundary: with a duration of 15000 ms the test still
    // measures at 14999 and is ready at 15000.
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(fastConfig().nettoolDurationMs - 1)));
    EXPECT_EQ(errorCode(), KPNettoolCode::kMeasuring);
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(1)));
    EXPECT_EQ(errorCode(), KPNettoolCode::kReady);
}

// SetUp builds the engine from the virtual config(), so overriding it is enough to change the
// service. With a duration of 0 the report is ready as soon as the test has started, and no
// waiting is needed.
class KPFailingNetwork : public EngineFixture {
    KPServiceConfig config() override {
        auto c = fastConfig();
        c.nettoolErrCode = 3;
        c.nettoolDurationMs = 0;
        return c;
    }
};

TEST_F(KPFailingNetwork, ReportCarriesTheServiceErrorCode) {
    engine->nettoolInit("conf.example.com", 443);
    engine->nettoolTestStart();
    // The service's code takes the place of the 0 that a finished test reports otherwise.
    EXPECT_EQ(nlohmann::json::parse(*engine->nettoolGetReport())["err_code"], 3);
}

} // namespace
