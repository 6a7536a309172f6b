// The chat service's conversations kept in a file across runs, so that a service started again
// on it goes on with each topic's numbering, members' marks and stored messages, as a deployed
// service does. Accounts are not kept: the messaging client makes a new one at each sign-in.
// The file is one JSON object, {"topics":[...]}, each topic with its members and messages.
#pragma once

#include "tools/chatd/Result.h"
#include "tools/chatd/TopicStore.h"

#include <string>
#include <string_view>

namespace chatd {

// The file's text for every topic of the store.
std::string topicsText(const TopicStore& store);
// Adds the topics of a file's text to the store; an error names what is wrong, and the store may
// then hold some of them.
Result<void> readTopics(std::string_view text, TopicStore& store);

// Reads the file into the store; a missing file (or folder) leaves it empty.
Result<void> loadTopicFile(const std::string& path, TopicStore& store);
// Replaces the file with `text` so that a crash leaves the old file or the new one whole, never
// part of one: a new file beside it (readable by its owner only), flushed to disk, renamed over it.
Result<void> replaceFile(const std::string& path, const std::string& text);

} // namespace chatd
