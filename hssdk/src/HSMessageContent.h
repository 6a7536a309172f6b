// The content of a chat message as the library publishes and stores it: one JSON object
// {"data": text, "data_version": 1, "type": "txt" or "wb"}, written on one line in the JSON
// library's default layout; its reading; and the UTC time texts of sent messages.
#pragma once

#include "HSChatRecords.h"

#include <ctime>
#include <string>
#include <string_view>

namespace hs::engine {

// The highest "data_version" of text content this library reads.
constexpr int32_t kTextContentVersion = 1;
// The message id of a message not (yet) handed to the service.
inline const std::string kNoMessageId = "0";

// The content JSON for data of kind type ("txt" or "wb"); empty when it cannot be written (data
// that is not valid UTF-8).
std::string makeMessageContent(const std::string& data, const char* type);

// Reads a content JSON. False when text is no JSON object or has no string "type"; otherwise
// out.type is that type, out.data_version the integer "data_version" (0 when absent or no
// integer), out.data the string "data" and hasData whether there was one. A "data" that is no
// string counts as absent.
bool readMessageContent(const std::string& text, HSTXTMessage& out, bool& hasData);

// Reads content written exactly in this library's layout, {"data": "...", "data_version": N,
// "type": "..."}, without building a JSON tree. False for any other text (other layouts,
// invalid UTF-8, a NUL), which the caller then reads with the JSON library.
bool readCanonicalContent(std::string_view text, std::string& data, int64_t& version, std::string& type);

// UTC calendar time of seconds since 1970 as "%4d-%02d-%02dT%02d:%02d:%02dZ".
std::string timestamp_to_rfc3339_string(time_t seconds);
// The same text: sent messages carry UTC, whatever the local zone.
std::string timestamp_to_rfc3339_cst_string(time_t seconds);

} // namespace hs::engine
