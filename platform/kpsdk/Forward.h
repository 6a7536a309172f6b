// Forward declarations of the kpsdk stand-in's classes, so headers can name them cheaply.
#pragma once

// Names classes and structs without defining them, which is enough for pointers, references and
// function declarations; code that creates an object, reads a member or needs a size must include
// the defining header. Keep class or struct as in the definition.
class KPEngineObj;
class KPEngineProbe;
class KPCommonDelegate;
class KPEngineDelegate;
struct KPServiceConfig;

struct KPError;
struct KPUserInfo;
struct KPFeatureSupport;
struct KPPasswordPolicyInfo;
struct KPServerInfo;
struct KPCallInfo;
struct KPChatGroupInfo;
struct KPConferenceInfo;
struct KPConfChatOption;
struct KPHosterInfo;
struct KPTransferInfo;
struct KPWarn;
struct KPMessageOverlay;
struct KPWatermarkOptions;
struct KPRecordingInfo;
struct KPCommonInfo;
struct KPLayoutRequest;
struct KPPageSetting;
struct KPPageInfo;
struct KPLayoutIndication;
struct KPLayoutSpeakerIndication;
struct KPSite;
struct KPFrame;
struct KPBitmap;
struct KPDevice;
struct KPStreamStats;
struct KPContentInfo;
struct KPContentSourceInfo;
struct KPContentSourceStatus;
