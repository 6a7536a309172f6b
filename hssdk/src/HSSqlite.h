// The messaging library's local chat history: one SQLite file "im.db" in the folder given at
// initialisation, holding one message table per conversation (named by the conversation id) and
// one member table per conversation ("member" + id). Every value is bound, never spliced into
// the statement; table names are quoted as identifiers, so any id is safe and maps to the same
// table older files hold. Rows are never deleted one by one, which keeps a row's num equal to
// its position (its rowid) in the table. Message tables carry indexes on msgId, on (groupId,
// seq), on their unread rows and on the rows kept apart from a numbering anew, added with IF
// NOT EXISTS, so no path per message or page grows with the table; older builds read such
// files as before. The messaging accounts the user signed in with are recorded beside them
// (HSSqliteAccounts.cpp), and tell the reads whose messages are the user's own; so are each
// topic's creation time at the service and where its catch-up stands (HSSqliteNumbering.cpp).
#pragma once

#include "HSChatRecords.h"
#include "HSMessageContent.h"
#include "MemberListQueue.h"
#include "MemberReadCache.h"

#include "SqliteStatement.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct sqlite3;

namespace hs::engine {

// What the history asks of its owner (the engine manager): the signed-in user, for the
// private-message filter of the reads, and a report when a stored member comes with a new name.
class HSSqliteOwner {
public:
    virtual HSUserInfo getUserInfo() = 0;
    // Called on the thread that stores the member, after the store is updated and with no
    // history lock held, so the owner may read the history again from inside it.
    virtual void onGroupMemberNameUpdated(HSGroupMemberInfo& member) = 0;
    // The members whose name a run of member lists changed, in order, once the run is written: on
    // the store's member writer, with no history lock held. By default each goes to
    // onGroupMemberNameUpdated there.
    virtual void onMembersRenamed(std::vector<HSGroupMemberInfo>& members) {
        for (HSGroupMemberInfo& member : members)
            onGroupMemberNameUpdated(member);
    }
    // A message write failed, so the message is not kept: the first failure after each open, on
    // the thread that wrote and with no history lock held. why names the file, in SQLite's words.
    virtual void onHistoryWriteFailed(const std::string& why) { (void)why; }

protected:
    ~HSSqliteOwner() = default;
};

// Result codes of the operations below.
enum : int {
    HS_SQLITE_OK = 0,
    HS_SQLITE_EXISTS = 1,  // the message or member was already stored; nothing written
    HS_SQLITE_NO_DATA = 2, // empty or missing table, a failed statement, or not a readable text
    HS_SQLITE_REFUSED = 3, // page length outside 1..50, or a text of a newer data_version
    HS_SQLITE_DROP_FAILED = 4,
    HS_SQLITE_FAILED = 5, // a create, insert or member query failed
    // A received message queued in place of another the file held with its seq: the service
    // numbers its topic anew from there, and what the file held from there is kept apart.
    HS_SQLITE_NUMBERED_ANEW = 6,
    // A received message that is the service's copy of the user's own row still sending or
    // failed: that row takes its seq and is delivered (HSOwnCopy tells which).
    HS_SQLITE_OWN_ROW = 7,
};

// The user's own row that a received message turned out to be (HS_SQLITE_OWN_ROW).
struct HSOwnCopy {
    int32_t num = 0;           // the row, now delivered with the message's seq
    std::string msgId;         // of the row's publication
    bool numberedAnew = false; // the message also numbered the topic anew (HS_SQLITE_NUMBERED_ANEW)
};

// One acknowledged publication for im_deliver_sent_messages: its message id and the seq the
// service gave it; filled in: what became of its row, and the newest row carrying the id.
struct HSSentDelivery {
    enum class Outcome {
        written,   // the row (if the id has one) is delivered, durably
        notStored, // the file is not open: nothing is kept, nothing failed
        failed,    // the write or its transaction failed: the row is not delivered
    };
    std::string msgId;
    int32_t seq = 0;
    Outcome outcome = Outcome::failed;
    int32_t num = 0; // as im_request_msg_uuid answers once the write is done; 0 when none
};

// Thread-safe. Message writes (inserts and send results) are queued and written by group
// commit: whoever writes next (the store's writer thread, or a caller waiting for its own
// result) writes everything queued in one transaction. The queue holds at most kQueueLimit
// writes and kQueueBytes of their texts (one write longer than that alone): past either a
// queuing thread waits for the writer, so a flood of long received messages waits in the
// service (the thread delivering events takes no more) rather than here. Every read first
// waits until what was queued before it is written, so a caller always reads its own writes.
// No lock is held while calling the owner. Reads return copies.
class HSSqlite {
public:
    // The most bytes of message writes' texts that wait for the writer, and the most writes.
    static constexpr size_t kQueueBytes = size_t{16} << 20;
    static constexpr size_t kQueueLimit = 4096;
    // The write queue as it stands, for tests.
    struct QueueCounters {
        size_t queuedBytes = 0;     // texts of the writes waiting to be taken by a batch
        size_t peakQueuedBytes = 0; // the most that ever waited
        uint64_t waits = 0;         // times a queuing thread waited for room
    };

