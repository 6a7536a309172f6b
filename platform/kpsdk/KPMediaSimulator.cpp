// Frames, statistics, thumbnails, screenshots and the network test of the simulated engine.
#include "platform/kpsdk/KPMediaSimulator.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/kpsdk/KPFile.h"
#include "platform/kpsdk/KPTestPattern.h"

using Batch = KPEngineCore::Batch;
using std::chrono::milliseconds;

namespace {

// A content screenshot is 640 by 400, the same 16:10 shape that fillBitmap gives a window's
// thumbnail.
constexpr std::int32_t kScreenshotWidth = 640;
constexpr std::int32_t kScreenshotHeight = 400;
// statsStep reports the network quality on ticks that divide by 5, so at ticks 5, 10 and 15.
constexpr std::uint64_t kQualityEveryTicks = 5;

std::shared_ptr<KPContentSourceInfo> window(std::uint32_t id, const char* title, const char* owner) {
    auto info = std::make_shared<KPContentSourceInfo>();
    info->windowId = id;
    info->windowTitle = title;
    info->ownerName = owner;
    return info;
}

// Builds one direction's object of the network report. The numbers are positional: after the
// leading quality, a measured value is followed by its level, so swapping two arguments compiles
// and quietly mislabels the report.
nlohmann::json direction(int quality, int bits, int bitsLevel, double lost, int lostLevel, double jitter,
                         int jitterLevel, double roundTrip, int roundTripLevel, double outOfOrder, int outOfOrderLevel) {
    return {{"net_quality", quality},          {"bits_per_second", bits},
            {"bits_per_second_level", bitsLevel}, {"lost_percent", lost},
            {"lost_percent_level", lostLevel}, {"jitter_ms", jitter},
            {"jitter_ms_level", jitterLevel},  {"round_trip_time", roundTrip},
            {"round_trip_time_level", roundTripLevel}, {"out_of_order", outOfOrder},
            {"out_of_order_level", outOfOrderLevel}};
}

// A picture given back belongs to the engine again: it is emptied, so that a reader who kept it
// and reads it late sees no picture rather than stale pixels that happen to look right.
void poison(KPFrame& frame) {
    frame.data = {};
    frame.vsize = {};
}

void poison(KPBitmap& bitmap) {
    bitmap.buffer = {};
    bitmap.resolution = 0;
}

} // namespace

KPMediaSimulator::KPMediaSimulator(KPEngineCore& core) : m_core(core) {}

// ---- Frames -------------------------------------------------------------------------------

void KPMediaSimulator::enableDelivery(bool enable, bool manualRelease) {
    std::lock_guard lock(m_core.mutex);
    auto& media = m_core.mediaState;
    // The release mode is stored before the early return, so a caller can change it while delivery
    // stays on; frameStep reads it afresh for the next picture.
    media.manualRelease = manualRelease;
    if (enable == media.delivering) return;
    media.delivering = enable;
    const auto generation = ++media.deliveryGeneration; // ends the loop of an earlier switch-on
    if (enable)
        m_core.post(milliseconds(m_core.config.frameIntervalMs),
                    [generation](KPEngineCore& core) { core.media().frameStep(generation); });
}

// One turn of the delivery loop: it posts its own successor and hands out at most one picture. The
// picture is made and recorded under the lock but delivered after it is released, because a
// delegate may call release(), which takes the same mutex.
void KPMediaSimulator::frameStep(std::uint64_t generation) {
    std::shared_ptr<KPFrame> frame;
    {
        std::lock_guard lock(m_core.mutex);
        auto& media = m_core.mediaState;
        // A switch-off or a newer switch-on raises the generation, so a step of an older loop
        // stops here without posting another. Without this test, switching off and on within one
        // interval would leave two loops running.
        if (!media.delivering || media.deliveryGeneration != generation) return;
        // The next turn is posted before the checks below, so a stopped service or a full set of
        // held frames skips one picture but keeps the loop alive.
        m_core.post(milliseconds(m_core.config.frameIntervalMs),
                    [generation](KPEngineCore& core) { core.media().frameStep(generation); });
        // With eight frames held this turn makes none; once one is released, a later turn delivers
        // again. A skipped turn does not advance `delivered`, so it leaves no gap in the sequence
        // numbers.
        if (!m_core.serviceOn || media.frames.size() >= kMaxHeldFrames) return;
        frame = std::make_shared<KPFrame>();
        frame->vsize = {m_core.config.frameWidth, m_core.config.frameHeight};
        frame->sequence = ++media.delivered;
        frame->data = kptest::i420Frame(frame->vsize.width, frame->vsize.height, frame->sequence);
        // Under manual release the map keeps the frame until release() finds it by its address.
        // Otherwise nothing is recorded here, and kMaxHeldFrames does not limit the delivery.
        if (media.manualRelease) media.frames.emplace(frame.get(), frame);
    }
    Batch batch;
    batch.add("onDeliverFrame", [frame](KPEngineDelegate& d) { d.onDeliverFrame(frame); });
    m_core.deliver(std::move(batch));
}

