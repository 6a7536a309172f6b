// ChatSessionMessages: the meeting conversation's messages of the current chat sign-in, the
// others' as the library reports them and the person's own from the chat window, kept in memory
// so the chat window can still show them when the chat history cannot keep them; and whether
// the history failed and the person has been told. The chat sign-in starts it over for the
// meeting's group, so a later meeting neither shows nor inherits these. The messaging wrapper
// owns it from start-up and notes the library's events on the library's thread, before any
// listener hears of them, so nothing that arrives before the window first opens is missed.
// Thread-safe.
#pragma once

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
    // groupId's messages in the order they passed, as new copies numbered from 1 (uuId) that
    // the caller may change; none for another group.
    std::vector<std::shared_ptr<MessageBody>> messages(const std::string& groupId) const;

    // The record of a text the person sends now to conversation (the group, or a member's
    // messaging id for a private message to receiverName), as the history stores it: from the
    // person's messaging id, with the external id that places it on the person's side.
    static MessageBody sentMessage(const std::string& conversation, const std::string& text, bool toMember,
                                   const std::string& receiverName, const chatRows::Identity& identity,
                                   const std::string& ownName);

private:
    mutable std::mutex m_mutex; // guards the fields below
    std::string m_groupId;      // of the sign-in; "" before the first
    std::vector<MessageBody> m_messages;
    std::unordered_set<std::string> m_received; // topic and seq of each received message kept
    bool m_failed = false;
    bool m_told = false;
    std::string m_keptAside; // the copy not yet told of; "" none
};