    // owner may be null: private rows are then filtered against an empty own user.
    explicit HSSqlite(HSSqliteOwner* owner);
    virtual ~HSSqlite(); // closes the file when still open

    virtual void im_set_conversationId(const std::string& id);
    virtual std::string im_get_conversationId();
    // Keeps dir (the file is dir + "/im.db") and initialises SQLite; returns sqlite3_initialize's
    // result. Does not open the file.
    virtual int im_storage_init(const std::string& dir);
    // true only when this call opened the file (created 0600 with its journal files when new,
    // also where a symbolic link of that name leads; indexes added to older message tables);
    // false when it is already open, when im_storage_init was never called, when SQLite cannot
    // open it or can only read it (logged).
    // A damaged file (no database, or pages that do not read back) is kept aside whole as
    // "im.db.corrupt-<time>" (the newest few such copies stay; takeKeptAside names it) and a
    // new one is started in its place.
    virtual bool im_sqlite_open();
    bool isOpen();
    // Why the last im_sqlite_open could not open the file, in SQLite's words with the path; ""
    // when it opened it or found it open.
    std::string lastOpenFailure();
    // The path of the copy a damaged file was last kept aside as (by an open or a close), once:
    // "" when none was made since the last call.
    std::string takeKeptAside();
    // Writes what is queued, then closes. A file whose damage a write met meanwhile is kept
    // aside then, so the next open starts a new one.
    virtual void im_sqlite_close();

    // num of the newest row of the current conversation carrying msgId; 0 when none.
    virtual int im_request_msg_uuid(const std::string& msgId);
    // kpuserId of the member hsuserId of the current conversation, "0" when unknown.
    virtual std::string im_get_request_external_info(const std::string& hsuserId);
    // status (a _HS_MESSAGE_STATUS) 0: the row awaiting msgId is delivered with seq; 2: the row
    // num gets msgId; other: the row num (or, num 0, the row awaiting msgId) failed. "The row
    // awaiting msgId" is the newest row with that id still in status 2: request ids start again
    // at "1" in every process, and older rows keep theirs. Returns once written; always 0.
    virtual int im_update_send_msg_status(const std::string& msgId, int num, int seq, int32_t status);
    // Acknowledgements that arrived together: each row awaiting its msgId is delivered with its
    // seq (as im_update_send_msg_status with status 0), all in one transaction, and each row
    // number looked up inside it. Returns once that transaction has ended; a failed write, or a
    // transaction that did not commit, leaves every delivery it carried failed.
    virtual void im_deliver_sent_messages(std::vector<HSSentDelivery>& deliveries);
    // Stores body in the current conversation's table under the next number, counted and
    // written in one transaction; returns once written. body.num is ignored; the number given
    // is written to storedNum (when not null) on success. 0 stored, 1 a received message (seq
    // not 0) already stored, 5 failed.
    virtual int im_insert_message(HSMessageBody body, int32_t* storedNum = nullptr);
    // A sent message for the current conversation's table, queued: returns at once, before the
    // row is written. 0 queued, 5 when the file is not open. A failed write is logged.
    virtual int im_queue_sent_message(HSMessageBody body);
    // A received message, queued for its own conversation's table: a public message's group's,
    // a private message's the current conversation's (where that conversation's private rows
    // are kept). 0 queued, 1 already stored (or queued), 5 when the file is not open. Returns
    // before the row is written. A public message is the one held (1) only when the row of its
    // seq has its sender, time and text (the user's own, stored as sent: its text, sent from any
    // of the user's accounts); another there means the service numbers the topic anew from that
    // seq: the rows held from there are kept apart (their seqs move below 0, as
    // im_note_topic_created does) and the message is written before this returns (6). A row kept
    // apart that has the message's sender, time and text is the message, held already (1): it
    // takes the seq again. A public message from one of the user's accounts that is held neither
    // at its seq nor kept apart, with the text of the user's oldest row still sending or failed
    // that was handed to the service (seq 0, a message id), is that row's message: the service
    // took it but its answer was lost. The row takes the seq and is delivered before this
    // returns (7, the row in `own` when given). A message held at its seq is never taken for
    // such a row: a line said again is no copy of the one before.
    virtual int im_queue_received_message(HSMessageBody body);
    int im_queue_received_message(HSMessageBody body, HSOwnCopy* own);
    // Returns once everything queued so far is written.
    virtual void im_flush();
    // The rows of table still sending (status 2) at positions 1 .. upToNum, oldest first, as
    // stored (an own message's content document, not its text). 0, or 2 for a missing table.
    int im_get_unsent_messages(const std::string& table, int32_t upToNum, std::vector<HSMessageBody>& out);
    // Records hsuserId as a messaging account the user signed in with, in the file (and in
    // memory, also when the file is not open): the reads then tell the messages it sent from
    // every other sender's (senderAccount). The first account recorded in a file marks the rows
    // stored until then as stored before the record. Returns once written; false when only
    // memory keeps it (the file is not open, or the write failed: logged). "" records nothing.
    virtual bool im_record_own_account(const std::string& hsuserId);
    // Whether hsuserId is an account im_record_own_account recorded (in the file or this process).
    bool isOwnAccount(const std::string& hsuserId);
    // 0 for 1..50, else 3 and the old length stays.
    virtual int im_set_page_num(int n);
    // Drops the conversation's message table (its member table stays). 0 or 4.
    virtual int im_delete_table(const std::string& table);

