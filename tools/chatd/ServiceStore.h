// The chat service's conversations and its accounts' public cards kept in an SQLite file across
// runs, so that a service started again on it, however the last one ended, goes on with each
// topic's numbering, members' marks and stored messages, and the members of earlier runs keep
// their names. The service writes each pass's changes in one transaction before the pass's
// answers leave (StoreChanges), so what it acknowledged is in the file. Only the public cards
// (name, photo reference) of the topics' members and of the senders of their stored messages are
// kept (a card goes with its account's last line once it is in no topic): no password, token or
// private comment.
// Tables: topics, members, messages (content in its JSON form, checked when read back), accounts.
// One service at a time holds the file (StoreLock). Not thread-safe: opened and closed while the
// service is stopped, written by its thread.
#pragma once

#include "tools/chatd/Result.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chatd {

class StoreLock;
class TopicStore;
class UserDirectory;
struct StoreChanges;
struct Subscriber;
struct Topic;
struct User;

class ServiceStore {
public:
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // Opens the file, made when there is none, and holds it until the store is closed (StoreLock):
    // a file another service holds is an error naming its process, before anything is read. The
    // file and those SQLite keeps beside it must be regular files of at most `maxBytes` with no
    // other names (StoreInput); a store must hold this service's tables alone, as it makes them,
    // on pages that pass SQLite's check. A file that is none of this (another database, another
    // text, a damaged store) is an error, and is left as it was.
    static Result<std::unique_ptr<ServiceStore>> open(const std::string& path, std::uint64_t maxBytes);

    // Whether the file holds no store yet (none, or one whose first writing never ended).
    bool isNew() const { return m_isNew; }
    // Reads every topic and the cards of their members into the stores, which must be empty of
    // topics; a file holding what this service never writes is an error naming it, the stores
    // then partly filled. The cards of accounts in no topic and with no stored message are
    // dropped from the file. A topic numbered below its own messages or marks (a second service
    // wrote its row over the first's) goes on from the highest of them, written back; repaired()
    // says so, a line a topic.
    Result<void> load(TopicStore& topics, UserDirectory& users);
    // Makes the file hold the stores' whole content and nothing else, in one transaction: a new
    // store's first writing (with what an older file held), or a service started again with its
    // state on another file.
    Result<void> writeAll(TopicStore& topics, const UserDirectory& users);
    // Writes the changes, in one transaction; on an error nothing of them is in the file.
    Result<void> write(const StoreChanges& changes, TopicStore& topics, const UserDirectory& users);
    // What the last load repaired, for the service's log.
    const std::vector<std::string>& repaired() const { return m_repaired; }

private:
    struct DbClose {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct StmtFinalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    using Db = std::unique_ptr<sqlite3, DbClose>;
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;
    struct Statements;

    ServiceStore(std::string path, std::unique_ptr<StoreLock> lock, Db db);
    Result<void> checkKind();
    Result<void> checkSchema();
    Result<void> checkPages();
    Result<void> prepare();
    Result<void> execute(const char* sql);
    // Runs a prepared statement to its end and resets it.
    Result<void> run(sqlite3_stmt* statement);
    Result<void> writeTopic(const Topic& topic, int messagesAfter);
    Result<void> writeMember(const std::string& key, const Subscriber& member);
    Result<void> writeCard(const User& user);
    // Sets the numbering of topics (key, seq), within the transaction under way.
    Result<void> writeNumbering(const std::vector<std::pair<std::string, int>>& numbering);
    Error error(const std::string& what) const;

    std::string m_path;
    std::unique_ptr<StoreLock> m_lock;        // let go once the file is closed
    Db m_db;                                  // before the statements, which it outlives
    std::unique_ptr<Statements> m_statements; // prepared once the tables are there
    bool m_isNew = false;
    std::vector<std::string> m_repaired;
};

} // namespace chatd