void KPMediaSimulator::handOut(const std::shared_ptr<KPFrame>& frame) {
    if (!frame) return;
    std::lock_guard lock(m_core.mutex);
    // The frame is held whatever the release mode and counts towards kMaxHeldFrames. Its sequence
    // stays as the caller set it.
    m_core.mediaState.frames.emplace(frame.get(), frame);
    ++m_core.mediaState.delivered;
}

bool KPMediaSimulator::release(const std::shared_ptr<KPFrame>& frame) {
    {
        std::lock_guard lock(m_core.mutex);
        auto& frames = m_core.mediaState.frames;
        // A null frame takes the not-found path, so it is counted and logged like a second
        // release, with sequence 0 in the message.
        auto it = frame ? frames.find(frame.get()) : frames.end();
        if (it != frames.end()) {
            frames.erase(it);
            poison(*frame);
            return true;
        }
        ++m_core.mediaState.refusedFrames;
    }
    m_core.logLine(KPLogLevel::error, "releaseFrame: refused, frame " + std::to_string(frame ? frame->sequence : 0) +
                                          " is not held (released twice, or never handed out)");
    return false;
}

// ---- Statistics ---------------------------------------------------------------------------

void KPMediaSimulator::startStatsLocked(std::uint64_t generation) {
    m_core.post(milliseconds(m_core.config.statsIntervalMs),
                [generation](KPEngineCore& core) { core.media().statsStep(generation); });
}

void KPMediaSimulator::statsStep(std::uint64_t generation) {
    bool reportQuality = false;
    float quality = 0;
    {
        std::lock_guard lock(m_core.mutex);
        if (!m_core.call.active || m_core.call.generation != generation) return;
        const auto tick = ++m_core.mediaState.statsTicks;
        // Ticks go on while the service is off, but the quality report is held back.
        reportQuality = m_core.serviceOn && tick % kQualityEveryTicks == 0;
        quality = m_core.call.networkQuality;
        m_core.post(milliseconds(m_core.config.statsIntervalMs),
                    [generation](KPEngineCore& core) { core.media().statsStep(generation); });
    }
    if (!reportQuality) return;
    Batch batch;
    batch.add("onNetworkQuality", [quality](KPEngineDelegate& d) { d.onNetworkQuality(quality); });
    m_core.deliver(std::move(batch));
}

