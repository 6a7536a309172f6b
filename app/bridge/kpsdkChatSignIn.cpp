// kpsdkChatSignIn: the meeting-chat sign-in: when the service names the meeting's chat group and the chat
// service's address, sign in anonymously to that service through the messaging facade (the
// meeting chat's wrapper then joins the group's conversation). The same group while signed in
// changes nothing; another group signs out first. Nothing is shown to the user: a chat service
// that cannot be reached or trusted leaves the meeting without chat.
#include "app/bridge/kpsdkChatSignIn.h"

#include <cctype>
#include <optional>
#include <string>

#include "app/bridge/ChatSignInFacade.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPCallObjects.h"

namespace {

constexpr const char* kReaction = "ui_onNotifyChatInfo(_:)";

// What the sign-in takes from the chat address.
struct ChatAddress {
    std::optional<std::string> scheme; // none: the address has no scheme
    std::string host;                  // empty when none
    std::uint32_t port = 0;            // 0 when none
};

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Reads `text` as a URL ("scheme:", then "//" and the authority with its host and port, then a
// path); nothing when it is none: white space or control characters, a port that is not a
// number of at most 65535, an unclosed IPv6 bracket.
std::optional<ChatAddress> parseChatAddress(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    ChatAddress address;
    std::string rest = text;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const std::string scheme = text.substr(0, colon);
        bool valid = true;
        for (char c : scheme) valid = valid && isSchemeChar(c);
        if (valid) {
            address.scheme = scheme;
            rest = text.substr(colon + 1);
        }
    }
    if (rest.rfind("//", 0) != 0) return address; // no authority: no host, no port
    std::string authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string portText;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        address.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        if (!after.empty()) portText = after.substr(1);
    } else {
        const std::size_t portColon = authority.rfind(':');
        address.host = authority.substr(0, portColon);
        if (portColon != std::string::npos) portText = authority.substr(portColon + 1);
    }
    if (portText.size() > 5) return std::nullopt;
    for (char c : portText)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (!portText.empty()) {
        const unsigned long port = std::stoul(portText);
        if (port > 65535) return std::nullopt;
        address.port = static_cast<std::uint32_t>(port);
    }
    return address;
}

// Only a stored Boolean false turns the meeting chat off.
bool chatSwitchedOff() {
    auto value = toolsFile::getPlistParameter(Parameter::chatInConference);
    return value && value->asBool() == false;
}

bool serverGenerationIsTwo() {
    auto value = toolsFile::getPlistParameter(Parameter::oskeliGeneration);
    const std::string* text = value ? value->asString() : nullptr;
    return text && *text == "2";
}

} // namespace

void kpsdkChatSignIn::onNotifyChatInfo(const std::shared_ptr<KPChatGroupInfo>& info) {
    if (!info || chatSwitchedOff()) return;
    auto chat = ChatSignInFacade::current(kReaction);
    if (!chat) return;
    const std::string groupId = info->chat_grp_id.value_or("");
    if (BoolClass::getIMLoggedState()) {
        if (StringClass::getGroupID() == groupId) return; // already in this meeting's chat
        chat->logout();
        BoolClass::setIsIMLogin(false);
    }
    StringClass::saveGroupID(groupId);

    const std::string text = info->chat_addr.value_or("");
    if (text.empty()) { // no address to sign in to
        BoolClass::setIsGetIMAdress(false);
        return;
    }
    const std::optional<ChatAddress> address = parseChatAddress(text);
    if (address && address->scheme == "ws") {
        chat->enableSecure(false);
    } else {
        chat->enableSecure(true);
        chat->setRootCA(toolsFile::bundleFile("rootca.pem"));
    }
    const std::string host = address ? address->host : std::string();
    const std::uint32_t port = address ? address->port : 0;
    const std::string displayName = m_sdk.kp_getDisplayName();
    const std::shared_ptr<KPUserInfo> user = m_sdk.kp_getUserInfo();
    // The chat knows the participant by this number, and the chat window tells one's own
    // messages by it: the user id signed in, the device id as a guest (whose user id is 0, as
    // every guest's), on either server generation.
    const bool named = BoolClass::getIsLogin();
    const std::uint64_t number = user ? (named ? user->userId : user->deviceId) : 0;
    if (serverGenerationIsTwo())
        chat->anonymousLogin(host, port, displayName, std::to_string(number), named ? 1 : 2, groupId);
    else
        chat->anonymousLogin(host, port, displayName, std::to_string(number));
    BoolClass::setIsGetIMAdress(true);
}
