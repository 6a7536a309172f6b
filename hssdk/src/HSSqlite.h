// The messaging library's local chat history: one SQLite file "im.db" in the folder given at
// initialisation, holding one message table per conversation (named by the conversation id) and
// one member table per conversation ("member" + id). Every value is bound, never spliced into
// the statement; table names are quoted as identifiers, so any id is safe and maps to the same
// table older files hold. Rows are never deleted one by one, which keeps a row's num equal to
// its position (its rowid) in the table.
#pragma once

#include "HSChatRecords.h"
#include "HSMessageContent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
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
};

// Thread-safe: every operation takes m_mutex for its whole run, and none holds it while calling
// the owner. Reads return copies.
class HSSqlite {
public:
    // owner may be null: private rows are then filtered against an empty own user.
    explicit HSSqlite(HSSqliteOwner* owner);
    virtual ~HSSqlite(); // closes the file when still open

    virtual void im_set_conversationId(const std::string& id);
    virtual std::string im_get_conversationId();
    // Keeps dir (the file is dir + "/im.db") and initialises SQLite; returns sqlite3_initialize's
    // result. Does not open the file.
    virtual int im_storage_init(const std::string& dir);
    // true only when this call opened the file; false when it is already open, when
    // im_storage_init was never called, or when SQLite cannot open it (logged).
    virtual bool im_sqlite_open();
    virtual void im_sqlite_close();

    // num of the newest row of the current conversation carrying msgId; 0 when none.
    virtual int im_request_msg_uuid(const std::string& msgId);
    // kpuserId of the member hsuserId of the current conversation, "0" when unknown.
    virtual std::string im_get_request_external_info(const std::string& hsuserId);
    // status (a _HS_MESSAGE_STATUS) 0: the row awaiting msgId is delivered with seq; 2: the row
    // num gets msgId; other: the row num (or, num 0, the row awaiting msgId) failed. "The row
    // awaiting msgId" is the newest row with that id still in status 2: request ids start again
    // at "1" in every process, and older rows keep theirs. Always 0.
    virtual int im_update_send_msg_status(const std::string& msgId, int num, int seq, int32_t status);
    // Stores body in the current conversation's table under the next number, counted and
    // written in one transaction. body.num is ignored; the number given is written to storedNum
    // (when not null) on success. 0 stored, 1 a received message (seq not 0) already stored,
    // 5 failed.
    virtual int im_insert_message(HSMessageBody body, int32_t* storedNum = nullptr);
    // 0 for 1..50, else 3 and the old length stays.
    virtual int im_set_page_num(int n);
    // Drops the conversation's message table (its member table stays). 0 or 4.
    virtual int im_delete_table(const std::string& table);

    // The rows at positions seq - length + 1 .. seq of table, oldest first (length 0 and seq 0:
    // the whole table), without texts of another kind or newer version and without private rows
    // that do not concern the own user. Marks every unread row of the table read first.
    // 0, or 2 for an empty or missing table.
    virtual int im_get_request_grp_msg(const std::string& table, int seq, int length,
                                       std::vector<HSMessageBody>& out);
    // The row numbered num; 0 (out unchanged when none), or 2 when it is not a readable text.
    virtual int im_get_msg(const std::string& table, int num, HSMessageBody& out);
    // The newest row; 0, 2 for an empty table, 3 for a text of a newer version.
    virtual int im_get_last_msg(const std::string& table, HSMessageBody& out);
    virtual int im_get_table_count(const std::string& table);
    virtual int im_get_unread_msg_count(const std::string& table);
    virtual int im_get_member_count(const std::string& conversationId); // online or not

    // Adds member to the current conversation's member table: 0; 1 when a member with that
    // hsuserId is stored (its row, and when online the names on its messages, are brought up to
    // date, and a new name is reported to the owner); 5 on failure.
    virtual int im_insert_member(HSGroupMemberInfo member);
    // The online members, in storage order. Always 0.
    virtual int im_get_request_grp_member(const std::string& conversationId,
                                          std::vector<HSGroupMemberInfo>& out);
    // The own online member's row into out (unchanged when none); 0, or 5 on failure.
    virtual int im_get_request_grp_member_me(const std::string& conversationId, HSGroupMemberInfo& out);
    // The online member with kpuserId into out (unchanged when none); 0, or 5 on failure.
    virtual int im_get_request_grp_member_name(const std::string& conversationId, const std::string& kpuserId,
                                               HSGroupMemberInfo& out);
    // The name of the last online member of the current conversation with kpuserId, or with
    // hsuserId when kpuserId is "0" (a member without a conference-side id); empty when none.
    virtual std::string im_get_member_name(const std::string& hsuserId, const std::string& kpuserId);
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
    // Renames the member's messages in the current conversation.
    virtual void im_update_msg_info(HSGroupMemberInfo member);

    // The highest data_version of text content that reads decode: the one this library writes.
    static constexpr int txt_version = kTextContentVersion;

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    enum class MemberUpdate { none, renamed };
    struct TableFacts {
        bool exists = false;              // seen or created: an insert need not create it
        int64_t unreadFrom = 1;           // no row below this rowid is unread; INT64_MAX: none is
        bool seqsLoaded = false;          // seqs holds every seq of the table
        std::unordered_set<int32_t> seqs; // a received message absent here is new
    };

    // Helpers ending in Locked need m_mutex held.
    int insertMessageLocked(const HSMessageBody& body, int32_t* storedNum);
    bool existsMessageLocked(const std::string& groupId, int seq, const std::string& receiveId, int type,
                             const std::string& userId);
    int countLocked(const std::string& sql);
    bool hasRowsLocked(const std::string& table);
    void markReadLocked(const std::string& table);
    // The facts of table, first forgetting all of them if another connection wrote the file.
    TableFacts& factsLocked(const std::string& table);
    std::string receiveNameLocked(const HSMessageBody& message);
    std::string memberNameLocked(const std::string& hsuserId, const std::string& kpuserId);
    std::string externalInfoLocked(const std::string& hsuserId);
    // The last online member of conversationId whose column equals value; false when the query
    // fails, out unchanged when no row matches.
    bool onlineMemberLocked(const std::string& conversationId, const char* column, const std::string& value,
                            HSGroupMemberInfo& out);
    bool existsMemberLocked(const HSGroupMemberInfo& member, MemberUpdate& update);
    void updateMemberInfoLocked(const HSGroupMemberInfo& member);
    void updateMessageNamesLocked(const HSGroupMemberInfo& member);
    HSUserInfo ownUser();

    HSSqliteOwner* m_owner = nullptr; // the engine manager owns us and outlives us
    std::mutex m_mutex;               // guards every field below and the connection
    std::string m_dir;
    std::string m_dbPath;
    std::string m_conversationId;
    int m_pageNum = 30; // kept for the owner; the reads take their page from their arguments
    bool m_opened = false;
    std::unique_ptr<sqlite3, Closer> m_db;
    // What this connection knows of each message table, so that the paths taken per message
    // skip whole-table scans. Valid while no other connection has written the file
    // (m_dataVersion); forgotten on open, close and drop.
    std::map<std::string, TableFacts> m_tables;
    int64_t m_dataVersion = -1;
};

} // namespace hs::engine
