// The chat window's row logic, kept apart from its views so it can be checked directly: rows
// from the stored history (built again only for messages that changed, a page of the history at
// a time), the header name of a row, a row's height, and emoji insertion at the caret. Rows may
// be built on any thread; the private header reads the language bundle and is main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

    bool operator==(const Identity&) const = default;
};

// One row per stored message, in order: time label, own side by the external id (the user id
// signed in, the device id as a guest) unless the message came from an account that is not the
// home's own, the header name (the receiver of an own private message, else the sender), and
// whether an own message is still to be sent or failed.
std::vector<std::shared_ptr<MessageModel>> rowsFrom(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                                    const Identity& identity);

// What a row is made from: the stored message's fields it shows or is placed by, but its text,
// which the row itself holds (a text may be a megabyte: the rows hold one copy of each).
struct RowSource {
    std::uint64_t uuId = 0;
    std::string groupId;
    std::uint64_t seq = 0;
    std::string from;
    std::string time; // as stored
    std::uint64_t type = 0;
    std::string externalInfo;
    std::string name;
    std::string receiveName;
    std::uint64_t senderAccount = MessageBody::kAccountUnknown;
    std::uint64_t sendState = 0; // MessageModel::status: a row changes when its message is sent

    bool operator==(const RowSource&) const = default;
};

// The rows of one history read, with each row's height and source, and the identity and local
// calendar day they were made for (a time label names today, yesterday or a weekday). Never
// changed once made, so one thread can build the next while another shows this one.
struct RowSet {
    std::vector<std::shared_ptr<MessageModel>> rows;
    std::vector<double> heights; // rowHeight of each row's content
    std::vector<RowSource> sources;
    Identity identity;
    int year = 0, month = 0, day = 0;
    // The history's position the rows were read from (from 1; the messages at earlier positions
    // are not among them); 0 when they come from no read of the history.
    std::uint64_t first = 0;
};

// The rows of a history read as rowsFrom makes them, with their heights, built a page of
// messages at a time: each page can be let go before the next is read, so a read of a long
// history holds its rows and one page, never the whole history beside them. A row of
// `previous` whose message is unchanged is kept as it is when the identity and the day are
// still the same, so a read that adds one message builds one row. `previous` may be null and
// must outlive the builder. Any thread; the messages' times become their labels, as in rowsFrom.
class RowBuilder {
public:
    RowBuilder(const Identity& identity, const RowSet* previous);
    // Room for `rows` rows in all, when known beforehand.
    void reserve(std::size_t rows);
    // The next messages of the read, oldest first.
    void add(const std::vector<std::shared_ptr<MessageBody>>& bodies);
    // The rows of `rows` next, as they are (the rows shown after those of earlier messages).
    void keep(const RowSet& rows);
    // The rows of every message added, read from the history's position `first` (0: none); the
    // builder is spent.
    std::shared_ptr<const RowSet> finish(std::uint64_t first = 0);

private:
    // The row of `previous` that shows the message `source` is about, if any.
    std::optional<std::size_t> previousRowOf(const RowSource& source);

    std::shared_ptr<RowSet> m_made = std::make_shared<RowSet>();
    const RowSet* m_previous;
    // Where each row of `previous` is, by its message's row number: made at the first row that
    // moved.
    std::optional<std::unordered_map<std::uint64_t, std::size_t>> m_moved;
};

// The rows of `bodies` in one go, as a RowBuilder given them as one page makes them.
std::shared_ptr<const RowSet> buildRows(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                        const Identity& identity, const RowSet* previous);

// Header colours of private messages.
pf::ui::Color nameGrey();
pf::ui::Color receiverBlue();
pf::ui::Color privateOrange();

// The header of a private row: somebody else's: name (grey) + "chat.privateMsg" (orange); own:
// "chat.send2" (grey) + receiver (blue) + "chat.privateMsg" (orange).
pf::ui::AttributedString privateHeader(const MessageModel& row);

// What a row says of its sending: "chat.notSentYet" or "chat.notSent", "" for a row delivered or
// received. Main thread only.
std::string sendStateText(const MessageModel& row);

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