// Outside a call the result is an empty list, not nullopt.
std::optional<std::vector<std::shared_ptr<KPStreamStats>>> KPMediaSimulator::stats() {
    std::lock_guard lock(m_core.mutex);
    std::vector<std::shared_ptr<KPStreamStats>> rows;
    if (!m_core.call.active) return rows;
    if (!m_core.config.statistics.rows.empty()) { // the service file's rows, exactly as written
        for (const auto& row : m_core.config.statistics.rows)
            rows.push_back(std::make_shared<KPStreamStats>(row));
        return rows;
    }
    const auto tick = m_core.mediaState.statsTicks;
    // At tick 10 the wobble is 3, so the sent video row of 1200 kbit/s reads 28.5 fps, 1209 kbit/s
    // real and 1500 kbit/s detected bandwidth, 0.3 percent loss, 43 ms delay and 6.5 ms jitter.
    const float wobble = static_cast<float>(tick % 7); // values move a little every tick
    auto row = [&](std::int32_t type, std::int32_t dir, const char* codec, KPSize size, float kbps) {
        auto s = std::make_shared<KPStreamStats>();
        s->type = type;
        s->dir = dir;
        s->payload_type = codec;
        s->resolution = size;
        s->fps = type == 0 ? 0.0f : 30.0f - wobble / 2;
        s->real_bandwidth = kbps + wobble * 3;
        s->detect_bandwidth = kbps * 1.25f;
        s->packet_loss_rate = wobble / 10;
        s->delay = 40 + wobble;
        s->jitter = 5 + wobble / 2;
        // The total grows by one a tick for a sent stream and by two for a received one: 10 and 20
        // at tick 10.
        s->cum_packet_loss = tick * (dir + 1);
        s->is_encrypted = m_core.local.secure;
        rows.push_back(s);
    };
    row(0, 0, "OPUS", {}, 48);
    row(0, 1, "OPUS", {}, 48);
    // Video rows need a call that is not audio only and a non-zero mode from setVideoActive.
    // Switching the camera off removes just the sent row.
    const bool video = !m_core.call.audioOnly && m_core.local.videoActive != 0;
    if (video && m_core.local.cameraEnabled) row(1, 0, "H264", {1280, 720}, 1200);
    if (video) row(1, 1, "H264", {1280, 720}, 1500);
    if (m_core.call.sendingContent) row(2, 0, "H264", {1920, 1080}, 800);
    if (m_core.call.receivingContent) row(2, 1, "H264", {1920, 1080}, 900);
    return rows;
}

// ---- Content ------------------------------------------------------------------------------

std::vector<std::shared_ptr<KPContentSourceInfo>> KPMediaSimulator::contentSources() {
    // The objects are new on each call, so a window is recognised by its windowId, as fillBitmap
    // does, and not by address.
    return {window(101, "Quarterly report - Text Editor", "Text Editor"), window(102, "Terminal", "Terminal"),
            window(103, "Project plan - Browser", "Browser")};
}

std::int32_t KPMediaSimulator::fillBitmap(const std::shared_ptr<KPContentSourceInfo>& source, std::int32_t maxWidth,
                                          std::int32_t maxHeight, const std::shared_ptr<KPBitmap>& bitmap) {
    if (!source || !bitmap || maxWidth <= 0 || maxHeight <= 0) return KPSdkCode::kBadParameter;
    auto sources = contentSources();
    if (std::none_of(sources.begin(), sources.end(), [&](const auto& s) { return s->windowId == source->windowId; }))
        return KPSdkCode::kBadParameter; // the window is gone
    // Windows are 16:10; the thumbnail keeps that shape inside the box.
    std::int32_t width = maxWidth;
    // A box of 320 by 180 first gives 320 by 200, which is too high, so the height becomes 180 and
    // the width 288. The lower limit of 1 keeps a tiny box, such as 1 by 1, from rounding to a
    // height of zero.
    std::int32_t height = std::max(1, maxWidth * 10 / 16);
    if (height > maxHeight) {
        height = maxHeight;
        width = std::max(1, maxHeight * 16 / 10);
    }
    // 288 by 180 is stored as 288 + 180 * 2^32. The height must be widened to 64 bits before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    bitmap->resolution = static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) |
                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(height)) << 32);
    bitmap->buffer = kptest::rgbaPicture(width, height, source->windowId);
    std::lock_guard lock(m_core.mutex);
    // The entry is keyed by address, so filling the same bitmap again overwrites its one entry and
    // a single release gives it back.
    m_core.mediaState.bitmaps[bitmap.get()] = bitmap;
    return KPSdkCode::kSuccess;
}

bool KPMediaSimulator::releaseBitmap(const std::shared_ptr<KPBitmap>& bitmap) {
    {
        std::lock_guard lock(m_core.mutex);
        auto& bitmaps = m_core.mediaState.bitmaps;
        auto it = bitmap ? bitmaps.find(bitmap.get()) : bitmaps.end();
        if (it != bitmaps.end()) {
            bitmaps.erase(it);
            poison(*bitmap);
            return true;
        }
        ++m_core.mediaState.refusedBitmaps;
    }
    m_core.logLine(KPLogLevel::error, "releaseContentSourceBitmap: refused, the bitmap is not held");
    return false;
}

