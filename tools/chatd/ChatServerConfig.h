// Settings of one chat service: where it listens, its TLS files, the API key that clients must
// present, its named accounts and the bounds of what connections, accounts, topics and stored
// messages may hold. The defaults are those the messaging client expects.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace chatd {

// The websocket endpoint and subprotocol of the messaging client.
inline constexpr const char* kChannelsPath = "/im/v1/channels";
inline constexpr const char* kSubprotocol = "hssdk-protocol";
// The longest text the service takes from a connection, and the longest it delivers to one: the
// messaging client takes no longer, so nothing the service sends may pass it.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
// The most a connection may have waiting to be written, by default. A reader that falls further
// behind is cut, as busy services treat slow consumers, so one member that asks and never reads
// cannot make the service hoard memory. A long answer (a member list, a page of the history) is
// built as its reader takes it (kAnswerLowWaterBytes), so what piles up for a reader that reads
// is what the others send meanwhile, which waits behind the answer: dozens of the largest
// messages.
inline constexpr std::size_t kMaxQueuedBytes = 64 * kMaxMessageBytes;
// The next text of a long answer is built once fewer bytes than this wait before it: enough that
// the writer never runs dry, and what a reader that stops reading holds of its answer.
inline constexpr std::size_t kAnswerLowWaterBytes = kMaxMessageBytes;
// The least a connection may be set to hold: an answer's waiting texts and the next one, and a
// push or two behind them.
inline constexpr std::size_t kMinQueuedBytes = kAnswerLowWaterBytes + 3 * kMaxMessageBytes;
// The most all connections together may hold, by default: their texts waiting to be written, the
// frame being written and the requests waiting for their turn; a part that several texts share
// (a stored message's content, a photo) counted once. Past it, the connection that has left what
// waits for it unread the longest is cut, so that many readers that each stay under their own
// bound cannot, together, take more memory than the service has (anonymous accounts cost nothing
// to make), while a reader that takes its parts as they come is never the one cut.
inline constexpr std::size_t kMaxHeldBytes = 16 * kMaxQueuedBytes;
// A connection's requests are handled in order, in turns: every pass of the service gives each
// connection with requests waiting one turn, which takes its requests until what they read and
// built passes this (a large answer ends the turn alone), and each unfinished long answer is built
// on by about this much. So one member's burst of costly requests delays the others' by one
// request, not by the burst, and a long answer by a turn, not by the answer.
inline constexpr std::size_t kTurnBytes = 64 * 1024;
// The most complete requests a connection may have waiting for their turn. At this many, reading
// from it pauses until they are all handled: a member that asks faster than the service answers
// waits in its own socket, and the service holds no more than this of its requests.
inline constexpr std::size_t kMaxWaitingRequests = 16;
// Room kept in one delivered message for what surrounds a single account's profile (a member
// list's element, a description): ids, topic names, times, counters. A profile needing more could
// never be delivered, so the service refuses it.
inline constexpr std::size_t kProfileEnvelopeBytes = 16 * 1024;
// The most anonymous accounts the service keeps at once, by default, and the most every account
// together may hold (their public cards with photos, comments and tokens). Anonymous accounts
// cost nothing to make and each may carry a photo of nearly kMaxMessageBytes, kept in two forms:
// past either bound a new account is refused, and a card is not let grow, rather than the
// service growing until its memory runs out.
inline constexpr std::size_t kMaxAccounts = 100000;
inline constexpr std::size_t kMaxAccountBytes = 256 * kMaxMessageBytes;
// The least the accounts may be given to hold: one of the largest cards the service delivers, in
// both its forms.
inline constexpr std::size_t kMinAccountBytes = 2 * kMaxMessageBytes;
// How long an anonymous account with no connection and no topic is kept, by default: long enough
// for a client whose connection dropped to sign in again with its token. Then the account and its
// tokens are forgotten; sooner when a new account needs the room and nothing else can give it.
inline constexpr std::chrono::seconds kLeftAccountKeep{120};
// What one connection may make, by default: the messaging client makes one account on each; a
// party making them in a loop over one connection (with "login": false) is refused past these,
// rather than taking the room every newcomer needs.
inline constexpr std::size_t kMaxAccountsPerConnection = 4;
inline constexpr std::size_t kMaxAccountBytesPerConnection = 2 * kMinAccountBytes; // their cards together
// The most person-to-person topics one account may open, by default, with accounts that have
// never signed in: such a topic keeps that account, which no client of the other side uses.
inline constexpr std::size_t kMaxUnsignedPeersPerAccount = 4;
// The most all topics' stored messages may hold together, by default. Past it the topic holding
// the most drops its oldest messages as new ones come, as a service with bounded retention does:
// members that publish without end would otherwise take all of the service's memory, and a flood
// in one topic costs that topic's history, not the others'.
inline constexpr std::size_t kMaxStoredBytes = 512 * kMaxMessageBytes;
// The least they may be given to hold: the largest message and the next.
inline constexpr std::size_t kMinStoredBytes = 2 * kMaxMessageBytes;
// The most topics the service keeps, by default, and the most groups one account may be a member
// of. A subscription to "new" makes a group at no cost to the member: past these a new topic is
// refused (ctrl 503) rather than the service growing until its memory runs out, 1.5 KB a
// topic. Before refusing, the service forgets the groups that no connection is subscribed to and
// that never held a message, the longest unused first; a group with neither a member nor a
// message is forgotten at once.
inline constexpr std::size_t kMaxTopics = 100000;
inline constexpr std::size_t kMaxGroupsPerAccount = 100;
// How long a text may take to arrive whole, by default, counted from its first part: as long as the
// messaging client waits for any answer. A connection that announces a text and stops sending it
// holds what came of it: past this it is cut.
inline constexpr std::chrono::seconds kPartialTextTimeout{30};
// The API key the messaging client sends in the "apikey" query argument.
inline constexpr const char* kDefaultApiKey = "BRkZnnTQAAX_pLm7EvWq92cKZgYs4Rh1";

