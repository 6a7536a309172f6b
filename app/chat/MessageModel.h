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

    bool hiddenTime = false;
    std::int32_t type = 0; // 0 own message, 1 somebody else's
    std::string content;
    std::string time; // the label shown in the row
    std::uint64_t msgType = 0; // 1 private, 0 public
    std::string seq;
    std::string from;
    std::string groupId;
    std::string name; // the header's name
    std::string receiveName;
    std::string imagUrl;
};
