// The media side of the simulated engine (internal): camera frames delivered as a test
// pattern and held until released, per-stream statistics that tick during a call, shareable
// windows and their thumbnails, content screenshots, and the network test tool.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPEngineCore.h"

class KPMediaSimulator {
public:
    // At most this many frames may be held by the application; further frames are skipped
    // (as a real capture pool runs dry) until some are released.
    static constexpr std::size_t kMaxHeldFrames = 8;

    explicit KPMediaSimulator(KPEngineCore& core);

    void enableDelivery(bool enable, bool manualRelease);
    // Counts a frame as handed out (an emitted one); released frames may not come back.
    void handOut(const std::shared_ptr<KPFrame>& frame);
    // Empties a held frame (data and size) and forgets it. False, logged and counted as refused,
    // for a frame that is not held: a second release, a frame of another engine, or none.
    bool release(const std::shared_ptr<KPFrame>& frame);

    void startStatsLocked(std::uint64_t generation); // with core.mutex held
    std::optional<std::vector<std::shared_ptr<KPStreamStats>>> stats();

    std::vector<std::shared_ptr<KPContentSourceInfo>> contentSources();
    std::int32_t fillBitmap(const std::shared_ptr<KPContentSourceInfo>& source, std::int32_t maxWidth,
                            std::int32_t maxHeight, const std::shared_ptr<KPBitmap>& bitmap);
    bool releaseBitmap(const std::shared_ptr<KPBitmap>& bitmap); // empties it, as release() a frame
    std::int32_t saveScreenShot(const std::string& path);

    std::int32_t nettoolInit(const std::string& host, std::int32_t port);
    std::int32_t nettoolSetDiskfileDir(const std::string& directory);
    std::int32_t nettoolStart();
    std::optional<std::string> nettoolReport();
    std::int32_t nettoolUninit();

private:
    void frameStep(std::uint64_t generation);
    void statsStep(std::uint64_t generation);

    KPEngineCore& m_core; // owns this simulator
};
