// MessageModel: one row of the chat window's message list, made from a dictionary by key-value
// assignment (every key names a field; a key naming none is a programming error and throws).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class MessageModel {
public:
    MessageModel() = default;
    // Throws std::invalid_argument for a key that names no field or a value of the wrong kind.
    explicit MessageModel(const pf::Dictionary& dict) { initWithDict(dict); }
    static std::shared_ptr<MessageModel> messageModelWithDict(const pf::Dictionary& dict);
    void initWithDict(const pf::Dictionary& dict);

    // The side a row is drawn on (`type`).
    static constexpr std::int32_t kOwn = 0;    // the user's own message, on the right
    static constexpr std::int32_t kOthers = 1; // somebody else's, on the left

    bool hiddenTime = false;
    std::int32_t type = kOwn;
    std::string content;
    std::string time; // the label shown in the row
    std::uint64_t msgType = 0; // the library's message type: MessageBody::kPublic or kPrivate
    std::string seq;
    std::string from;
    std::string groupId;
    std::string name; // the header's name
    std::string receiveName;
    std::string imagUrl;
    // The user's own message that has not reached the service: MessageBody's status 2 (not sent
    // yet) or 3 (not sent); 0 for every other row.
    std::uint64_t status = 0;
    static constexpr std::uint64_t kNotSentYet = 2;
    static constexpr std::uint64_t kNotSent = 3;
};
