// Value classes of calls and meetings: the call record, the meeting's chat group, conference
// and host information, transfers, warnings, captions, recording and watermark notices.
// Reference objects (std::shared_ptr); texts the SDK may leave out are optional.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPExport.h"

struct KPSDK_EXPORT KPCallInfo {
    std::optional<std::string> conference_number;
    KPSvcCallType svcCallType = KPSvcCallType::conference;
    KPSvcCallAction svcCallAction = KPSvcCallAction::none;
    bool isOnHold = false;
    bool isAudioOnly = false;
    std::shared_ptr<KPError> err;        // why the call ended; code 0 for a normal end
    std::optional<std::string> peer;     // the other party's name
    std::optional<std::string> password; // the meeting password the call was placed with

    std::string description() const;
};

struct KPSDK_EXPORT KPChatGroupInfo {
    std::optional<std::string> chat_grp_id;
    std::optional<std::string> chat_addr; // chat service URL, e.g. ws://host:port
};

struct KPSDK_EXPORT KPConferenceInfo {
    std::optional<std::string> confName;
    std::optional<std::string> confId;
    std::optional<std::string> numericId;
    std::optional<std::string> softEndpointJoinUrl;
    std::optional<std::string> confPassword;
    std::optional<std::string> confTime;
    std::optional<std::string> remark;
    std::optional<std::string> hardEndpointJoinUrl;
    std::optional<std::string> h323EndpointJoinUrls;
    std::optional<std::string> sipEndpointJoinUrls;
    std::optional<std::string> webJoinUrls;
    std::optional<std::string> allowToShareConfInfo; // "true" or "false"
};

struct KPSDK_EXPORT KPConfChatOption {
    KPChatOptionsType chatOption = KPChatOptionsType::publicAndPrivate;
};

struct KPSDK_EXPORT KPHosterInfo {
    std::optional<std::string> confId;
    bool isHoster = false;
};

struct KPSDK_EXPORT KPTransferInfo {
    std::optional<std::string> conference_no;
    std::int32_t transferState = 0; // 0 in progress, else finished
    std::int32_t transferType = 0;  // 0 into a group conference, 1 recovery
};

struct KPSDK_EXPORT KPWarn {
    KPWarnCode code = KPWarnCode::networkStable;
};

struct KPSDK_EXPORT KPMessageOverlay {
    bool enable = false;
    std::optional<std::string> content;
    std::int32_t displayRepetitions = 0;
    std::int32_t displaySpeed = 0; // 0: static caption
    std::int32_t verticalBorder = 0;
    std::int32_t transparency = 0; // percent
    std::int32_t fontSize = 0;
    std::optional<std::string> foregroundColor; // six hexadecimal digits, RRGGBB
    std::optional<std::string> backgroundColor;
};

struct KPSDK_EXPORT KPWatermarkOptions {
    bool enabled = false;
};

struct KPSDK_EXPORT KPRecordingInfo {
    std::int32_t state = 0; // 1 recording or streaming
    bool live = false;
};

struct KPSDK_EXPORT KPCommonInfo {
    std::optional<std::string> info; // e.g. "confListChanged"
};
