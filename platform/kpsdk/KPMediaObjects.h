// Value classes of media: delivered camera frames, window thumbnails, devices, per-stream
// statistics and content sharing. A KPFrame or KPBitmap handed out by the engine is given back
// exactly once (releaseFrame / releaseContentSourceBitmap); identity is the object itself. A
// picture given back is emptied (no bytes, size zero): read it before giving it back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPExport.h"

struct KPSDK_EXPORT KPSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One raw camera picture in I420: width*height luma bytes, then width*height/4 bytes of U and
// of V, no gaps between rows.
struct KPSDK_EXPORT KPFrame {
    KPSize vsize;
    std::vector<std::uint8_t> data;
    std::uint64_t sequence = 0; // delivery number, from 1
};

// A thumbnail, filled by getContentSourceBitmap. `buffer` holds RGBA pixels, row after row;
// empty means no picture.
struct KPSDK_EXPORT KPBitmap {
    std::uint64_t resolution = 0; // width in the low 32 bits, height in the high 32 bits
    std::vector<std::uint8_t> buffer;
};

struct KPSDK_EXPORT KPDevice {
    static constexpr std::int32_t kBuiltInCategory = 1; // built into the computer

    std::uint32_t id = 0;
    std::optional<std::string> name;
    std::int32_t category = 0; // kBuiltInCategory, or another kind the SDK reports
};

struct KPSDK_EXPORT KPStreamStats {
    std::int32_t type = 0; // 0 audio, 1 video, 2 content
    std::int32_t dir = 0;  // 0 sent by this end, 1 received
    std::optional<std::string> payload_type; // codec name
    KPSize resolution;
    float fps = 0;
    float real_bandwidth = 0;   // kbit/s
    float detect_bandwidth = 0; // kbit/s
    float packet_loss_rate = 0; // percent
    float delay = 0;            // ms
    float jitter = 0;           // ms
    std::uint64_t cum_packet_loss = 0;
    bool is_encrypted = false;
};

struct KPSDK_EXPORT KPContentInfo {
    std::int32_t status = 0; // 1 started, 2 remote closed, 3 permission refused, 4 own ended
    std::int32_t type = 0;
    std::int32_t dir = 0; // 0 this end's own content, else received
    bool enabled = false;
    std::optional<std::string> senderName;
};

struct KPSDK_EXPORT KPContentSourceInfo {
    std::uint32_t windowId = 0;
    std::optional<std::string> windowTitle;
    std::optional<std::string> ownerName; // the application owning the window
};

struct KPSDK_EXPORT KPContentSourceStatus {
    bool isAlive = true;
    bool isMinimized = false;
    bool isOverlaidor = false;
    std::int32_t x = 0; // screen points, origin at the top left of the main screen
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
