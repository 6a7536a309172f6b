// Every logging wrapper of the facade over the recording engine: the one engine call with its
// arguments, the exact log lines and the result handed back. Then the operations that log
// nothing, the SDK's initialisation and the argument conversions.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/app/bridge/BridgeFixture.h"

namespace {

using bridgetest::BridgeTest;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Turns numeric answers into the text the table compares. The std::int64_t parameter takes 32-bit
// results without loss and keeps the sign, so a programmed -3 comes back as "-3". Container sizes
// and enum results are cast explicitly at the call sites before they get here.
std::string num(std::int64_t value) { return std::to_string(value); }
// Serves two kinds of answer: wrappers that return bool, and object getters, where the row passes
// in the outcome of a null check. A "false" in the result column can therefore mean either a false
// answer or a null pointer.
std::string flag(bool value) { return value ? "true" : "false"; }

// A made-up window handle. It points at no real object, so it may only be passed along and
// printed, not dereferenced. The rows that hand it over expect the recorded argument "0x1234", so
// this value and those literals have to change together.
void* const kView = reinterpret_cast<void*>(0x1234);

// One row of the table. The rows are brace-initialised by position, so the order of the fields is
// part of the format: a field inserted in the middle would shift the values of every row after it.
// All answers are held as text, which lets one loop check wrappers with quite different return
// types.
struct Case {
    // Only labels failures. Where two rows exercise the same wrapper, a suffix such as "absent" or
    // "labelled" tells them apart. It is a bare pointer, which works because the rows pass string
    // literals.
    const char* name;
    // Sets the engine's answer before the call. Rows leave it empty when the wrapper returns
    // nothing, or when they want the probe's unprogrammed answer: kp_getConferenceInfo,
    // kp_getPageInfo and kp_getPasswordPolicy expect a non-null object without programming one.
    std::function<void(KPEngineProbe&)> program; // may be empty
    // Runs the wrapper once and reduces what it returns to a string. Lists become their size and
    // most objects become a null check. Wrappers that return void give back an empty std::string,
    // so the same comparison works for them.
    std::function<std::string(kpsdk&)> call;     // the wrapper's result as text ("" for none)
    // The engine method the wrapper has to reach, which need not match the wrapper's name:
    // kp_validationResult goes to "validatePassword:", and both kp_logOut and kp_logout go to
    // "logout". In rows with a programmed answer the same spelling is repeated in the program, so
    // a rename has to touch both places.
    const char* selector;
    // Expected engine arguments in selector order, as the probe prints them: enums as their
    // number, booleans as words, pointers in hex. An empty list means the arguments are not
    // compared. That covers selectors without parameters and calls that take objects whose printed
    // form the row doesn't know.
    Args arguments;
    // The full log output of the call, in order. The message and the function signature are joined
    // with no separator, so "end ret = -3" followed by "kp_getTwoFactorAuthCode()" is a single
    // line. Some wrappers log only on entry, and their rows list one line.
    Lines lines;
    // Compared separately from the log, because the two can differ on purpose:
    // kp_getVerificationCode returns "req-42" to its caller while its closing line shows only
    // "***".
    std::string result;
};

// Builds the whole table afresh on each call. The rows are copied out of an initializer list, so
// everything the lambdas capture must be copyable. Captures are by value because the lambdas run
// after this function has returned, when its locals are gone.
std::vector<Case> wrapperCases() {
    // Makes a program step for an integer answer. Booleans and enums go through it too: 1 for
    // "remoteMuted" must come out of the wrapper as true, 0 for "micEnabled" as false, and 1 for
    // "validatePassword:" as the enum value 1.
    auto programInt = [](const char* selector, std::int32_t value) {
        // The inner lambda outlives this helper's parameters, so it must copy them; capturing by
        // reference would leave it with dangling references. For the selector only the pointer is
        // copied, so callers need to pass a literal or something else that lives as long as the
        // table.
        return [=](KPEngineProbe& p) { p.programResult(selector, value); };
    };
    // Makes a program step for a text answer, where std::nullopt stands for the engine giving no
    // string at all. The "kp_getDisplayName absent" row uses that and expects an empty string
    // back. It wraps the result in brackets, giving "[]", so the empty text is visible in the
    // comparison.
    auto programText = [](const char* selector, std::optional<std::string> text) {
        // Copies the optional together with its string, so the step owns its text and can run at
        // any time after the table is built.
        return [=](KPEngineProbe& p) { p.programText(selector, text); };
    };
    // One shared object serves three places in the kp_setLayout row: the wrapper's argument, the
    // expected engine argument and the expected log line. The lambda's copy of the pointer keeps
    // it alive until the row runs.
    auto layout = std::make_shared<KPLayoutRequest>();
    // Set before the rows are built, since description() is called while the table is being
    // filled. A later change to the object would leave the expected text behind the value actually
    // sent.
    layout->max_type = 401;
    // Shared for the same reason as the layout: the kp_setPageSetting row takes its expected text
    // from the very object it passes, so the format of description() isn't spelled out here.
    auto pageSetting = std::make_shared<KPPageSetting>();
    // No row repeats this number as a literal. Both the argument and the "begin pageSetting:" line
    // are derived from the object, so the value can change here alone, provided it is assigned
    // before the table below.
    pageSetting->pageSize = 9;
    // The first row shows how the columns connect: the engine is programmed to answer -3, the
    // wrapper is called with no arguments and must itself supply "cellphone" and "1", the closing
    // line contains -3, and the result is "-3". The two kp_setLog rows reach the same selector
    // through different overloads, and only their log signatures tell them apart: "(_:_:_:size:)"
    // with the size label, "(_:_:_:_:)" without.
    return {
        {"kp_getTwoFactorAuthCode", programInt("getTwoFactorAuthCode:index:", -3),
         [](kpsdk& s) { return num(s.kp_getTwoFactorAuthCode()); }, "getTwoFactorAuthCode:index:", {"cellphone", "1"},
         {"kp_getTwoFactorAuthCode()begin", "end ret = -3kp_getTwoFactorAuthCode()"}, "-3"},
        {"kp_loginWithTwoFactorAuthCode", programInt("loginWithTwoFactorAuthCode:verification_type:index:", 0),
         [](kpsdk& s) { return num(s.kp_loginWithTwoFactorAuthCode("654321")); },
         "loginWithTwoFactorAuthCode:verification_type:index:", {"654321", "cellphone", "1"},
         {"kp_loginWithTwoFactorAuthCode(_:)begin", "end ret = 0kp_loginWithTwoFactorAuthCode(_:)"}, "0"},
        {"kp_joinConference", {},
         [](kpsdk& s) { s.kp_joinConference("1001", "Ann", "pw", KPSvcCallType::pointToPoint); return std::string(); },
         "joinConference:display_name:password:svcCallType:", {"1001", "Ann", "pw", "1"},
         {"kp_joinConference(_:_:_:_:)begin", "kp_joinConference(_:_:_:_:)end"}, ""},
        {"kp_joinConferenceWithLocation", {},
         [](kpsdk& s) { s.kp_joinConferenceWithLocation("srv", 443, "1001", "Ann", "pw"); return std::string(); },
         "joinConferenceWithLocation:port:conference_number:display_name:password:",
         {"srv", "443", "1001", "Ann", "pw"},
         {"kp_joinConferenceWithLocation(_:_:_:_:_:)begin", "kp_joinConferenceWithLocation(_:_:_:_:_:)end"}, ""},
        {"kp_downloadUserImage", {}, [](kpsdk& s) { s.kp_downloadUserImage("/a.jpg"); return std::string(); },
         "downloadUserImage:", {"/a.jpg"}, {"kp_downloadUserImage(_:)begin", "kp_downloadUserImage(_:)end"}, ""},
        {"kp_logOut", programInt("logout", 13), [](kpsdk& s) { return num(s.kp_logOut()); }, "logout", {},
         {"kp_logOut()begin", "kp_logOut()end"}, "13"},
        {"kp_getUserInfo", [](KPEngineProbe& p) { p.programAbsent("getUserInfo"); },
         [](kpsdk& s) { return flag(s.kp_getUserInfo() != nullptr); }, "getUserInfo", {},
         {"kp_getUserInfo()begin", "kp_getUserInfo()end"}, "false"},
        {"kp_updateLoginPassword", programInt("updateLoginPassword:", 7),
         [](kpsdk& s) { return num(s.kp_updateLoginPassword("ENC")); }, "updateLoginPassword:", {"ENC"},
         {"kp_updateLoginPassword(_:)begin", "end result: 7kp_updateLoginPassword(_:)"}, "7"},
        {"kp_changeDisplayName", programInt("changeDisplayName:", 0),
         [](kpsdk& s) { return num(s.kp_changeDisplayName("Bo")); }, "changeDisplayName:", {"Bo"},
         {"kp_changeDisplayName(_:)begin", "kp_changeDisplayName(_:)end"}, "0"},
        {"kp_uploadUserImage", programInt("uploadUserImage:", 5),
         [](kpsdk& s) { return num(s.kp_uploadUserImage("/h.jpg")); }, "uploadUserImage:", {"/h.jpg"},
         {"start path: /h.jpgkp_uploadUserImage(_:)", "kp_uploadUserImage(_:)end"}, "5"},
        {"kp_setUserImage", programInt("setUserImage:filename:", 0),
         [](kpsdk& s) { return num(s.kp_setUserImage("/m.png", "/u.png")); }, "setUserImage:filename:",
         {"/m.png", "/u.png"}, {"kp_setUserImage(_:_:)begin", "kp_setUserImage(_:_:)end"}, "0"},
        {"kp_setCustomizedImage", programInt("setCustomizedImage:type:", -1),
         [](kpsdk& s) { return num(s.kp_setCustomizedImage("/c.png", KPCustomizedImageType::contentPaused)); },
         "setCustomizedImage:type:", {"/c.png", "0"},
         {"kp_setCustomizedImage(_:_:)begin", "kp_setCustomizedImage(_:_:)end"}, "-1"},
        {"kp_getConferenceInfo", {}, [](kpsdk& s) { return flag(s.kp_getConferenceInfo() != nullptr); },
         "getConferenceInfo", {}, {"kp_getConferenceInfo()begin", "end confname:kp_getConferenceInfo()"}, "true"},
        {"kp_logout", {}, [](kpsdk& s) { s.kp_logout(); return std::string(); }, "logout", {},
         {"kp_logout()begin", "kp_logout()end"}, ""},
        {"kp_uploadFeedbackFiles", programInt("uploadFeedbackFilesWithVersion:contact:description:address:version:", 0),
         [](kpsdk& s) { return num(s.kp_uploadFeedbackFiles("/z.zip", "me", "text", "http://f", "1.0")); },
         "uploadFeedbackFilesWithVersion:contact:description:address:version:",
         {"/z.zip", "me", "text", "http://f", "1.0"},
         {"kp_uploadFeedbackFiles(_:_:_:_:_:)begin", "kp_uploadFeedbackFiles(_:_:_:_:_:)end"}, "0"},
        {"kp_setInConfDisplayName", {}, [](kpsdk& s) { s.kp_setInConfDisplayName("Zed"); return std::string(); },
         "setInConfDisplayName:", {"Zed"},
         {"begin name:Zedkp_setInConfDisplayName(_:)", "kp_setInConfDisplayName(_:)end"}, ""},
        {"kp_getDisplayName absent", programText("getDisplayName", std::nullopt),
         [](kpsdk& s) { return "[" + s.kp_getDisplayName() + "]"; }, "getDisplayName", {},
         {"kp_getDisplayName()begin", "end displayName:kp_getDisplayName()"}, "[]"},
        {"kp_getDisplayName", programText("getDisplayName", "Ann"),
         [](kpsdk& s) { return s.kp_getDisplayName(); }, "getDisplayName", {},
         {"kp_getDisplayName()begin", "end displayName:Annkp_getDisplayName()"}, "Ann"},
        {"kp_loginWithThirdParty", programInt("loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:", 0),
         [](kpsdk& s) { return num(s.kp_loginWithThirdParty("srv", 80, "wechat", "app", "code")); },
         "loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:", {"srv", "80", "wechat", "app", "code"},
         {"begin server:srvkp_loginWithThirdParty(_:_:_:_:_:)"}, "0"},
        {"kp_getThirdPartyAuthorizationUrl", programText("getThirdPartyAuthorizationUrl:port:thirdPartyName:", "http://w"),
         [](kpsdk& s) { return s.kp_getThirdPartyAuthorizationUrl("srv", 80, "wechat"); },
         "getThirdPartyAuthorizationUrl:port:thirdPartyName:", {"srv", "80", "wechat"},
         {"begin server:srvkp_getThirdPartyAuthorizationUrl(_:_:_:)",
          "end url:http://wkp_getThirdPartyAuthorizationUrl(_:_:_:)"},
         "http://w"},
        {"kp_thirdPartyAccountRelevance", programInt("thirdPartyAccountRelevance:appId:authorizationCode:", 4),
         [](kpsdk& s) { return num(s.kp_thirdPartyAccountRelevance("wechat", "app", "code")); },
         "thirdPartyAccountRelevance:appId:authorizationCode:", {"wechat", "app", "code"},
         {"begin thirdPartyName:wechatkp_thirdPartyAccountRelevance(_:_:_:)"}, "4"},
        {"kp_thirdPartyAccountUnrelevance", programInt("thirdPartyAccountUnrelevance:", 2),
         [](kpsdk& s) { return num(s.kp_thirdPartyAccountUnrelevance("wechat")); }, "thirdPartyAccountUnrelevance:",
         {"wechat"}, {"begin thirdPartyName:wechatkp_thirdPartyAccountUnrelevance(_:)"}, "2"},
        {"kp_isThirdPartyAccountRelevanced", programInt("isThirdPartyAccountRelevanced:", 1),
         [](kpsdk& s) { return flag(s.kp_isThirdPartyAccountRelevanced("wechat")); }, "isThirdPartyAccountRelevanced:",
         {"wechat"}, {"begin thirdPartyName:wechatkp_isThirdPartyAccountRelevanced(_:)"}, "true"},
        {"kp_isThirdPartySupported", programInt("isThirdPartySupported:thirdPartyName:", 0),
         [](kpsdk& s) { return flag(s.kp_isThirdPartySupported("srv", "wechat")); },
         "isThirdPartySupported:thirdPartyName:", {"srv", "wechat"},
         {"kp_isThirdPartySupported(_:_:)begin", "end isThirdPartySupported:falsekp_isThirdPartySupported(_:_:)"},
         "false"},
        {"kp_getVerificationCode", programText("getVerificationCode:port:phone_number:", "req-42"),
         [](kpsdk& s) { return s.kp_getVerificationCode("srv", 443, "13800000001"); },
         "getVerificationCode:port:phone_number:", {"srv", "443", "13800000001"},
         {"begin server:srv port:443kp_getVerificationCode(_:_:_:)", "end verificationCode:***kp_getVerificationCode(_:_:_:)"},
         "req-42"},
        {"kp_loginWithPhoneNumber", programInt("loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:", 0),
         [](kpsdk& s) { return num(s.kp_loginWithPhoneNumber("srv", 443, "138", "123456", "req-42")); },
         "loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:",
         {"srv", "443", "138", "123456", "req-42"}, {"begin server:srv port:443kp_loginWithPhoneNumber(_:_:_:_:_:)"}, "0"},
        {"kp_setLog labelled", {},
         [](kpsdk& s) { s.kp_setLog(KPLogLevel::info, "/d", "kpsdk", kpsdk::LogSizeLabel::size, 41943040); return std::string(); },
         "setLog:path:file:size:", {"1", "/d", "kpsdk", "41943040"},
         {"kp_setLog(_:_:_:size:)begin", "kp_setLog(_:_:_:size:)end"}, ""},
        {"kp_setConsoleLog", {}, [](kpsdk& s) { s.kp_setConsoleLog(KPLogLevel::debug); return std::string(); },
         "setConsoleLog:", {"2"}, {"kp_setConsoleLog(_:)begin", "kp_setConsoleLog(_:)end"}, ""},
        {"kp_enableLog", {}, [](kpsdk& s) { s.kp_enableLog(true); return std::string(); }, "enableLog:", {"true"},
         {"begin enable:truekp_enableLog(_:)", "kp_enableLog(_:)end"}, ""},
        {"kp_enablePreview", {}, [](kpsdk& s) { s.kp_enablePreview(false); return std::string(); }, "enablePreview:",
         {"false"}, {"begin enable:falsekp_enablePreview(_:)", "kp_enablePreview(_:)end"}, ""},
        {"kp_enableHD", {}, [](kpsdk& s) { s.kp_enableHD(true); return std::string(); }, "enableHD:", {"true"},
         {"begin enable:truekp_enableHD(_:)", "kp_enableHD(_:)end"}, ""},
        {"kp_enableMicMeter", {}, [](kpsdk& s) { s.kp_enableMicMeter(true); return std::string(); }, "enableMicMeter:",
         {"true"}, {"begin enable:truekp_enableMicMeter(_:)", "kp_enableMicMeter(_:)end"}, ""},
        {"kp_enableContentHighFPS", {}, [](kpsdk& s) { s.kp_enableContentHighFPS(true); return std::string(); },
         "enableContentHighFPS:", {"true"},
         {"begin enable:truekp_enableContentHighFPS(_:)", "kp_enableContentHighFPS(_:)end"}, ""},
        {"kp_enableContentAudio", {}, [](kpsdk& s) { s.kp_enableContentAudio(false); return std::string(); },
         "enableContentAudio:", {"false"},
         {"begin enable:falsekp_enableContentAudio(_:)", "kp_enableContentAudio(_:)end"}, ""},
        {"kp_remoteMuted", programInt("remoteMuted", 1), [](kpsdk& s) { return flag(s.kp_remoteMuted()); },
         "remoteMuted", {}, {"kp_remoteMuted()begin", "end remoteMuted:truekp_remoteMuted()"}, "true"},
        {"kp_micEnabled", programInt("micEnabled", 0), [](kpsdk& s) { return flag(s.kp_micEnabled()); }, "micEnabled",
         {}, {"kp_micEnabled()begin", "end micEnabled:falsekp_micEnabled()"}, "false"},
        {"kp_enableMic", programInt("enableMic:", -1), [](kpsdk& s) { return num(s.kp_enableMic(true)); },
         "enableMic:", {"true"}, {"begin enable:truekp_enableMic(_:)"}, "-1"},
        {"kp_enableHighFPS", {}, [](kpsdk& s) { s.kp_enableHighFPS(true); return std::string(); }, "enableHighFPS:",
         {"true"}, {"begin enable:truekp_enableHighFPS(_:)", "kp_enableHighFPS(_:)end"}, ""},
        {"kp_cameraEnabled", programInt("cameraEnabled", 1), [](kpsdk& s) { return flag(s.kp_cameraEnabled()); },
         "cameraEnabled", {}, {"kp_cameraEnabled()begin", "end cameraEnabled:truekp_cameraEnabled()"}, "true"},
        {"kp_enableCamera", programInt("enableCamera:", 2), [](kpsdk& s) { return num(s.kp_enableCamera(false)); },
         "enableCamera:", {"false"}, {"begin enable:falsekp_enableCamera(_:)", "kp_enableCamera(_:)end"}, "2"},
        {"kp_enableSecure", {}, [](kpsdk& s) { s.kp_enableSecure(true); return std::string(); }, "enableSecure:",
         {"true"}, {"begin enable:truekp_enableSecure(_:)", "kp_enableSecure(_:)end"}, ""},
        {"kp_setBandwidth", {}, [](kpsdk& s) { s.kp_setBandwidth(2048); return std::string(); }, "setBandwidth:",
         {"2048"}, {"begin width:2048kp_setBandwidth(_:)", "kp_setBandwidth(_:)end"}, ""},
        {"kp_setLog", {},
         [](kpsdk& s) { s.kp_setLog(KPLogLevel::info, "/d", "kpsdk", 409600); return std::string(); },
         "setLog:path:file:size:", {"1", "/d", "kpsdk", "409600"},
         {"kp_setLog(_:_:_:_:)begin", "kp_setLog(_:_:_:_:)end"}, ""},
        {"kp_getDevice absent", [](KPEngineProbe& p) { p.programAbsent("getDevice:"); },
         [](kpsdk& s) { return flag(s.kp_getDevice(KPDeviceType::camera) != nullptr); }, "getDevice:", {"2"},
         {"begin KPDeviceType:KPDeviceType(2)kp_getDevice(_:)", "end device name:kp_getDevice(_:)"}, "false"},
        {"kp_getDevices absent", [](KPEngineProbe& p) { p.programAbsent("getDevices:"); },
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_getDevices(KPDeviceType::speaker).size())); },
         "getDevices:", {"1"},
         {"begin KPDeviceType:KPDeviceType(1)kp_getDevices(_:)", "end devices count:0kp_getDevices(_:)"}, "0"},
        {"kp_setDevice", {}, [](kpsdk& s) { s.kp_setDevice(KPDeviceType::microphone, 4294967295); return std::string(); },
         "setDevice:withId:", {"0", "4294967295"},
         {"begin type:KPDeviceType(0) id:4294967295kp_setDevice(_:_:)", "kp_setDevice(_:_:)end"}, ""},
        {"kp_setLocalVideoWindow", {}, [](kpsdk& s) { s.kp_setLocalVideoWindow(kView); return std::string(); },
         "setLocalVideoWindow:", {"0x1234"}, {"kp_setLocalVideoWindow(_:)begin", "kp_setLocalVideoWindow(_:)end"}, ""},
        {"kp_setLocalContentWindow", {},
         [](kpsdk& s) { s.kp_setLocalContentWindow(kView, KPContentMode::screen); return std::string(); },
         "setLocalContentWindow:mode:", {"0x1234", "0"},
         {"kp_setLocalContentWindow(_:_:)begin", "kp_setLocalContentWindow(_:_:)end"}, ""},
        {"kp_setLocalContentSourceInfo", {},
         [](kpsdk& s) { s.kp_setLocalContentSourceInfo(std::make_shared<KPContentSourceInfo>()); return std::string(); },
         "setLocalContentSourceInfo:", {}, {"kp_setLocalContentSourceInfo(_:)begin", "kp_setLocalContentSourceInfo(_:)end"}, ""},
        {"kp_getContentSourceList absent", [](KPEngineProbe& p) { p.programAbsent("getContentSourceList"); },
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_getContentSourceList().size())); },
         "getContentSourceList", {},
         {"kp_getContentSourceList()begin", "end contentList count: 0kp_getContentSourceList()"}, "0"},
        {"kp_getContentSourceBitmap", programInt("getContentSourceBitmap:bitmapType:maxWidth:maxHeight:bitmap:", 3),
         [](kpsdk& s) {
             // Both objects are temporaries that last until the wrapper has returned. The row
             // holds no reference to them, so it can't state their printed form and leaves its
             // argument list empty; the bitmap type, 160 and 90 are then not compared either. What
             // it pins down is the selector, the two log lines and the programmed 3, which must
             // appear both in "end ret:3" and in the result.
             return num(s.kp_getContentSourceBitmap(std::make_shared<KPContentSourceInfo>(),
                                                    KPBitmapType::windowThumbnail, 160, 90,
                                                    std::make_shared<KPBitmap>()));
         },
         "getContentSourceBitmap:bitmapType:maxWidth:maxHeight:bitmap:", {},
         {"kp_getContentSourceBitmap(_:_:_:_:_:)begin", "end ret:3kp_getContentSourceBitmap(_:_:_:_:_:)"}, "3"},
        {"kp_releaseContentSourceBitmap", {},
         [](kpsdk& s) { s.kp_releaseContentSourceBitmap(std::make_shared<KPBitmap>()); return std::string(); },
         "releaseContentSourceBitmap:", {},
         {"kp_releaseContentSourceBitmap(_:)begin", "kp_releaseContentSourceBitmap(_:)end"}, ""},
        {"kp_setRemoteContentWindow", {}, [](kpsdk& s) { s.kp_setRemoteContentWindow(kView); return std::string(); },
         "setRemoteContentWindow:", {"0x1234"},
         {"kp_setRemoteContentWindow(_:)begin", "kp_setRemoteContentWindow(_:)end"}, ""},
        {"kp_setRemoteVideoWindow", {}, [](kpsdk& s) { s.kp_setRemoteVideoWindow(kView); return std::string(); },
         "setRemoteVideoWindow:", {"0x1234"}, {"kp_setRemoteVideoWindow(_:)begin", "kp_setRemoteVideoWindow(_:)end"}, ""},
        {"kp_setLayout", {}, [layout](kpsdk& s) { s.kp_setLayout(layout); return std::string(); }, "setLayout:",
         {layout->description()}, {"begin layout:" + layout->description() + "kp_setLayout(_:)", "kp_setLayout(_:)end"}, ""},
        {"kp_setPageSetting", {}, [pageSetting](kpsdk& s) { s.kp_setPageSetting(pageSetting); return std::string(); },
         "setPageSetting:", {pageSetting->description()},
         {"begin pageSetting:" + pageSetting->description() + "kp_setPageSetting(_:)", "kp_setPageSetting(_:)end"}, ""},
        {"kp_setPage", programInt("setPage:", 0), [](kpsdk& s) { return num(s.kp_setPage(2)); }, "setPage:", {"2"},
         {"begin page:2kp_setPage(_:)"}, "0"},
        {"kp_getPageInfo", {}, [](kpsdk& s) { return num(s.kp_getPageInfo()->pagesNumber); }, "getPageInfo", {},
         {"kp_getPageInfo()begin", "end info currentPage:1 pagesNumber:1kp_getPageInfo()"}, "1"},
        {"kp_requestRemoteUnmute", {}, [](kpsdk& s) { s.kp_requestRemoteUnmute(true); return std::string(); },
         "requestRemoteUnmute:", {"true"}, {"begin flag:truekp_requestRemoteUnmute(_:)", "kp_requestRemoteUnmute(_:)end"}, ""},
        {"kp_setVideoActive", programInt("setVideoActive:", 4), [](kpsdk& s) { return num(s.kp_setVideoActive(3)); },
         "setVideoActive:", {"3"}, {"begin active:3kp_setVideoActive(_:)"}, "4"},
        {"kp_leaveConference", {}, [](kpsdk& s) { s.kp_leaveConference(); return std::string(); }, "leaveConference",
         {}, {"kp_leaveConference()begin", "kp_leaveConference()end"}, ""},
        {"kp_terminateConference", {}, [](kpsdk& s) { s.kp_terminateConference(); return std::string(); },
         "terminateConference", {}, {"kp_terminateConference()begin", "kp_terminateConference()end"}, ""},
        {"kp_declineIncommingCall", {}, [](kpsdk& s) { s.kp_declineIncommingCall("1001"); return std::string(); },
         "declineIncommingCall:", {"1001"},
         {"begin number:1001kp_declineIncommingCall(_:)", "kp_declineIncommingCall(_:)end"}, ""},
        {"kp_getStats absent", [](KPEngineProbe& p) { p.programAbsent("getStats"); },
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_getStats().size())); }, "getStats", {},
         {"kp_getStats()begin", "end stats count:0kp_getStats()"}, "0"},
        {"kp_stopContent", {}, [](kpsdk& s) { s.kp_stopContent(); return std::string(); }, "stopContent", {},
         {"kp_stopContent()begin", "kp_stopContent()end"}, ""},
        {"kp_sendContent", {}, [](kpsdk& s) { s.kp_sendContent(); return std::string(); }, "sendContent", {},
         {"kp_sendContent()begin", "kp_sendContent()end"}, ""},
        {"kp_pauseContent", {}, [](kpsdk& s) { s.kp_pauseContent(); return std::string(); }, "pauseContent", {},
         {"kp_pauseContent()begin", "kp_pauseContent()end"}, ""},
        {"kp_resumeContent", {}, [](kpsdk& s) { s.kp_resumeContent(); return std::string(); }, "resumeContent", {},
         {"kp_resumeContent()begin", "kp_resumeContent()end"}, ""},
        {"kp_hangUp", {}, [](kpsdk& s) { s.kp_hangUp(); return std::string(); }, "hangUp", {},
         {"kp_hangUp()begin", "kp_hangUp()end"}, ""},
        {"kp_setAttendanceCheck", programInt("setAttendanceCheck:", 0),
         [](kpsdk& s) { return num(s.kp_setAttendanceCheck("a1")); }, "setAttendanceCheck:", {"a1"},
         {"begin attendanceId:a1kp_setAttendanceCheck(_:)"}, "0"},
        {"kp_setInConfChatOptions", programInt("setInConfChatOptions:", 0),
         [](kpsdk& s) { return num(s.kp_setInConfChatOptions(KPChatOptionsType::publicOnly)); },
         "setInConfChatOptions:", {"2"}, {"begin type:KPChatOptionsType(2)kp_setInConfChatOptions(_:)"}, "0"},
        {"kp_getInConfChatOptions", programInt("getInConfChatOptions", 0),
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_getInConfChatOptions())); }, "getInConfChatOptions",
         {}, {"kp_getInConfChatOptions()begin", "end type:KPChatOptionsType(0)kp_getInConfChatOptions()"}, "0"},
        {"kp_isConferenceHoster", programInt("isConferenceHoster", 1),
         [](kpsdk& s) { return flag(s.kp_isConferenceHoster()); }, "isConferenceHoster", {},
         {"kp_isConferenceHoster()begin", "end isConferenceHoster:truekp_isConferenceHoster()"}, "true"},
        {"kp_launchConference", programInt("launchConference:name_type:display_name:universal_id:password:type:conference_title:", 0),
         [](kpsdk& s) {
             // Seven values must arrive in selector order. The enums are recorded as numbers,
             // title as "1" and conference as "0", so exchanging the two would show in the
             // recorded arguments. The row lists a single entry line, so a closing log line added
             // to this wrapper would fail it.
             return num(s.kp_launchConference("", KPSvcConferenceNameType::title, "Ann", "", "", KPSvcCallType::conference,
                                              "Ann's meeting"));
         },
         "launchConference:name_type:display_name:universal_id:password:type:conference_title:",
         {"", "1", "Ann", "", "", "0", "Ann's meeting"}, {"begin conferenceName:kp_launchConference(_:_:_:_:_:_:_:)"}, "0"},
        {"kp_getServerList", [](KPEngineProbe& p) { p.programAbsent("getServerList:port:type:"); },
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_getServerList("srv", "443", KPServerType::conference).size())); },
         "getServerList:port:type:", {"srv", "443", "0"},
         {"begin server:srv port:443kp_getServerList(_:_:_:)", "end server list count:0kp_getServerList(_:_:_:)"}, "0"},
        {"kp_nettoolInit", programInt("nettoolInit:port:", 0), [](kpsdk& s) { return num(s.kp_nettoolInit("h", 80)); },
         "nettoolInit:port:", {"h", "80"}, {"begin host:h port:80kp_nettoolInit(_:_:)"}, "0"},
        {"kp_nettoolSetDiskfileDir", programInt("nettoolSetDiskfileDir:", 0),
         [](kpsdk& s) { return num(s.kp_nettoolSetDiskfileDir("/n")); }, "nettoolSetDiskfileDir:", {"/n"},
         {"begin dir:/nkp_nettoolSetDiskfileDir(_:)"}, "0"},
        {"kp_nettoolTestStart", programInt("nettoolTestStart", 0), [](kpsdk& s) { return num(s.kp_nettoolTestStart()); },
         "nettoolTestStart", {}, {"kp_nettoolTestStart()begin"}, "0"},
        {"kp_nettoolGetReport", programText("nettoolGetReport", "{}"), [](kpsdk& s) { return s.kp_nettoolGetReport(); },
         "nettoolGetReport", {}, {"kp_nettoolGetReport()begin", "end report:{}kp_nettoolGetReport()"}, "{}"},
        {"kp_getPasswordPolicy", {}, [](kpsdk& s) { return flag(s.kp_getPasswordPolicy() != nullptr); },
         "getPasswordPolicy", {}, {"kp_getPasswordPolicy()begin", "kp_getPasswordPolicy()end"}, "true"},
        {"kp_validationResult", programInt("validatePassword:", 1),
         [](kpsdk& s) { return num(static_cast<std::int64_t>(s.kp_validationResult("abc"))); }, "validatePassword:",
         {"abc"}, {"kp_validationResult(_:)begin", "end ret:KPPasswordValidationResult(1)kp_validationResult(_:)"}, "1"},
        {"kp_nettoolunInit", programInt("nettoolunInit", 0), [](kpsdk& s) { return num(s.kp_nettoolunInit()); },
         "nettoolunInit", {}, {"kp_nettoolunInit()begin"}, "0"},
        {"kp_saveContentScreenShot", programInt("saveContentScreenShot:", 0),
         [](kpsdk& s) { return num(s.kp_saveContentScreenShot("/s.png")); }, "saveContentScreenShot:", {"/s.png"},
         {"begin fileWithPath: /s.png.kp_saveContentScreenShot(_:)", "end ret: 0.kp_saveContentScreenShot(_:)"}, "0"},
    };
}

