// What one account is shown of accounts and topics: the public card, the description of "me"
// and of a topic, the elements of a topic's member list and of the topic list of "me", and a data
// message. Pure builders: they read the stores and change nothing. The descriptions are jansson
// trees; list elements and data messages, which carry the large texts (photos, contents), are
// written as text that shares those texts' JSON forms, made once when they were stored.
#pragma once

#include "tools/chatd/Json.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <string>

namespace chatd {

// {"fn", "photo": {"data", "type"}}; "photo" only when the account has photo data or a type.
JsonPtr publicCard(const User* user);
// The "desc" of "me": times, default access, the public card and the private comment.
JsonPtr describeMe(const User& user);
// The "desc" of a topic as `viewer` sees it: times, default access, the message counters with
// the viewer's read and recv marks, and the public card (a group's name, or the other member's card).
JsonPtr describeTopic(const Topic& topic, const std::string& viewer, const UserDirectory& users);
// One element of a topic's "sub" list, appended to `out` as compact JSON text: the member `uid`
// with its marks, whether it is online, and its account's public card (none when `user` is null).
// Written directly, the photo shared: a list carries every member's profile, each up to the
// profile cap.
void appendMemberElement(SharedText& out, const std::string& uid, const Subscriber& member, const User* user,
                         bool online);
// One element of the "sub" list of "me": the topic as `viewer` names it, with the viewer's marks;
// `online` tells, for a person-to-person topic, whether the other side is connected.
void appendTopicElement(SharedText& out, const Topic& topic, const std::string& viewer,
                        const UserDirectory& users, bool online);
// Whether the account's profile (its public card and private comment, as describeMe writes them)
// leaves kProfileEnvelopeBytes of the delivery limit for the message that carries it.
bool profileFitsDelivery(const User& user);
// The text of the 413 that refuses such a profile.
std::string profileTooLargeText();
// {"data": {"topic", "from", "ts", "seq", "content"}} for `viewer`, written directly, the content
// (up to the size the service delivers) shared with every other data message that carries it.
SharedText dataText(const Topic& topic, const StoredMessage& message, const std::string& viewer);

} // namespace chatd
