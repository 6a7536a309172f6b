// The chat service's conversations and its accounts' public cards kept in an SQLite file across
// runs, so that a service started again on it, however the last one ended, goes on with each
// topic's numbering, members' marks and stored messages, and the members of earlier runs keep
// their names. The service writes each pass's changes in one transaction before the pass's
// answers leave (StoreChanges), so what it acknowledged is in the file. Only the public cards
// (name, photo reference) of the topics' members and of the senders of their stored messages are
// kept (a card goes with its account's last line once it is in no topic): no password, token or
// private comment.
// Tables: topics, members, messages (content in its JSON form, checked when read back), accounts.
// Not thread-safe: opened and closed while the service is stopped, written by its thread.
#pragma once

#include "tools/chatd/Result.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace chatd {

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

    // Opens the file, made when there is none, once it and the files SQLite keeps beside it are
    // known to be regular files of at most `maxBytes` (StoreInput). A file that is no store of
    // this service (another database, another text) is an error, and is left as it was.
    static Result<std::unique_ptr<ServiceStore>> open(const std::string& path, std::uint64_t maxBytes);

    // Whether the file holds no store yet (none, or one whose first writing never ended).
    bool isNew() const { return m_isNew; }
    // Reads every topic and the cards of their members into the stores, which must be empty of
    // topics; a file holding what this service never writes is an error naming it, the stores
    // then partly filled. The cards of accounts in no topic and with no stored message are
    // dropped from the file.
    Result<void> load(TopicStore& topics, UserDirectory& users);
    // Makes the file hold the stores' whole content and nothing else, in one transaction: a new
    // store's first writing (with what an older file held), or a service started again with its
    // state on another file.
    Result<void> writeAll(TopicStore& topics, const UserDirectory& users);
    // Writes the changes, in one transaction; on an error nothing of them is in the file.
    Result<void> write(const StoreChanges& changes, TopicStore& topics, const UserDirectory& users);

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

    ServiceStore(std::string path, Db db);
    Result<void> checkKind();
    Result<void> prepare();
    Result<void> execute(const char* sql);
    // Runs a prepared statement to its end and resets it.
    Result<void> run(sqlite3_stmt* statement);
    Result<void> writeTopic(const Topic& topic, int messagesAfter);
    Result<void> writeMember(const std::string& key, const Subscriber& member);
    Result<void> writeCard(const User& user);
    Error error(const std::string& what) const;

    std::string m_path;
    Db m_db;                                  // before the statements, which it outlives
    std::unique_ptr<Statements> m_statements; // prepared once the tables are there
    bool m_isNew = false;
};

} // namespace chatd