// All rows run inside one test and so share one fixture, with its probe, facade and log. The loop
// therefore resets that state before each call. Most mismatches are reported and the loop goes on;
// a wrong number of engine calls ends the test, and later rows are not run.
TEST_F(BridgeTest, EveryWrapperMakesOneEngineCallLogsItsLinesAndReturnsTheAnswer) {
    // The range-for keeps the returned vector alive for the whole loop, so the reference to each
    // row, and the functions stored in it, stay valid throughout the body.
    for (const Case& c : wrapperCases()) {
        // Every row fails at the same source lines, so without this a report wouldn't say which
        // wrapper was involved. The trace lasts to the end of the loop body and is replaced on the
        // next pass.
        SCOPED_TRACE(c.name);
        // The check below demands exactly one call, so calls recorded for an earlier row or during
        // set-up must not be counted.
        probe().clearCalls();
        // Answers must not leak between rows. "logout" is programmed to 13 for kp_logOut and used
        // again by kp_logout, and rows without a program count on the probe's own default answers.
        probe().clearProgrammed();
        // This has to follow the clearing, which would otherwise wipe the answer just set. The
        // check matters because calling an empty std::function throws std::bad_function_call.
        if (c.program) c.program(probe());
        (void)newLogLines();
        // The log has been read and discarded just before this, so that the next read returns only
        // what this call writes. Nothing between here and the reading of the recorded calls may
        // use the engine, or the count would be off.
        std::string result = c.call(*m_sdk);
        // Doesn't stop the row on a mismatch, so a wrong return value is still reported together
        // with the engine call and log lines that went with it.
        EXPECT_EQ(result, c.result);
        // Kept in a local vector so that the count, the selector and the arguments are all checked
        // against the same snapshot.
        std::vector<KPRecordedCall> calls = probe().calls();
        // Must be an ASSERT: with no recorded call, calls[0] below would read past the end of an
        // empty vector. The message names the first selector to help with the case of too many
        // calls, and tests for empty first because front() on an empty vector is undefined.
        ASSERT_EQ(calls.size(), 1u) << (calls.empty() ? "" : calls.front().selector);
        // The spelling includes the colons, one per argument, so "setDevice:withId:" also fixes
        // that two values are passed.
        EXPECT_EQ(calls[0].selector, c.selector);
        // Object arguments print by description; only plain values are compared here.
        if (!c.arguments.empty()) {
            // Compares length, order and text. kp_loginWithTwoFactorAuthCode is given one value
            // but must record three: "654321", "cellphone", "1". The device id 4294967295 is the
            // largest unsigned 32-bit value and must be printed in full; squeezed through a signed
            // 32-bit type it would typically show as -1.
            EXPECT_EQ(calls[0].arguments, c.arguments);
        }
        // An exact match of the whole list, so an extra, missing or reordered line fails as surely
        // as a changed one. Rewording a log message in the facade therefore means updating its row
        // here.
        EXPECT_EQ(newLogLines(), c.lines);
    }
}

} // namespace
