// The facade operations' log lines: one wrapper writes an operation's first line before its
// engine call and its last line after it. The first line is "<signature>begin", or a label, a
// value and the signature ("begin enable:" + "true" + "kp_enableMic(_:)"); the last line is
// "<signature>end", or a label, the result as text and the signature. Pieces are joined with
// nothing between them. Booleans read "true"/"false"; SDK enumerations their printed form
// ("KPDeviceType(2)"). Internal to app/bridge.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/core/DDlogWrapper.h"

namespace kpsdklog {

inline std::string text(bool value) {
    return value ? "true" : "false";
}

// Writes `signature` + `suffix` ("kp_leaveConference()" + "begin").
inline void line(std::string_view signature, std::string_view suffix) {
    DDlogWrapper::info(std::string(signature) + std::string(suffix));
}

// Writes `label` + `value` + `signature` ("begin enable:" + "true" + "kp_enableMic(_:)").
inline void labelled(std::string_view label, std::string_view value, std::string_view signature) {
    DDlogWrapper::info(std::string(label) + std::string(value) + std::string(signature));
}

// A labelled first line.
struct Begin {
    std::string_view label;
    std::string value;
};

// The last line that names the result: `label` + describe(result).
template <class Describe> struct End {
    std::string_view label;
    Describe describe;
};
template <class Describe> End(std::string_view, Describe) -> End<Describe>;

// The plain last line.
struct PlainEnd {};

namespace detail {

template <class Call, class Last>
auto run(const char* signature, const Begin* begin, Call& call, const Last& last) {
    if (begin)
        labelled(begin->label, begin->value, signature);
    else
        line(signature, "begin");
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        line(signature, "end");
    } else {
        auto result = call();
        if constexpr (std::is_same_v<Last, PlainEnd>)
            line(signature, "end");
        else
            labelled(last.label, last.describe(result), signature);
        return result;
    }
}

} // namespace detail

// Runs `call` between the operation's two lines (see above) and answers what it answers.
template <class Call, class Last = PlainEnd>
auto operation(const char* signature, Call call, Last last = {}) {
    return detail::run(signature, nullptr, call, last);
}

// The same with a labelled first line.
template <class Call, class Last = PlainEnd>
auto operation(const char* signature, const Begin& begin, Call call, Last last = {}) {
    return detail::run(signature, &begin, call, last);
}

} // namespace kpsdklog
