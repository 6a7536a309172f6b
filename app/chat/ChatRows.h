// The chat window's row logic, kept apart from its views so it can be checked directly: rows
// from the stored history, the header name of a row, a row's height, and emoji insertion at the
// caret. Main thread only (texts come from the language bundle).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/MessageModel.h"
#include "hssdk/HSModels.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"

namespace chatRows {

// Who the local participant is, to tell own messages from the others'.
struct Identity {
    bool isLogin = false;     // signed in with an account (else a guest)
    std::string userId;       // conference user id, decimal ("0" without user information)
    std::string deviceId;     // conference device id, decimal ("0" without user information)
    std::string messagingId;  // the messaging library's user id of the local participant
};

// One row per stored message, in order: time label, own side by the external id (the user id
// signed in, the device id as a guest), and the header name (the receiver of an own private
// message, else the sender).
std::vector<std::shared_ptr<MessageModel>> rowsFrom(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                                    const Identity& identity);

// Header colours of private messages.
pf::ui::Color nameGrey();
pf::ui::Color receiverBlue();
pf::ui::Color privateOrange();

// The header of a private row: somebody else's: name (grey) + "chat.privateMsg" (orange); own:
// "chat.send2" (grey) + receiver (blue) + "chat.privateMsg" (orange).
pf::ui::AttributedString privateHeader(const MessageModel& row);

// ceil(height of the text in the system font 12 within 320 points) + 85.
double rowHeight(const std::string& content);

// `text` with `emoji` inserted at UTF-16 position `location` (clamped to the text), and the
// caret: location + 2, never past the end.
struct Insertion {
    std::string text;
    std::size_t caret = 0;
};
Insertion insertEmoji(const std::string& text, std::size_t location, const std::string& emoji);

} // namespace chatRows
