// How the engine records its calls (internal): arguments as text for the call record and the
// SDK log, secrets (and the password inside a join number) masked in the log only, and the
// programmed answers that win over the engine's own (KPEngineProbe).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/kpsdk/KPEngineCore.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/kpsdk/KPJoinNumber.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"

namespace kpcall {

// An argument that is recorded as given but written to the SDK log as "***".
struct Secret {
    const std::string& value;
};

// A join number, recorded as given; the SDK log shows it without any password it may carry.
struct JoinNumber {
    const std::string& value;
};

inline std::string describe(const KPLayoutRequest& r) { return r.description(); }
inline std::string describe(const KPPageSetting& s) { return s.description(); }
inline std::string describe(const KPContentSourceInfo& i) { return i.windowTitle.value_or("(untitled)"); }
inline std::string describe(const KPBitmap&) { return "KPBitmap"; }
inline std::string describe(const KPFrame& f) { return "KPFrame#" + std::to_string(f.sequence); }

inline std::string argText(const std::string& value) { return value; }
inline std::string argText(const Secret& secret) { return secret.value; }
inline std::string argText(const JoinNumber& number) { return number.value; }
inline std::string argText(bool value) { return value ? "true" : "false"; }
inline std::string argText(const void* handle) {
    if (!handle) return "(null)";
    char text[32];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
inline std::string argText(T value) {
    return std::to_string(value);
}
template <class T>
    requires std::is_enum_v<T>
inline std::string argText(T value) {
    return std::to_string(static_cast<std::int32_t>(value));
}
template <class T>
inline std::string argText(const std::shared_ptr<T>& object) {
    return object ? describe(*object) : "(null)";
}
template <class T>
inline std::string argText(const std::vector<T>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + argText(list[i]);
    return out;
}

template <class T>
inline std::string logText(const T& value) { return argText(value); }
inline std::string logText(const Secret&) { return "***"; }
inline std::string logText(const JoinNumber& number) {
    return KPJoinNumber::maskedLogText(number.value);
}

template <class... Args>
void record(KPEngineCore& core, const char* selector, const Args&... args) {
    KPRecordedCall call{selector, {argText(args)...}};
    const std::vector<std::string> logged{logText(args)...};
    std::string line = std::string("call ") + selector;
    for (size_t i = 0; i < logged.size(); ++i) line += (i ? ", " : " ") + logged[i];
    core.logLine(KPLogLevel::info, line);
    core.recorder().record(std::move(call));
}

// An operation with an integer result. A programmed non-zero result refuses it: the code is
// answered and `run` is never called, so nothing changes and no event follows. A programmed zero
// lets it run and answers zero whatever it returned.
template <class Run>
std::int32_t operate(KPEngineCore& core, const char* selector, Run run) {
    if (auto refusal = core.recorder().programmedRefusal(selector)) return *refusal;
    const std::int32_t own = run();
    return core.recorder().programmedResult(selector).value_or(own);
}

} // namespace kpcall

// Inside KPEngineObj members, for queries: a programmed answer wins over the engine's own.
#define KP_ANSWER(selector, own) (m_core->recorder().programmedResult(selector).value_or(own))
#define KP_ANSWER_BOOL(selector, own)                                                                             \
    (m_core->recorder().programmedResult(selector) ? *m_core->recorder().programmedResult(selector) != 0 : (own))
#define KP_ANSWER_TEXT(selector, own)                                                                             \
    (m_core->recorder().programmedText(selector) ? *m_core->recorder().programmedText(selector) : (own))
#define KP_ABSENT(selector) (m_core->recorder().programmedAbsent(selector))
