// Once-per-process guards for one-time set-up: a view class passes its name as the token from
// its draw pass, so its set-up runs for the first instance drawn and never again.
#pragma once

#include <functional>
#include <string>

class DispatchQueue {
public:
    // Runs `block` the first time `token` is seen in this process. Any thread: the check, the
    // record and the block run under one process-wide recursive lock, so a block may call once
    // with another token (the same token from inside its own block does nothing).
    static void once(const std::string& token, const std::function<void()>& block);
    // Forgets every token, as in a fresh process (tests that make a window's pages anew).
    static void resetForTesting();
};
