// Rows from the stored history (time label, side, header name, sending state), the private
// header's colours and texts, a row's height from its text, and emoji insertion in UTF-16 units,
// as the platform's text counts them.
#include "app/chat/ChatRows.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "app/chat/ChatTexts.h"
#include "app/core/KPUtils.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Font.h"

namespace chatRows {
namespace {

constexpr double kTextWidth = 320;
constexpr double kRowChrome = 85;
// An emoji outside the Basic Multilingual Plane takes two UTF-16 units.
constexpr std::size_t kEmojiUnits = 2;

// The library's status as the row tells it: only an own message not delivered shows it.
std::uint64_t sendStateOf(const MessageBody& body) {
    return body.status == MessageModel::kNotSentYet || body.status == MessageModel::kNotSent ? body.status
                                                                                             : 0;
}

RowSource sourceOf(const MessageBody& body) {
    return {body.uuId,        body.groupId,       body.seq,          body.from,
            body.time,        body.type,          body.externalInfo, body.name,
            body.receiveName, body.senderAccount, sendStateOf(body)};
}

// Whether the message's external id may say it is the user's: any member can give itself the
// user's id, so only a message from one of the accounts this home signed in with, or one stored
// before the library kept them, whose external id is all there is to tell.
bool vouchedOwn(const MessageBody& body) {
    return body.senderAccount != MessageBody::kOtherAccount;
}

// One row: time label, own side by the external id (the user id signed in, the device id as a
// guest) of a message from the user's own accounts, and the header name (the receiver of an own
// private message, else the sender).
std::shared_ptr<MessageModel> rowFrom(MessageBody& body, const Identity& identity) {
    body.time = KPUtils::userVisibleDateTimeStringForRFC3339DateTimeString(body.time);
    auto row = MessageModel::messageModelWithDict(pf::Dictionary{
        {"groupId", body.groupId},
        {"seq", std::to_string(body.seq)},
        {"content", body.content},
        {"from", body.from},
        {"time", body.time},
        {"type", MessageModel::kOwn},
    });
    const std::string& ownId = identity.isLogin ? identity.userId : identity.deviceId;
    const bool own = body.externalInfo == ownId && vouchedOwn(body);
    // A guest signs in to the chat with a new account each time: its private messages of an
    // earlier sign-in are its own by the accounts the history recorded, and name their receiver
    // as those of this one do.
    const bool ownPrivate = body.type == MessageBody::kPrivate &&
                            (own || (!identity.isLogin && body.from == identity.messagingId));
    row->name = ownPrivate ? body.receiveName : body.name;
    row->imagUrl = "";
    row->msgType = body.type;
    row->type = own ? MessageModel::kOwn : MessageModel::kOthers;
    row->status = sendStateOf(body);
    return row;
}

// Where each row of `previous` is, by the message's row number, for reads in which rows moved.
std::unordered_map<std::uint64_t, std::size_t> positions(const RowSet& previous) {
    std::unordered_map<std::uint64_t, std::size_t> at;
    for (std::size_t i = 0; i < previous.sources.size(); ++i)
        at.emplace(previous.sources[i].uuId, i);
    return at;
}

} // namespace

std::vector<std::shared_ptr<MessageModel>> rowsFrom(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                                    const Identity& identity) {
    std::vector<std::shared_ptr<MessageModel>> rows;
    rows.reserve(bodies.size());
    for (const auto& body : bodies)
        if (body) rows.push_back(rowFrom(*body, identity));
    return rows;
}

RowBuilder::RowBuilder(const Identity& identity, const RowSet* previous) : m_previous(previous) {
    m_made->identity = identity;
    // The day first: a label made after midnight then differs from the day, and the next read
    // labels every row again.
    const pf::CalendarDate today = pf::calendarDate(pf::currentDate());
    m_made->year = today.year;
    m_made->month = today.month;
    m_made->day = today.day;
    if (m_previous && (m_previous->identity != identity || m_previous->year != m_made->year ||
                       m_previous->month != m_made->month || m_previous->day != m_made->day))
        m_previous = nullptr;
}

std::optional<std::size_t> RowBuilder::previousRowOf(const RowSource& source) {
    if (!m_previous) return std::nullopt;
    // Usually the same place: the history only grows at its end.
    const std::size_t here = m_made->rows.size();
    if (here < m_previous->sources.size() && m_previous->sources[here].uuId == source.uuId) return here;
    if (!m_moved) m_moved = positions(*m_previous);
    auto found = m_moved->find(source.uuId);
    if (found == m_moved->end()) return std::nullopt;
    return found->second;
}

void RowBuilder::add(const std::vector<std::shared_ptr<MessageBody>>& bodies) {
    // No reserve per page: an exact one each time would copy the rows so far at every page.
    for (const auto& body : bodies) {
        if (!body) continue;
        RowSource source = sourceOf(*body);
        const std::optional<std::size_t> same = previousRowOf(source);
        // The text is compared with the row's own: the sources do not keep a copy of it.
        const bool sameText = same && m_previous->rows[*same]->content == body->content;
        if (sameText && m_previous->sources[*same] == source) {
            m_made->rows.push_back(m_previous->rows[*same]);
            m_made->heights.push_back(m_previous->heights[*same]);
        } else {
            // The height follows the text alone: a row whose sender was renamed keeps it, so a
            // rename over a long history is not the measuring of every row again.
            m_made->heights.push_back(sameText ? m_previous->heights[*same] : rowHeight(body->content));
            m_made->rows.push_back(rowFrom(*body, m_made->identity));
        }
        m_made->sources.push_back(std::move(source));
    }
}

void RowBuilder::reserve(std::size_t rows) {
    m_made->rows.reserve(rows);
    m_made->heights.reserve(rows);
    m_made->sources.reserve(rows);
}

void RowBuilder::keep(const RowSet& rows) {
    m_made->rows.insert(m_made->rows.end(), rows.rows.begin(), rows.rows.end());
    m_made->heights.insert(m_made->heights.end(), rows.heights.begin(), rows.heights.end());
    m_made->sources.insert(m_made->sources.end(), rows.sources.begin(), rows.sources.end());
}

std::shared_ptr<const RowSet> RowBuilder::finish(std::uint64_t first) {
    m_made->first = first;
    return std::move(m_made);
}

std::shared_ptr<const RowSet> buildRows(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                        const Identity& identity, const RowSet* previous) {
    RowBuilder builder(identity, previous);
    builder.reserve(bodies.size());
    builder.add(bodies);
    return builder.finish();
}

pf::ui::Color nameGrey() {
    return pf::ui::Color::rgb(161.0 / 255, 161.0 / 255, 161.0 / 255);
}
pf::ui::Color receiverBlue() {
    return pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1);
}
pf::ui::Color privateOrange() {
    return pf::ui::Color::rgb(1, 174.0 / 255, 0);
}