std::int32_t KPMediaSimulator::saveScreenShot(const std::string& path) {
    {
        // The lock covers the check alone. Drawing and writing the file run without it, so a slow
        // disk does not hold up the engine; a call that ends meanwhile still gets its screenshot.
        std::lock_guard lock(m_core.mutex);
        if (!m_core.call.active) return KPSdkCode::kNotInConference;
    }
    std::string error;
    if (!kptest::writePng(path, kScreenshotWidth, kScreenshotHeight,
                          kptest::rgbaPicture(kScreenshotWidth, kScreenshotHeight, 0), error)) {
        m_core.logLine(KPLogLevel::error, "saveContentScreenShot: " + error);
        return KPSdkCode::kInternalError;
    }
    return KPSdkCode::kSuccess;
}

// ---- Network test -------------------------------------------------------------------------

std::int32_t KPMediaSimulator::nettoolInit(const std::string& host, std::int32_t port) {
    std::lock_guard lock(m_core.mutex);
    if (host.empty() || port < 0 || port > 65535) return KPSdkCode::kBadParameter;
    m_core.mediaState.nettoolReady = true;
    m_core.mediaState.nettoolHost = host;
    // A new init forgets an earlier start, so nettoolReport answers kNotStarted until nettoolStart
    // runs. A directory set before is kept.
    m_core.mediaState.nettoolStarted.reset();
    return KPSdkCode::kSuccess;
}

std::int32_t KPMediaSimulator::nettoolSetDiskfileDir(const std::string& directory) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.mediaState.nettoolReady) return KPSdkCode::kNotInitialized;
    m_core.mediaState.nettoolDir = directory;
    return KPSdkCode::kSuccess;
}

std::int32_t KPMediaSimulator::nettoolStart() {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.mediaState.nettoolReady) return KPSdkCode::kNotInitialized;
    m_core.mediaState.nettoolStarted = m_core.worker().now();
    return KPSdkCode::kSuccess;
}

std::optional<std::string> KPMediaSimulator::nettoolReport() {
    nlohmann::json report;
    std::string directory;
    const auto now = m_core.worker().now(); // the worker's lock is never taken inside ours
    {
        std::lock_guard lock(m_core.mutex);
        const auto& media = m_core.mediaState;
        const bool finished = media.nettoolStarted && now - *media.nettoolStarted >= media.nettoolDuration;
        if (!media.nettoolReady || !media.nettoolStarted) {
            report = {{"err_code", KPNettoolCode::kNotStarted}};
        } else if (!finished) {
            report = {{"err_code", KPNettoolCode::kMeasuring}};
        } else if (m_core.config.nettoolErrCode != 0) {
            // A configured error code replaces the result once the duration has passed; until then
            // the answer is still kMeasuring.
            report = {{"err_code", m_core.config.nettoolErrCode}};
        } else {
            // The inner braces hold two objects rather than name and value pairs, so nlohmann
            // builds "report" as an array of two.
            report = {{"err_code", KPNettoolCode::kReady},
                      {"report",
                       {direction(1, 2048, 1, 0.5, 1, 12.34, 1, 35.0, 1, 1.0, 1),
                        direction(2, 1024, 2, 1.5, 2, 20.5, 2, 48.0, 1, 3.0, 2)}}};
        }
        // The copy lets the file be written after unlocking. With a directory set, the kNotStarted
        // and kMeasuring answers are written too, not just finished results.
        directory = media.nettoolDir;
    }
    const std::string text = report.dump();
    if (!directory.empty()) {
        // A copy for the user's log folder, private like the logs beside it; failing to write it
        // does not fail the test.
        const std::string line = text + "\n";
        (void)kpfile::writeOwnerOnly((std::filesystem::path(directory) / "nettool_report.json").string(),
                                     std::vector<std::uint8_t>(line.begin(), line.end()));
    }
    return text;
}

std::int32_t KPMediaSimulator::nettoolUninit() {
    std::lock_guard lock(m_core.mutex);
    // Read before the flag is cleared, so a second uninit in a row returns kNotInitialized.
    const bool wasReady = m_core.mediaState.nettoolReady;
    m_core.mediaState.nettoolReady = false;
    m_core.mediaState.nettoolStarted.reset();
    return wasReady ? KPSdkCode::kSuccess : KPSdkCode::kNotInitialized;
}