    // The rows at positions seq - length + 1 .. seq of table, oldest first (length 0 and seq 0:
    // the whole table), without texts of another kind or newer version and without private rows
    // that do not concern the own user. Marks every unread row of the table read first.
    // 0, or 2 for an empty or missing table. Every read row tells its senderAccount.
    virtual int im_get_request_grp_msg(const std::string& table, int seq, int length,
                                       std::vector<HSMessageBody>& out);
    // Whether a read of rows marks the table's unread rows read.
    enum class ReadMark { markRead, keepUnread };
    // The same rows; keepUnread leaves every row's status as it is (the rows read tell it): a
    // reader that shows them marks them read afterwards, with im_mark_read_up_to.
    int im_get_request_grp_msg(const std::string& table, int seq, int length, std::vector<HSMessageBody>& out,
                               ReadMark mark);
    // Marks the unread rows of table at positions 1 .. num read (what a reader has shown); later
    // rows stay unread. The rows it marked, or -1 when the write failed.
    int im_mark_read_up_to(const std::string& table, int num);
    // The row numbered num; 0 (out unchanged when none), or 2 when it is not a readable text.
    virtual int im_get_msg(const std::string& table, int num, HSMessageBody& out);
    // The newest row; 0, 2 for an empty table, 3 for a text of a newer version.
    virtual int im_get_last_msg(const std::string& table, HSMessageBody& out);
    virtual int im_get_table_count(const std::string& table);
    virtual int im_get_unread_msg_count(const std::string& table);
    // The unread rows of table at positions after .. upTo (0 when after >= upTo).
    int im_get_unread_msg_count_between(const std::string& table, int after, int upTo);
    // The lowest and highest seq of topic's messages the file holds, where its received messages
    // are kept (a group's in its own table, others among the current conversation's); (0, 0)
    // when it holds none or is not open. The highest is that of the messages received, when
    // there are any: the user's own, stored as they are sent, may be numbered past a gap still
    // owed. Read beside the queued writes, not after them: a message still queued may be left
    // out, which only makes the range end lower.
    virtual std::pair<int32_t, int32_t> im_get_seq_range(const std::string& topic);
    // The seq up to which the file holds every message of topic, or knows the service no longer
    // has it: where a catch-up recorded with im_queue_catch_up stands while it is owed, else the
    // higher of that and the highest seq received (im_get_seq_range); none when the file holds
    // nothing of the topic and no record. Read beside the queued writes.
    std::optional<int32_t> im_get_resume_point(const std::string& topic);
    // Records where topic's catch-up stands (reached, and whether it is still owed), queued after
    // the messages queued before it, so that it is never written without them: the next start
    // goes on from there, whatever came live meanwhile. One row per topic in its own table.
    void im_queue_catch_up(const std::string& topic, int32_t reached, bool owing);
    virtual int im_get_member_count(const std::string& conversationId); // online or not
    // The service describes topic as created at `created` (its own text, compared as is), its
    // newest seq newest (0: none or not told). Returns the seq from which what the file holds of
    // the topic may stand for other messages: 1 when the file recorded another creation time
    // and holds messages of the topic (a new service, or one that changes its mind: what the
    // file holds is compared with the service's messages from the first, see
    // im_queue_received_message, and the topic's catch-up is recorded owed from there);
    // newest + 1 when newest is below the highest seq held (one restored from an older copy of
    // its store numbers again past what it kept: the rows past newest keep their place and text,
    // and their seqs move below 0, in order); 0 otherwise, also when the file is not open or a
    // write fails (logged). Records created. Waits for the writes queued before it.
    virtual int32_t im_note_topic_created(const std::string& topic, const std::string& created,
                                          int32_t newest);

