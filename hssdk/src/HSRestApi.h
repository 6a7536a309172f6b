// The codec of the wire protocol, over jansson: serialize() writes each client record as the
// exact JSON text the chat service reads (one line, ", " and ": " separators, members in a fixed
// order); convert() decodes the service's texts into the server records, descriptions and
// subscriptions; the extract helpers read the free-form params of a ctrl message. Status 0 on
// success, 3 on failure (a decoding failure is logged as a warning without a tag, its text
// beginning "[hssdk:HSRestApi]"); serialize gives 1 when no text could be made.
#pragma once

#include "Forward.h"

#include <jansson.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hs::engine {

class HSRestApi {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailed = 3;
    static constexpr int kNotEncoded = 1;
    static constexpr const char* kLogPrefix = "[hssdk:HSRestApi]";

    // 0 with the record's JSON text in text; 1 when a field cannot be written (a text that is not
    // valid UTF-8) or the writer fails, text then empty.
    static int serialize(const MsgClientHi& message, std::string& text);
    static int serialize(const MsgClientLogin& message, std::string& text);
    static int serialize(const MsgClientAcc& message, std::string& text);
    static int serialize(const MsgClientSub& message, std::string& text);
    static int serialize(const MsgClientGet& message, std::string& text);
    static int serialize(const MsgClientSet& message, std::string& text);
    static int serialize(const MsgClientPub& message, std::string& text);
    static int serialize(const MsgClientNote& message, std::string& text);
    static int serialize(const MsgClientDel& message, std::string& text);

    // The reverse of the hi encoding; no caller in the library.
    static int convert(const std::string& text, MsgClientHi* message);
    // One received text: the first of "ctrl", "meta", "data", "pres", "info" present decides
    // msgType and the record filled.
    static int convert(const std::string& text, ServerMessage* message);
    // Each takes the whole message text and reads the object under its own key; 3 when the key
    // is missing or holds no object.
    static int convert(const std::string& text, MsgServerCtrl* message);
    static int convert(const std::string& text, MsgServerMeta* message);
    static int convert(const std::string& text, MsgServerData* message);
    static int convert(const std::string& text, MsgServerPres* message);
    static int convert(const std::string& text, MsgServerInfo* message);
    // The JSON text of a "desc" object, of one "sub" element, of a "public" object.
    static int convert(const std::string& text, Description* description);
    static int convert(const std::string& text, Subscription* subscription);
    static int convert(const std::string& text, VCard& card);

    // The string under key of the top-level object (empty when it is no string).
    static int extractStringParams(const std::string& text, const std::string& key, std::string& out);
    // The integer under key; 0 when it is no JSON integer.
    static int extractIntParams(const std::string& text, const std::string& key, uint64_t& out);
    // The string members of the object under key; a key holding no object adds nothing (0).
    static int extractDictParams(const std::string& text, const std::string& key,
                                 std::map<std::string, std::string>& out);

    // The account client's REST bodies. Encoders always return 0 (a failed dump leaves text as
    // it was); decoders 0, or 3 when the text is no JSON (logged) or lacks the record's key.
    static int convert(const HSRestAppLoginReq& request, std::string& text);
    static int convert(const HSRestAppAnonymousLoginReq& request, std::string& text);
    static int convert(const RestLocateReq& request, std::string& text);
    static int convert(const RestLocateAnonymousReq& request, std::string& text);
    static int convert(const HSRestPasswordReq& request, std::string& text);
    static int convert(const HSRestUserDisplayName& request, std::string& text);
    static int convert(const std::string& text, RestAppLoginResp& answer);
    static int convert(const std::string& text, RestAppAnonymousLoginResp& answer);
    static int convert(const std::string& text, HSRestError& answer);
    static int convert(const std::string& text, HSRestUserDisplayName& answer);
    static int convert(const std::string& text, RestUser& answer);
    static int convert(const std::string& text, RestLocateResp& answer);
};

// Appends the texts of the array under key to list: 1 (list unchanged) when the member is
// missing or no array, else 0. Elements that are no string are skipped.
int parseArray(const json_t* object, const char* key, std::vector<std::string>& list);

} // namespace hs::engine
