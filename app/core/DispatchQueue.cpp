// The used tokens: a process-wide list, only appended to (tests may forget them all).
#include "app/core/DispatchQueue.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::recursive_mutex s_onceMutex;     // guards s_onceToken and runs the blocks
std::vector<std::string> s_onceToken; // tokens already used, in order

} // namespace

void DispatchQueue::once(const std::string& token, const std::function<void()>& block) {
    std::lock_guard lock(s_onceMutex);
    if (std::find(s_onceToken.begin(), s_onceToken.end(), token) != s_onceToken.end()) return;
    s_onceToken.push_back(token);
    if (block) block();
}

void DispatchQueue::resetForTesting() {
    std::lock_guard lock(s_onceMutex);
    s_onceToken.clear();
}