    // Adds member to the current conversation's member table: 0; 1 when a member with that
    // hsuserId is stored (its row is brought up to date, and a new name is reported to the
    // owner); 5 on failure. Either way the member's name goes to the messages of its account
    // (see renameMessagesLocked).
    virtual int im_insert_member(HSGroupMemberInfo member);
    // A member list of the current conversation, in the order the service sent it, queued for
    // the store's member writer: returns at once, so the caller (the thread delivering events)
    // never waits for it. The writer stores each list as im_insert_member stores its members
    // one by one, names of messages included, except that the row of a stored member whose
    // name and online flag are unchanged is not written again (a presence change touches one
    // member row); whatever is queued when it wakes goes
    // in one transaction, renames go to the owner's onMembersRenamed. 0 queued, 5 when the
    // file is not open. Until written, its members are found by the lookups of one member
    // (external info, a sender's name, the own member); the member lists and counts wait for it.
    virtual int im_queue_member_list(std::vector<HSGroupMemberInfo> members);
    // Returns once every member list queued so far is written.
    virtual void im_flush_member_lists();
    // Tests: runs on the member writer before it writes queued lists, and may hold it there.
    void setMemberWriteGate(std::function<void()> gate) { m_memberLists.setGate(std::move(gate)); }
    // Tests: runs on whichever thread is about to write the queued messages (the writer, or a
    // caller that writes them itself, a read among them), before it takes them, and may hold
    // it there.
    void setMessageWriteGate(std::function<void()> gate);
    // Tests: a bound of the queue's texts other than kQueueBytes.
    void setQueueBytes(size_t bytes);
    QueueCounters queueCounters();
    // The online members, in storage order. Always 0.
    virtual int im_get_request_grp_member(const std::string& conversationId,
                                          std::vector<HSGroupMemberInfo>& out);
    // The own online member's row into out (unchanged when none); 0, or 5 on failure.
    virtual int im_get_request_grp_member_me(const std::string& conversationId, HSGroupMemberInfo& out);
    // The online member with kpuserId into out (unchanged when none); 0, or 5 on failure.
    virtual int im_get_request_grp_member_name(const std::string& conversationId, const std::string& kpuserId,
                                               HSGroupMemberInfo& out);
    // The name a message of hsuserId takes: that member's of the current conversation, online
    // or not (one who has left keeps the card it had); empty when none is known. Never another
    // account's, whatever external id the two give themselves.
    virtual std::string im_get_member_name(const std::string& hsuserId);
    // The online members, with or without the own one. Always 0.
    virtual int im_get_request_grp_member_include_me(const std::string& conversationId, bool includeMe,
                                                     std::vector<HSGroupMemberInfo>& out);
    // Whether the current conversation holds the message: same group and seq, and for a private
    // one (type 1) also the same addressee or sender.
    virtual bool im_isexist_msg(const std::string& groupId, int seq, const std::string& receiveId, int type,
                                const std::string& userId);
    // Marks every unread row (status 1) of table read.
    virtual void im_update_msg_status(const std::string& table);
    // Whether the current conversation's member table holds member.hsuserId; when it does, the
    // stored row is brought up to date as im_insert_member describes.
    virtual bool im_isexist_member(HSGroupMemberInfo member);
    virtual void im_update_member_info(HSGroupMemberInfo member);
    // Renames the member's messages in the current conversation, as a stored member does.
    virtual void im_update_msg_info(HSGroupMemberInfo member);

