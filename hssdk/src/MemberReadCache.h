// Answers of the member-table reads that every sent and received message asks (the own member
// row, a member's external id, a sender's name), kept between member writes so a message costs
// no read transaction for them. Any write to a member table, by this store or, as its next batch
// notices, by another connection, forgets every answer. An answer read while a write happened is
// not kept (a generation count tells), so a stale row never outlives the write that changed it.
#pragma once

#include "HSChatRecords.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace hs::engine {

class MemberReadCache {
public:
    struct Answer {
        bool found = false;       // the member row query returned a row
        HSGroupMemberInfo member; // that row, when found
        std::string text;         // a single column's value
    };

    // The kept answer for key, or the one read() gives (std::optional<Answer>: empty when the
    // read failed, which is not kept). Any thread; read() runs without our lock held.
    template <typename Read> std::optional<Answer> get(const std::string& key, Read read) {
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_answers.find(key);
            if (found != m_answers.end()) return found->second;
            generation = m_generation;
        }
        std::optional<Answer> answer = read();
        if (answer) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (generation == m_generation) m_answers.emplace(key, *answer);
        }
        return answer;
    }

    // A member table changed (or may have): every answer is read again.
    void forget() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        m_answers.clear();
    }

    // Keys: one field per part, parts separated by a byte no id holds.
    static std::string key(char kind, const std::string& a, const std::string& b = {},
                           const std::string& c = {}, const std::string& d = {}) {
        std::string k(1, kind);
        for (const std::string* part : {&a, &b, &c, &d}) {
            k += '\x1f';
            k += *part;
        }
        return k;
    }

private:
    std::mutex m_mutex;                                // a leaf: nothing else is locked under it
    uint64_t m_generation = 0;                         // m_mutex; counts forget()
    std::unordered_map<std::string, Answer> m_answers; // m_mutex
};

} // namespace hs::engine
