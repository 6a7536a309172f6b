// Call record and programmed results.
#include "platform/kpsdk/KPCallRecorder.h"

// Keeps a growing list of calls beside three tables of answers keyed by selector, all behind one
// mutex. Readers get copies, so a caller can walk the list while other threads go on recording.
// Clearing the calls leaves the programmed answers in place, and the reverse.
void KPCallRecorder::record(KPRecordedCall call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

std::vector<KPRecordedCall> KPCallRecorder::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void KPCallRecorder::clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void KPCallRecorder::programResult(const std::string& selector, std::int32_t value) {
    std::lock_guard lock(m_mutex);
    m_results[selector] = value;
}

void KPCallRecorder::programText(const std::string& selector, std::optional<std::string> text) {
    std::lock_guard lock(m_mutex);
    m_texts[selector] = std::move(text);
}

void KPCallRecorder::programAbsent(const std::string& selector) {
    std::lock_guard lock(m_mutex);
    m_absent.insert(selector);
}

void KPCallRecorder::clearProgrammed() {
    std::lock_guard lock(m_mutex);
    m_results.clear();
    m_texts.clear();
    m_absent.clear();
}

std::optional<std::int32_t> KPCallRecorder::programmedResult(const std::string& selector) const {
    std::lock_guard lock(m_mutex);
    auto it = m_results.find(selector);
    if (it == m_results.end()) return std::nullopt;
    return it->second;
}

// Takes no lock here because programmedResult() does, and one thread must not lock this mutex
// twice. A programmed 0 gives nullopt, just like an unprogrammed selector, while 7 comes back as
// 7.
std::optional<std::int32_t> KPCallRecorder::programmedRefusal(const std::string& selector) const {
    auto result = programmedResult(selector);
    if (result && *result == 0) return std::nullopt;
    return result;
}

// The outer optional tells whether a text was programmed, the inner one whether that text is
// present.
std::optional<std::optional<std::string>> KPCallRecorder::programmedText(const std::string& selector) const {
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(selector);
    if (it == m_texts.end()) return std::nullopt;
    return it->second;
}

bool KPCallRecorder::programmedAbsent(const std::string& selector) const {
    std::lock_guard lock(m_mutex);
    return m_absent.count(selector) > 0;
}