    // The highest data_version of text content that reads decode: the one this library writes.
    static constexpr int txt_version = kTextContentVersion;

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    enum class MemberUpdate { none, renamed };
    struct Write; // a queued message write (HSSqliteWrites.cpp)

    // Whether table on db holds the message (see im_isexist_msg); false without the table.
    static bool existsMessage(StatementCache& statements, sqlite3* db, const std::string& table,
                              const std::string& groupId, int seq, const std::string& receiveId, int type,
                              const std::string& userId);
    // Helpers ending in Locked need m_mutex held.
    bool existsMessageLocked(const std::string& table, const std::string& groupId, int seq,
                             const std::string& receiveId, int type, const std::string& userId);
    int countLocked(const std::string& sql);
    bool hasRowsLocked(const std::string& table);
    bool hasUnreadLocked(const std::string& table);
    void markReadLocked(const std::string& table);
    std::string receiveNameLocked(const HSMessageBody& message);
    // The name of the current conversation's member hsuserId, online or not; "" when it holds none.
    std::string memberNameLocked(const std::string& hsuserId);
    std::string externalInfoLocked(const std::string& hsuserId);
    // ok (when given) tells whether the member table could be read, stored whether it holds the member.
    std::string externalInfo(StatementCache& statements, sqlite3* db, const std::string& hsuserId,
                             bool* ok = nullptr, bool* stored = nullptr);
    // Runs read(statements, db) on the read-only connection, or on the writing one (after the
    // batch being written) when there is none. For reads that need no queued message write.
    template <typename Read> auto readBesideWrites(Read read);
    // The last online member of conversationId whose column equals value; false when the query
    // fails, out unchanged when no row matches (found, when given, tells whether one did).
    bool onlineMemberLocked(const std::string& conversationId, const char* column, const std::string& value,
                            HSGroupMemberInfo& out, bool* found = nullptr);
    bool existsMemberLocked(const HSGroupMemberInfo& member, MemberUpdate& update);
    void updateMemberInfoLocked(const HSGroupMemberInfo& member);
    // The name a member stored (or found stored) gives its messages, as renameMessagesLocked
    // describes.
    void nameMessagesLocked(const HSGroupMemberInfo& member);
    // The member lists (HSSqliteMembers.cpp). The member writer's work: run in one transaction.
    void writeMemberLists(const MemberListQueue::Run& run);
    // m_mutex held, inside the write transaction: lists [begin, end) of run, all of conversation.
    // The SQLite error, or "".
    std::string storeMemberListsLocked(const std::string& conversation, const MemberListQueue::Run& run,
                                       size_t begin, size_t end, std::vector<HSGroupMemberInfo>& renamed);
    // m_mutex held, the member rows up to date: gives table's messages the names of members,
    // as storing them one after the other does. A message is named by its sender's account,
    // which the service vouches for, and by nothing else: a member (online or not) gives its
    // name to the messages its messaging id sent, never to another account's, whatever external
    // id either gives itself (guests share one). A member without a name names nothing, so a
    // row keeps the name it was stored with until its account tells a newer one. Where several
    // match a row, the last applies. The SQLite error, or "".
    std::string renameMessagesLocked(const std::string& table,
                                     const std::vector<const HSGroupMemberInfo*>& members);
    // m_mutex held, inside a write transaction: records topic's creation time, and what it tells
    // (from, see im_note_topic_created). The SQLite error, or "".
    std::string writeTopicCreatedLocked(const std::string& table, const std::string& topic,
                                        const std::string& created, int32_t newest, int32_t& from);
    // What the row of a received public message's seq holds (HSSqliteNumbering.cpp): nothing,
    // the message itself, or another message. ownSender: body's sender is an account of the user,
    // so a row of the user's own (sent from whichever of its accounts) may be the message.
    enum class HeldAs { none, same, other };
    static HeldAs heldAs(StatementCache& statements, sqlite3* db, const std::string& table,
                         const HSMessageBody& body, bool ownSender);
    // The oldest row of table kept apart (seq below 0) that is the message body (see
    // im_queue_received_message); ownSender: body's sender is an account of the user, whose
    // rows are stored with the time they were sent. Its rowid, or none. The user's rows at seq 0
    // (still sending, or failed) are no rows kept apart.
    static std::optional<int64_t> keptApart(StatementCache& statements, sqlite3* db, const std::string& table,
                                            const HSMessageBody& body, bool ownSender);
    // The user's oldest row of table still sending or failed, handed to the service (seq 0, a
    // message id), in body's group and with its text: the row the service's copy body may be.
    struct OwnRow {
        int64_t rowid = 0;
        int32_t num = 0;
        std::string msgId;
    };
    static std::optional<OwnRow> unsentOwnRow(StatementCache& statements, sqlite3* db,
                                              const std::string& table, const HSMessageBody& body);
    // m_mutex held, in a write transaction: the rows of groupId in table with seqs from `from`
    // on move below 0 (in order, below those kept apart before, which move further down), and
    // the topic's catch-up record goes back to from - 1 at most. The SQLite error, or "".
    std::string moveApartLocked(const std::string& table, const std::string& groupId, int32_t from);
    // Whether table may hold rows kept apart: asked of db once per table, then kept up to date by
    // moveApartLocked, so that a received message looks for its row among them only then.
    bool mayHoldApart(StatementCache& statements, sqlite3* db, const std::string& table);
    void forgetTablesApart();
    // m_mutex held, in a write transaction: topic's catch-up record. The SQLite error, or "".
    std::string writeCatchUpLocked(const std::string& topic, int32_t reached, bool owing);
    // A received public message at write time: 1 when held (a row kept apart taking its seq
    // again), 0 to be stored (what held its seq kept apart first), 5 on failure. With ownCopy
    // (a write placed at once, see placeOwnCopy), the user's own row it is a copy of takes its
    // seq and is delivered (7, the row in ownCopy), and ownCopy tells a numbering anew.
    int placeReceivedLocked(const std::string& table, const HSMessageBody& body, HSOwnCopy* ownCopy);
    // m_mutex held: makes the conversation's member table and its indexes when missing.
    bool ensureMemberTableLocked(const std::string& conversation, std::string& error);
    HSUserInfo ownUser();
    std::string currentConversation();

