// The conversation file of earlier versions of the chat service, one JSON object,
// {"topics":[...]}, each topic with its members and messages: read once into a new store file
// (ServiceStore), which keeps them from then on; its text is also what tests compare stores by.
#pragma once

#include "tools/chatd/Result.h"
#include "tools/chatd/TopicStore.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chatd {

// The file's text for every topic of the store.
std::string topicsText(const TopicStore& store);
// Adds the topics of a file's text to the store; an error names what is wrong, and the store may
// then hold some of them.
Result<void> readTopics(std::string_view text, TopicStore& store);

// Whether the topic's key fits its kind, and a personal topic's members are its two sides; `error`
// says what is wrong otherwise.
bool checkTopicNames(const Topic& topic, std::string& error);

// Reads the file into the store once it is known to be a regular file of at most `maxBytes`
// (StoreInput); false when there is none (nor its folder), the store left empty.
Result<bool> loadTopicFile(const std::string& path, TopicStore& store, std::uint64_t maxBytes);

} // namespace chatd
