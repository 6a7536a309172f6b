// Test helper: a facade delegate that keeps every event it is given (they arrive on the
// library's notifier thread) and waits, with a generous deadline, for a condition on them.
#pragma once

#include "hssdk/HSEngineDelegate.h"
#include "tests/main/Patience.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine::test {

// Turns the library's callbacks into one growing record that a test thread can block on. Each
// override hands a small edit to change(), which applies it to m_seen under m_mutex and wakes the
// waiters; waitFor() then tests its condition again, and seen() gives a snapshot. Nothing is
// cleared, so counts run from construction: to wait for one more login after seen().logins was 1,
// wait for 2.
class FacadeDelegate : public HSEngineDelegate {
public:
    struct Seen {
        int logins = 0;
        std::vector<bool> registers;
        std::vector<std::shared_ptr<::HSError>> errors;
        std::vector<std::shared_ptr<MessageBody>> received;
        std::vector<std::shared_ptr<MessageBody>> unsupported;
        std::vector<std::shared_ptr<MessageState>> sent;
        std::vector<std::string> joined;
        std::vector<std::shared_ptr<HSConverSationInfo>> joinedInfo;
        std::vector<std::shared_ptr<::HSGroupMemberInfo>> members;
        int memberUpdates = 0;
    };

    void onHSError(std::shared_ptr<::HSError> error) override {
        change([&](Seen& seen) { seen.errors.push_back(error); });
    }
    void onLoginSucceed() override {
        change([](Seen& seen) { ++seen.logins; });
    }
    void onHSRegister(bool connected) override {
        change([&](Seen& seen) { seen.registers.push_back(connected); });
    }
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        change([&](Seen& seen) { seen.received.push_back(message); });
    }
    void onMessageNotSupported(std::shared_ptr<MessageBody> message) override {
        change([&](Seen& seen) { seen.unsupported.push_back(message); });
    }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        change([&](Seen& seen) { seen.sent.push_back(state); });
    }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo> info) override {
        change([&](Seen& seen) {
            // Both lists grow in one edit, so joined[i] and joinedInfo[i] describe the same join
            // whenever a waiter looks. info must not be null.
            seen.joined.push_back(info->converSationId);
            seen.joinedInfo.push_back(info);
        });
    }
    void onGroupMemberInfo(std::shared_ptr<::HSGroupMemberInfo> member) override {
        change([&](Seen& seen) { seen.members.push_back(member); });
    }
    void onConversationMemberUpdateSuccessed() override {
        change([](Seen& seen) { ++seen.memberUpdates; });
    }

    // A copy of what arrived so far.
    Seen seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lists are copied, but their pointers still share the event objects with m_seen.
        return m_seen;
    }
    // Waits until condition holds; false when it still does not after the patience.
    bool waitFor(const std::function<bool(const Seen&)>& condition,
                 std::chrono::milliseconds patience = qvtest::kPatience) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition runs with m_mutex held, so it must read the Seen it is given: calling
        // seen() from it would lock the same mutex twice. It is tested before the first sleep, so
        // an event that came earlier counts at once.
        return m_changed.wait_for(lock, patience, [&] { return condition(m_seen); });
    }

private:
    template <typename Change> void change(Change apply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        apply(m_seen);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Seen m_seen; // m_mutex
};

} // namespace hs::engine::test