    // Group commit (HSSqliteWrites.cpp).
    // Queues write; false when the file is not open. The queue is bounded: with waitForSpace a
    // full queue first waits for the writer (never so under m_mutex, which the writer needs).
    bool enqueue(const std::shared_ptr<Write>& write, bool waitForSpace);
    // Waits until the queue has room for a write of `bytes`, or no longer accepts writes.
    void waitForRoom(size_t bytes);
    // m_queueMutex held: whether a write of `bytes` may be queued now.
    bool hasRoomLocked(size_t bytes) const;
    // Writes everything queued, in one transaction, unless another thread is already doing so;
    // returns once what was queued before the call is written.
    void flush();
    // What failed, with the file and in SQLite's words; "" when every write was done.
    std::string writeBatchLocked(std::deque<std::shared_ptr<Write>>& batch);
    // Right after a statement on m_db failed: its error, noting a damaged file for the close.
    std::string writeErrorLocked();
    // Tells the owner of the first failed write since the file was opened; no lock held.
    void reportWriteFailure(const std::string& failure);
    // Opens m_dbPath into db, keeping a damaged file aside and starting a new one; false with
    // m_openFailure set when it cannot be used.
    bool openFileLocked(std::unique_ptr<sqlite3, Closer>& db);
    // The newest queued, not yet written, sent row of table awaiting msgId, now to be stored
    // delivered with seq; null when there is none (it is written or being written).
    std::shared_ptr<Write> takeQueuedSentRow(const std::string& table, const std::string& msgId, int seq);
    int applyLocked(Write& write);
    // lookFirst: a received message is looked for (and not stored again) first; ownCopy: see
    // placeReceivedLocked.
    int insertLocked(const std::string& table, const HSMessageBody& body, bool lookFirst, int32_t& num,
                     HSOwnCopy* ownCopy = nullptr);
    int updateSendStatusLocked(const std::string& table, const std::string& msgId, int num, int seq,
                               int32_t status);
    // Creates the message table with its indexes when missing.
    bool ensureMessageTableLocked(const std::string& table, std::string& error);
    // Gives every message table of the file its indexes (older files have none).
    void indexMessageTablesLocked();
    // The message tables of the file: those with the message columns.
    std::vector<std::string> messageTablesLocked();
    // The own accounts (HSSqliteAccounts.cpp). At open: what the file records.
    void loadOwnAccountsLocked();
    // In the write transaction: the record made when new (marking the rows stored before it),
    // and hsuserId added. The SQLite error, or "".
    std::string writeOwnAccountLocked(const std::string& hsuserId);
    // A dropped table forgets where its recorded rows began.
    void forgetRecordedTableLocked(const std::string& table);
    // What tells a read row's senderAccount, for one table: taken once per read.
    struct AccountRecord {
        bool recorded = false; // the file holds the record
        int64_t firstRow = 1;  // rows before it were stored before the record
        std::unordered_set<std::string> own;
        int32_t senderAccount(int64_t rowid, const std::string& from) const;
    };
    AccountRecord accountRecord(const std::string& table);
    std::unordered_set<std::string> ownAccounts();
    // Whether a received message like body is queued, or in the batch being written; takes
    // m_queueMutex.
    bool pendingReceived(const std::string& table, const HSMessageBody& body);
    // What the queue (and the batch being written) holds of a received public message's seq,
    // as heldAs tells of the file; takes m_queueMutex.
    HeldAs pendingAs(const std::string& table, const HSMessageBody& body);
    // What the checks of a received message answer when it is the copy of the user's own row:
    // the write is not queued, but placed at once (placeOwnCopy).
    static constexpr int kOwnRowFound = -1;
    // im_queue_received_message but for the write of a numbering anew and of the user's own row;
    // write is the message's.
    int queueReceived(HSMessageBody body, std::shared_ptr<Write>& write);
    // im_queue_received_message of a public message, on db (the checks' or, m_mutex held, the
    // writing connection), write not yet queued.
    int queueReceivedPublic(const std::shared_ptr<Write>& write, StatementCache& statements, sqlite3* db);
    // The write of a received message whose checks found the user's own row it may be a copy of,
    // written now behind what is queued and checked again there: the caller learns the row.
    int placeOwnCopy(const std::shared_ptr<Write>& write, HSOwnCopy* own);
    // Opens the read-only connection of the duplicate checks; m_checkMutex held.
    void openCheckConnection();
    // Opens the writer thread's connection for checkpoints; m_mutex held, before the writer starts.
    void openCheckpointConnection();
    // m_checkMutex held. Begins the shared read transaction unless one is open, and returns
    // m_versionReads as it was before that transaction's snapshot was taken.
    uint64_t beginCheckSnapshotLocked();
    // Whether message writes are queued or being written; takes m_queueMutex.
    bool writesPending();
    void endCheckSnapshotLocked();
    // m_mutex held, after a commit: ends the checks' snapshot and, once the write-ahead log has
    // grown past its limit, copies it back into the file while no snapshot of ours holds it.
    void afterCommitLocked();
    // m_mutex held: copies the write-ahead log back into the file, on the writer thread when it
    // runs (see writerLoop), else here on db.
    void checkpointLocked(sqlite3* db, const char* name);
    static int walWritten(void* self, sqlite3* db, const char* name, int frames);
    void startWriter();
    void stopWriter();
    void writerLoop();

