// What changed in the service's conversations and accounts since its store file was last
// written: the topic store and the account directory note each change here, and the service
// writes them all in one transaction per pass, before the pass's answers leave. Messages are not
// listed one by one: a topic's new messages are those past the seq last written (Topic::savedSeq).
// Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/TopicStore.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace chatd {

struct StoreChanges {
    std::set<std::string> forgotten;                       // topics to remove first, by key
    std::map<std::string, std::vector<SeqRange>> erased;   // messages removed, by topic key
    std::set<std::string> topics;                          // topics to write, with their new messages
    std::set<std::pair<std::string, std::string>> members; // (topic key, uid): written, or removed if gone
    std::set<std::string> accounts; // cards by uid: written while a topic keeps them, else removed

    bool empty() const {
        return forgotten.empty() && erased.empty() && topics.empty() && members.empty() && accounts.empty();
    }
    void clear() { *this = StoreChanges(); }
    // The topic is gone: what was noted for it no longer applies, and its rows go.
    void forget(const std::string& key) {
        topics.erase(key);
        erased.erase(key);
        for (auto member = members.lower_bound({key, std::string()});
             member != members.end() && member->first == key;)
            member = members.erase(member);
        forgotten.insert(key);
    }
};

} // namespace chatd
