// The used tokens: a process-wide list, only appended to; the test scope empties it.
#include "app/core/DispatchQueue.h"

#include <algorithm>

#include "platform/foundation/ProcessGlobal.h"

DispatchQueue::OnceTokens& DispatchQueue::onceTokens() {
    // Never destroyed: a thread may still call once() while the process exits.
    static const pf::ProcessGlobal<OnceTokens> tokens(pf::ResetStage::values, "once tokens",
                                                      [](OnceTokens& made) {
                                                          std::lock_guard lock(made.mutex);
                                                          made._onceToken.clear();
                                                      });
    return *tokens;
}

void DispatchQueue::once(const std::string& token, const std::function<void()>& block) {
    OnceTokens& tokens = onceTokens();
    std::lock_guard lock(tokens.mutex);
    auto& used = tokens._onceToken;
    if (std::find(used.begin(), used.end(), token) != used.end()) return;
    used.push_back(token);
    if (block) block();
}
