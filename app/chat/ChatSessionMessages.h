// ChatSessionMessages: the meeting conversation's messages of the current chat sign-in, the
// others' as the library reports them and the person's own from the chat window, kept in memory
// so the chat window can still show them when the chat history cannot keep them; and whether
// the history failed and the person has been told. The chat sign-in starts it over for the
// meeting's group, so a later meeting neither shows nor inherits these. The messaging wrapper
// owns it from start-up and notes the library's events on the library's thread, before any
// listener hears of them, so nothing that arrives before the window first opens is missed.
// Only the newest messages are kept (kKeptMessages, kKeptBytes), also while the history works:
// the library tells of a failed write only after it, so the messages of that write, and of any
// before the failure is known, must already be here; a bound, not a start at the failure,
// keeps them without letting a long or flooded meeting hold memory without end. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/chat/ChatRows.h"
#include "hssdk/HSModels.h"

class ChatSessionMessages {
public:
    // A chat sign-in to the meeting's group groupId begins: what was kept goes. Main thread,
    // before the library is asked to sign in.
    void start(const std::string& groupId);

    // The library's reports, on its thread. A received message is kept unless it is a public
    // message of another group, or one already kept (the same topic and seq).
    void addReceived(const MessageBody& message);
    // The history could not be opened or written in this sign-in.
    void noteHistoryFailed();
    // This sign-in found an earlier history damaged and kept it aside as `copy` (a path); the
    // new history keeps messages as usual.
    void noteHistoryKeptAside(const std::string& copy);

    // The person's own message to the meeting's group groupId, or privately to a member of it;
    // nothing when groupId is not the group signed in to.
    void addSent(const std::string& groupId, MessageBody message);
    bool historyFailed(const std::string& groupId) const;
    // true once after groupId's history failed, for the caller that tells the person.
    bool takeNotice(const std::string& groupId);
    // The copy an earlier history was kept aside as in groupId's sign-in, once, for the caller
    // that tells the person; nothing otherwise.
    std::optional<std::string> takeKeptAsideNotice(const std::string& groupId);
    // groupId's messages in the order they passed (the newest kept), as new copies the caller
    // may change, numbered (uuId) in the order they were kept from 1 on: a message keeps its
    // number when older ones go. None for another group.
    std::vector<std::shared_ptr<MessageBody>> messages(const std::string& groupId) const;

    // The record of a text the person sends now to conversation (the group, or a member's
    // messaging id for a private message to receiverName), as the history stores it: from the
    // person's messaging id, with the external id that places it on the person's side.
    static MessageBody sentMessage(const std::string& conversation, const std::string& text, bool toMember,
                                   const std::string& receiverName, const chatRows::Identity& identity,
                                   const std::string& ownName);

    // What is kept at most: the newest messages, and the bytes of their texts (one text may
    // be up to a megabyte).
    static constexpr std::size_t kKeptMessages = 2000;
    static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

private:
    struct Kept {
        MessageBody message;
        std::uint64_t number = 0; // from 1, in the order kept
        std::size_t bytes = 0;    // of its texts
    };
    // Mutex held: adds message, then lets the oldest go while past a bound (the newest stays).
    void keepLocked(MessageBody message);

    mutable std::mutex m_mutex; // guards the fields below
    std::string m_groupId;      // of the sign-in; "" before the first
    std::deque<Kept> m_messages;
    std::size_t m_bytes = 0;                    // of m_messages' texts
    std::uint64_t m_lastNumber = 0;             // of the newest kept
    std::unordered_set<std::string> m_received; // topic and seq of each received message kept
    bool m_failed = false;
    bool m_told = false;
    std::string m_keptAside; // the copy not yet told of; "" none
};
