// What the chat service tells about a topic and its subscribers, decoded from the "desc" and
// "sub" members of meta messages: Description, Subscription and their parts VCard, Photo,
// PrivateType and Defacs. Plain value records (fields without the m_ prefix, like the wire
// records); decoding lives in HSRestApi. Status codes: 0 success, 3 failure.
#pragma once

#include "HSWebsocketMsg.h"

#include <cstdint>
#include <map>
#include <string>

namespace hs::engine {

// String members of one JSON object of the parent text: keys "data" and "type".
class Photo {
public:
    // Fills from the member "photo" of the JSON object text; 3 when it is missing or text does not parse.
    int parseFromString(const std::string& parentText);
    // The value under "data", inserting an empty one when absent.
    std::string& getData();

    std::map<std::string, std::string> values;
};

// Key "comment", from the member "private".
class PrivateType {
public:
    int parseFromString(const std::string& parentText);

    std::map<std::string, std::string> values;
};

// Keys "auth" and "anon" (default access), from the member "defacs".
class Defacs {
public:
    int parseFromString(const std::string& parentText);

    std::map<std::string, std::string> values;
};

// The public part of a description or subscription.
class VCard {
public:
    // Decodes the JSON text of a "public" object.
    int parseFromString(const std::string& text);

    bool hasPhoto = false;
    std::string fn; // display name
    Photo photo;
};

// A topic's description; seq, recv and read are the topic's message counters.
class Description {
public:
    std::string created;
    std::string updated;
    std::string touched;
    Defacs defacs;
    int32_t seq = 0;
    int32_t recv = 0;
    int32_t read = 0;
    bool hasPublic = false;
    VCard publicPart;
    bool hasPrivate = false;
    PrivateType privatePart;
};

// One subscriber of a topic (or, on "me", one topic the account is subscribed to). Never sent.
class Subscription : public HSWebsocketMsg {
public:
    Subscription() = default;
    Subscription(const Subscription&) = default;
    Subscription& operator=(const Subscription&) = default;
    ~Subscription() override = default;

    std::string user;
    std::string created;
    std::string updated;
    std::string touched;
    std::string deleted;
    bool online = false;
    int32_t read = 0;
    int32_t recv = 0;
    std::string topic;
    int32_t seq = 0;
    int32_t clearSeq = 0; // the "clear" member (a field named clear would hide clear())
    bool deletedPresent = false;
    VCard publicPart;
    PrivateType privatePart;
};

} // namespace hs::engine