    HSSqliteOwner* m_owner = nullptr; // the engine manager owns us and outlives us
    // Member reads of every message, kept until a member table changes; its lock is a leaf.
    MemberReadCache m_memberReads;

    std::mutex m_apartMutex; // a leaf; guards m_tablesApart
    // Per message table asked: whether it holds rows kept apart (true also once moved back). The
    // user's rows at seq 0 have no part in it.
    std::unordered_map<std::string, bool> m_tablesApart;

    std::mutex m_accountsMutex;                    // a leaf; guards the record's copy below
    std::unordered_set<std::string> m_ownAccounts; // recorded in the file or in this process
    bool m_accountsRecorded = false;               // the open file holds the record
    // Per message table that held rows when the record began: its first row under the record.
    std::unordered_map<std::string, int64_t> m_recordedFrom;

    // Lock order: m_mutex, then m_checkMutex, then m_queueMutex.
    // A received message is checked for a stored copy on a second, read-only connection: in
    // WAL mode it reads the last commit while a batch is being written, so checks overlap
    // writes instead of queueing behind them. m_checkMutex also makes check-and-queue one step.
    std::mutex m_checkMutex;
    std::unique_ptr<sqlite3, Closer> m_checkDb; // m_checkMutex
    StatementCache m_checkStatements;           // m_checkMutex; of m_checkDb
    // The checks share one read transaction, from the first check after our last commit until
    // our next commit ends it: one snapshot serves many checks, instead of a transaction (and
    // its shared-memory locks) each. What the snapshot misses is in the queue or the batch in
    // flight until that commit.
    bool m_checkSnapshot = false;      // m_checkMutex; a read transaction is open on m_checkDb
    uint64_t m_checkSnapshotReads = 0; // m_checkMutex; m_versionReads before it began

