// Once-per-process guards for one-time set-up: a caller passes a token (a view class passes its
// name) and its block runs the first time that token is seen in the process, never again. The
// tokens used are the only state; the program never forgets one (the test scope does, so each
// test starts as a fresh process). Any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue {
public:
    // Runs `block` the first time `token` (compared as exact text) is seen in this process, and
    // records the token before the block runs. The check, the record and the block run under one
    // process-wide recursive lock, so a block may call once() with another token (that inner
    // block runs) or with its own (nothing runs). An empty block only uses up the token.
    static void once(const std::string& token, const std::function<void()>& block);

private:
    struct OnceTokens {
        std::recursive_mutex mutex;          // one lock for every token; held while a block runs
        std::vector<std::string> _onceToken; // tokens already used, in the order first seen
    };
    static OnceTokens& onceTokens();
};
