// Test helper: an engine event handler that keeps everything the notifier delivers and waits,
// on a condition variable with a generous deadline, for a predicate over what arrived.
#pragma once

#include "IHSEventHandler.h"
#include "tests/main/Patience.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine::test {

// Turns engine callbacks into a growing record that a test can wait on. The callbacks go through
// change(), which updates the one State under m_mutex and wakes the waiters; waitFor() and
// snapshot() read that State under the same mutex. Nothing is ever cleared, so an event that came
// before the wait still satisfies it, and waiting for a repeat needs a higher count, such as
// logins >= 2 after a first login.
class ChatRecorder : public IHSEventHandler {
public:
    struct State {
        std::vector<HSError> errors;
        int logins = 0;
        // Keeps the order of the flags, so a connect, a drop and a reconnect read true, false,
        // true.
        std::vector<bool> registers;
        std::vector<HSMessageBody> messages;
        std::vector<HSMessagesReceived> allReceived;
        std::vector<HSMessageSendBlock> sent;
        std::vector<HSGroupMemberInfo> members; // onConversationSubsInfo
        int membersUpdated = 0;
        std::vector<HSConversationInfo> joined;
        std::vector<HSConversationInfo> indications;

        // Messages received on topic, in arrival order.
        std::vector<HSMessageBody> messagesOn(const std::string& topic) const {
            std::vector<HSMessageBody> found;
            for (const HSMessageBody& body : messages)
                if (body.groupId == topic) found.push_back(body);
            return found;
        }
        int joinsOf(const std::string& topic) const {
            int n = 0;
            for (const HSConversationInfo& info : joined)
                n += info.id == topic ? 1 : 0;
            return n;
        }
        // The latest member record of user on topic, or null.
        const HSGroupMemberInfo* member(const std::string& topic, const std::string& user) const {
            for (auto it = members.rbegin(); it != members.rend(); ++it)
                if (it->groupId == topic && it->hsuserId == user) return &*it;
            return nullptr;
        }
        // Searches from the front, so a repeated msgId gives the earliest block; the pointer has
        // the same lifetime limits as that of member().
        const HSMessageSendBlock* sentWithId(const std::string& msgId) const {
            for (const HSMessageSendBlock& block : sent)
                if (block.msgId == msgId) return &block;
            return nullptr;
        }
        bool hasError(hs::common::_HS_ERROR_TYPE type) const {
            for (const HSError& error : errors)
                if (error.type == type) return true;
            return false;
        }
    };

    void onHSError(HSError& error) override {
        change([&](State& s) { s.errors.push_back(error); });
    }
    void onLoginSucceed() override {
        change([](State& s) { ++s.logins; });
    }
    void onRegister(bool connected) override {
        change([&](State& s) { s.registers.push_back(connected); });
    }
    void onMessageReciveData(HSMessageBody& body) override {
        change([&](State& s) { s.messages.push_back(body); });
    }
    void onAllMessagesReceived(HSMessagesReceived& received) override {
        change([&](State& s) { s.allReceived.push_back(received); });
    }
    void onMessageSendSucceed(HSMessageSendBlock& block) override {
        change([&](State& s) { s.sent.push_back(block); });
    }
    void onConversationSubsInfo(HSGroupMemberInfo& member) override {
        change([&](State& s) { s.members.push_back(member); });
    }
    void onConversationMemberUpdateSuccessed() override {
        change([](State& s) { ++s.membersUpdated; });
    }
    void onJoinConversationSucceed(HSConversationInfo& info) override {
        change([&](State& s) { s.joined.push_back(info); });
    }
    void onConversationIndication(HSConversationInfo& info) override {
        change([&](State& s) { s.indications.push_back(info); });
    }

    // Waits until done holds for what arrived; false after the deadline.
    bool waitFor(const std::function<bool(const State&)>& done,
                 std::chrono::milliseconds patience = qvtest::kPatience) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return done(m_state); });
    }
    State snapshot() {
        // The copy is made under the lock, so later callbacks don't alter what the test examines.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }

private:
    // Runs apply before returning, which is why the callbacks can capture their arguments by
    // reference.
    void change(const std::function<void(State&)>& apply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        apply(m_state);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state; // m_mutex
};

} // namespace hs::engine::test
