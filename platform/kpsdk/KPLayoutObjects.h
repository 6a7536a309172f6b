// Value classes of layouts and paging: the layout request and page setting the application
// sends, and the layout, speaker, site and page indications the SDK reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPExport.h"

struct KPSDK_EXPORT KPLayoutRequest {
    // The layout types (max_type) the application asks for: the speaker and lecture layouts,
    // the gallery, and the layout beside shared content. The SDK gives them their meaning.
    static constexpr std::int32_t kSpeakerType = 502;
    static constexpr std::int32_t kGalleryType = 901;
    static constexpr std::int32_t kContentType = 401;

    std::int32_t page = 0;
    std::int32_t mode = 0;
    std::int32_t max_type = 0; // layout type, e.g. 401 or 502
    std::int32_t max_resolution = 0;

    std::string description() const;
};

struct KPSDK_EXPORT KPPageSetting {
    std::int32_t pageSize = 0;     // tiles per page
    bool showLocalSite = false;

    std::string description() const;
};

struct KPSDK_EXPORT KPPageInfo {
    std::int32_t currentPage = 1; // pages count from 1
    std::int32_t pagesNumber = 1;
};

struct KPSDK_EXPORT KPSite {
    void* window = nullptr; // the view handle this site is rendered into
    std::optional<std::string> name;
    bool is_local = false;
    bool mic_muted = false;
    bool remote_muted = false;
    std::uint64_t device_id = 0;
};

struct KPSDK_EXPORT KPLayoutIndication {
    std::int32_t mode = 0;
    std::int32_t setting_mode = 0;
    bool mode_settable = true;
    std::uint32_t speaker_index = 0;
    std::optional<std::string> speaker_name;
    std::vector<std::shared_ptr<KPSite>> sites; // in render order
};

struct KPSDK_EXPORT KPLayoutSpeakerIndication {
    std::uint32_t speaker_index = 0;
    std::optional<std::string> speaker_name;
};
