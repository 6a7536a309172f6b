// Rows from the stored history (time label, side, header name), the private header's colours and
// texts, a row's height from its text, and emoji insertion in UTF-16 units, as the platform's
// text counts them.
#include "app/chat/ChatRows.h"

#include <algorithm>
#include <cmath>

#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "platform/ui/Font.h"

namespace chatRows {
namespace {

constexpr double kTextWidth = 320;
constexpr double kRowChrome = 85;
// An emoji outside the Basic Multilingual Plane takes two UTF-16 units.
constexpr std::size_t kEmojiUnits = 2;

std::string text(const char* key) {
    return LanguageTool::localizedString(key, "InfoPlist");
}

} // namespace

std::vector<std::shared_ptr<MessageModel>> rowsFrom(const std::vector<std::shared_ptr<MessageBody>>& bodies,
                                                    const Identity& identity) {
    std::vector<std::shared_ptr<MessageModel>> rows;
    rows.reserve(bodies.size());
    for (const auto& body : bodies) {
        if (!body) continue;
        body->time = KPUtils::userVisibleDateTimeStringForRFC3339DateTimeString(body->time);
        auto row = MessageModel::messageModelWithDict(pf::Dictionary{
            {"groupId", body->groupId},
            {"seq", std::to_string(body->seq)},
            {"content", body->content},
            {"from", body->from},
            {"time", body->time},
            {"type", MessageModel::kOwn},
        });
        const bool ownPrivate = body->type == MessageBody::kPrivate && (identity.isLogin ? body->externalInfo == identity.userId
                                                                     : body->from == identity.messagingId);
        row->name = ownPrivate ? body->receiveName : body->name;
        row->imagUrl = "";
        row->msgType = body->type;
        const std::string& ownId = identity.isLogin ? identity.userId : identity.deviceId;
        row->type = body->externalInfo == ownId ? MessageModel::kOwn : MessageModel::kOthers;
        rows.push_back(std::move(row));
    }
    return rows;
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
        header.append(text("chat.send2"), colored(nameGrey()));
        header.append(row.name, colored(receiverBlue()));
    }
    header.append(text("chat.privateMsg"), colored(privateOrange()));
    return header;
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
