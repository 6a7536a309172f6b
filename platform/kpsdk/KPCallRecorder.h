// The record of every engine call and the results programmed by tests (internal; reached
// through KPEngineProbe). Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/kpsdk/KPEngineProbe.h"

class KPCallRecorder {
public:
    void record(KPRecordedCall call);
    std::vector<KPRecordedCall> calls() const;
    void clear();

    void programResult(const std::string& selector, std::int32_t value);
    void programText(const std::string& selector, std::optional<std::string> text);
    void programAbsent(const std::string& selector);
    void clearProgrammed();

    std::optional<std::int32_t> programmedResult(const std::string& selector) const;
    std::optional<std::int32_t> programmedRefusal(const std::string& selector) const; // a non-zero result
    std::optional<std::optional<std::string>> programmedText(const std::string& selector) const;
    bool programmedAbsent(const std::string& selector) const;

private:
    mutable std::mutex m_mutex; // guards every field below
    std::vector<KPRecordedCall> m_calls;
    std::map<std::string, std::int32_t> m_results;
    std::map<std::string, std::optional<std::string>> m_texts;
    std::set<std::string> m_absent;
};
