// A shared list of what test recorders were called with: the method, its argument (an object by
// its address, a value as text) and whether the call came on the main run loop, so the order of
// calls across several recorders shows.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPEnums.h"

namespace coretest {

struct Step {
    std::string method;
    std::string argument; // "@<address>" for objects
    bool onMain = false;
};

inline std::string argumentText(const std::string& value) {
    return value;
}
inline std::string argumentText(bool value) {
    return value ? "true" : "false";
}
inline std::string argumentText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
inline std::string argumentText(std::int32_t value) {
    return std::to_string(value);
}
inline std::string argumentText(std::int64_t value) {
    return "i64:" + std::to_string(value);
}
inline std::string argumentText(KPChatOptionsType value) {
    return kpDescribe(value);
}
template <class T> std::string argumentText(const std::shared_ptr<T>& value) {
    std::ostringstream out;
    out << "@" << static_cast<const void*>(value.get());
    return out.str();
}

class StepLog {
public:
    template <class T> void note(const char* method, const T& argument) {
        m_steps.push_back({method, argumentText(argument), pf::RunLoop::main().isMainThread()});
    }
    void note(const char* method) { note(method, std::string()); }
    std::vector<Step> take() { return std::exchange(m_steps, {}); }
    std::size_t size() const { return m_steps.size(); }

private:
    std::vector<Step> m_steps; // main thread (a step off it is a failure the test reports)
};

} // namespace coretest