pf::ui::AttributedString privateHeader(const MessageModel& row) {
    auto colored = [](pf::ui::Color color) {
        pf::ui::TextAttributes attributes;
        attributes.foregroundColor = color;
        return attributes;
    };
    pf::ui::AttributedString header;
    if (row.type != MessageModel::kOwn) {
        header.append(row.name, colored(nameGrey()));
    } else {
        header.append(chatTexts::text("chat.send2"), colored(nameGrey()));
        header.append(row.name, colored(receiverBlue()));
    }
    header.append(chatTexts::text("chat.privateMsg"), colored(privateOrange()));
    return header;
}

std::string sendStateText(const MessageModel& row) {
    if (row.status == MessageModel::kNotSentYet) return chatTexts::text("chat.notSentYet");
    if (row.status == MessageModel::kNotSent) return chatTexts::text("chat.notSent");
    return {};
}

double rowHeight(const std::string& content) {
    const double height = pf::ui::Font::systemFont(12).boundingSize(content, kTextWidth).height;
    return std::ceil(static_cast<float>(height)) + kRowChrome;
}

Insertion insertEmoji(const std::string& text, std::size_t location, const std::string& emoji) {
    pf::ui::AttributedString storage(text);
    location = std::min(location, storage.length());
    storage.replaceCharacters({location, 0}, emoji);
    return {storage.string(), std::min(location + kEmojiUnits, storage.length())};
}

} // namespace chatRows