    std::atomic<uint64_t> m_versionReads{0}; // batches that read data_version so far
    std::atomic<bool> m_writeFailureReported{false}; // since the last open

    std::mutex m_mutex; // guards the connection and the fields down to m_statements
    std::string m_dir;
    std::string m_dbPath;
    int m_pageNum = 30; // kept for the owner; the reads take their page from their arguments
    std::atomic<bool> m_opened{false}; // written under m_mutex; read without it (isOpen)
    std::string m_openFailure; // of the last im_sqlite_open; "" when it did not fail
    bool m_damaged = false;    // a write met damage since the open: kept aside at the close
    std::string m_keptAside;   // the last copy of a damaged file not yet taken; "" none
    std::unique_ptr<sqlite3, Closer> m_db;
    std::unordered_set<std::string> m_indexedTables; // exist here with their indexes
    StatementCache m_statements;                     // of m_db; cleared before it closes
    // The next row number per table while a batch is written: the batch holds the write lock,
    // so after its first row in a table the next is known without asking.
    std::unordered_map<std::string, int32_t> m_batchNext;
    int64_t m_dataVersion = -1; // PRAGMA data_version in our last batch; -1: unknown
    int m_walFrames = 0;        // frames in the write-ahead log after our last commit
    bool m_batchCommitting = false; // a batch is being written: its checkpoint comes after it
    bool m_othersWrote = true;  // another connection wrote since our last batch
    uint64_t m_writingRead = 0;   // m_versionReads once the batch being written read data_version

    std::mutex m_queueMutex; // guards the fields below
    std::condition_variable m_queueChanged; // room in the queue, or it stopped accepting
    // The writer thread's own: a caller that writes the queue itself must not wake it for nothing.
    std::condition_variable m_writerWake;
    size_t m_unwaitedQueued = 0; // queued writes nobody will flush: the writer's to write
    std::chrono::steady_clock::time_point m_firstUnwaitedAt; // when the first of them was queued
    std::string m_conversationId;
    std::deque<std::shared_ptr<Write>> m_queue;
    std::deque<std::shared_ptr<Write>> m_inFlight; // taken from m_queue, written but not yet done
    std::unordered_multiset<std::string> m_pendingReceived; // table/group/seq of queued received rows
    size_t m_queuedBytes = 0;                               // texts of the writes in m_queue
    size_t m_peakQueuedBytes = 0;
    uint64_t m_queueWaits = 0;
    size_t m_queueBytes = kQueueBytes;        // the bound of m_queuedBytes
    std::function<void()> m_messageWriteGate; // tests
    uint64_t m_queuedTicket = 0;  // of the last write queued
    uint64_t m_writtenTicket = 0; // every write up to this one is done (written or failed)
    bool m_accepting = false;     // open: writes are taken
    bool m_writerStop = false;
    bool m_checkpointWanted = false; // the writer thread copies the log back at its next wake
    // The writer thread's own connection, for checkpoints beside the commits: opened before the
    // writer starts, closed after it stopped.
    std::unique_ptr<sqlite3, Closer> m_checkpointDb;
    // Member lists waiting for their writer; its thread uses the connection and the queue above.
    MemberListQueue m_memberLists{[this](const MemberListQueue::Run& run) { writeMemberLists(run); }};
    std::thread m_writer; // last: joined before the fields it uses go
};

} // namespace hs::engine
