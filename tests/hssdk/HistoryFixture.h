// Test helpers of the history store: a fixture with a fresh im.db in a temporary folder, an
// owner that plays the signed-in user and records renames and failed writes, record builders,
// and a second plain SQLite connection to look at (or write) the file behind the store's back.
#pragma once

#include "HSSqlite.h"
#include "JsonHelpers.h"
#include "LogCapture.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine::test {

class FakeOwner : public HSSqliteOwner {
public:
    HSUserInfo getUserInfo() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_user;
    }
    void onGroupMemberNameUpdated(HSGroupMemberInfo& member) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_renamed.push_back(member);
    }
    void onHistoryWriteFailed(const std::string& why) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writeFailures.push_back(why);
        m_changed.notify_all();
    }
    void setUser(HSUserInfo user) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = std::move(user);
    }
    std::vector<HSGroupMemberInfo> renamed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_renamed;
    }
    std::vector<std::string> writeFailures() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writeFailures;
    }
    // Waits until count failed writes were told (the store's writer thread may tell them).
    bool waitForWriteFailures(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] { return m_writeFailures.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    HSUserInfo m_user;
    std::vector<HSGroupMemberInfo> m_renamed;
    std::vector<std::string> m_writeFailures;
};

// The content document a sent message is stored with.
inline std::string textContent(const std::string& text, int version = 1, const char* type = "txt") {
    json::JsonPtr root(
        json_pack("{s:s, s:i, s:s}", "data", text.c_str(), "data_version", version, "type", type));
    return json::dump(root.get());
}

inline HSMessageBody publicMessage(const std::string& groupId, const std::string& content, int status = 0,
                                   int seq = 0) {
    HSMessageBody message;
    message.groupId = groupId;
    message.seq = seq;
    message.content = content;
    message.from = "usrSender";
    message.time = "2026-12-13T10:00:00Z";
    message.receiveId = groupId;
    message.status = status;
    message.type = HS_MESSAGE_TYPE_PUBLIC;
    message.name = "Sender";
    message.msgId = "0";
    message.external_info = "0";
    return message;
}

// A plain connection to a file, for what the store does not show: raw rows and foreign writes.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(m_db);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return values;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        return values;
    }
    sqlite3* get() { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A fresh folder in memory-backed /dev/shm when there is one: every insert commits (and syncs)
// on its own, which on a disk makes a table of a hundred rows take seconds.
class HistoryDir : public TempDir {
public:
    HistoryDir() : TempDir(base(), "hssdk_history_") {}

private:
    static std::filesystem::path base() {
        std::error_code error;
        return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                : std::filesystem::path(::testing::TempDir());
    }
};

class HistoryTest : public ::testing::Test {
protected:
    static constexpr const char* kGroup = "grpMeeting1";

    void SetUp() override {
        m_store.im_storage_init(m_dir.path());
        ASSERT_TRUE(m_store.im_sqlite_open());
        m_store.im_set_conversationId(kGroup);
        HSUserInfo me;
        me.userId = "usrMe";
        me.externalInfo = "1001";
        m_owner.setUser(me);
    }
    void TearDown() override { m_store.im_sqlite_close(); }

    std::string dbPath() const { return m_dir.path() + "/im.db"; }
    // Inserts and expects success; returns the number the row got.
    int32_t store(const HSMessageBody& message) {
        int32_t num = 0;
        EXPECT_EQ(m_store.im_insert_message(message, &num), HS_SQLITE_OK);
        return num;
    }
    // Stores members as the library's two member writers do: one at a time, or as one list,
    // written before this returns.
    enum class MemberWrites { oneByOne, asAList };
    void storeMembers(const std::vector<HSGroupMemberInfo>& members, MemberWrites way) {
        if (way == MemberWrites::oneByOne) {
            for (const HSGroupMemberInfo& member : members)
                m_store.im_insert_member(member);
            return;
        }
        ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK);
        m_store.im_flush_member_lists();
    }

    LogCapture m_log{0}; // keeps the store's expected error lines off the console
    HistoryDir m_dir;
    FakeOwner m_owner;
    HSSqlite m_store{&m_owner};
};

} // namespace hs::engine::test
