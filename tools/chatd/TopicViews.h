// What one account is shown of accounts and topics: the public card, the description of "me"
// and of a topic, the member list of a topic, the topic list of "me" and a data message. Pure
// builders: they read the stores and change nothing.
#pragma once

#include "tools/chatd/Json.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <functional>
#include <string>
#include <vector>

namespace chatd {

using OnlineTest = std::function<bool(const std::string& uid)>;

// {"fn", "photo": {"data", "type"}}; "photo" only when the account has photo data or a type.
JsonPtr publicCard(const User* user);
// The "desc" of "me": times, default access, the public card and the private comment.
JsonPtr describeMe(const User& user);
// The "desc" of a topic as `viewer` sees it: times, default access, the message counters with
// the viewer's read and recv marks, and the public card (a group's name, or the other member's card).
JsonPtr describeTopic(const Topic& topic, const std::string& viewer, const UserDirectory& users);
// The "sub" list of a topic: one element per member with its marks, online flag and card.
JsonPtr listMembers(const Topic& topic, const UserDirectory& users, const OnlineTest& online);
// The "sub" list of "me": one element per topic the viewer belongs to, named as the viewer
// names it; "online" tells, for a person-to-person topic, whether the other side is connected.
JsonPtr listTopicsOf(const std::vector<Topic*>& topics, const std::string& viewer, const UserDirectory& users,
                     const OnlineTest& connected);
// Whether the account's profile (its public card and private comment, as describeMe writes them)
// leaves kProfileEnvelopeBytes of the delivery limit for the message that carries it.
bool profileFitsDelivery(const User& user);
// The text of the 413 that refuses such a profile.
std::string profileTooLargeText();
// {"data": {"topic", "from", "ts", "seq", "content"}} for `viewer`.
std::string dataText(const Topic& topic, const StoredMessage& message, const std::string& viewer);

} // namespace chatd