struct ChatUser {
    std::string login;
    std::string password;
    std::string fn; // display name; empty: the login
};

struct ChatServerConfig {
    int port = 0;            // 0: a free port chosen by the system (read it back from the server)
    bool orFreePort = false; // `port` taken: a free one chosen by the system instead of an error
    std::string certFile;    // PEM certificate chain; with keyFile the service speaks TLS (wss)
    std::string keyFile;     // PEM private key
    std::string apiKey = kDefaultApiKey;
    std::vector<ChatUser> users;
    // A file in which the topics, their messages and their members' public cards are kept across
    // runs: read at the first start (missing: none yet), written as they change, before the
    // service answers what changed them. "": they live in memory only.
    std::string storeFile;
    // The conversation file of earlier versions (JSON), taken into a new storeFile at its first
    // start and then renamed with ".imported" after its name. "": none.
    std::string importFile;
    bool recordReceived = true; // keep every received text for tests; the program turns it off
    bool acceptDeflate = true;  // false: permessage-deflate offers are declined (tests)
    std::size_t maxQueuedBytes = kMaxQueuedBytes; // one connection; at least kMinQueuedBytes
    std::size_t maxHeldBytes = kMaxHeldBytes;     // all connections; at least maxQueuedBytes
    std::size_t maxAccounts = kMaxAccounts;         // anonymous accounts kept at once; at least 1
    std::size_t maxAccountBytes = kMaxAccountBytes; // all accounts together; at least kMinAccountBytes
    std::chrono::seconds leftAccountKeep = kLeftAccountKeep; // 0: forgotten as soon as left
    std::size_t maxAccountsPerConnection = kMaxAccountsPerConnection;         // made on one; at least 1
    std::size_t maxAccountBytesPerConnection = kMaxAccountBytesPerConnection; // at least kMinAccountBytes
    std::size_t maxUnsignedPeersPerAccount = kMaxUnsignedPeersPerAccount;     // 0: none
    std::size_t maxStoredBytes = kMaxStoredBytes; // all topics' messages; at least kMinStoredBytes
    std::size_t maxTopics = kMaxTopics;                     // groups and person-to-person; at least 1
    std::size_t maxGroupsPerAccount = kMaxGroupsPerAccount; // groups one account joins; at least 1
    std::chrono::seconds partialTextTimeout = kPartialTextTimeout; // at least 1 s
};

} // namespace chatd
