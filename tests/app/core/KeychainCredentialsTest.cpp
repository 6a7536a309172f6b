// Keychain credentials through toolsFile: save, read and remove with their statuses against
// the memory store, and a store that fails in the ways the statuses fold together.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"

namespace {

using coretest::CoreTest;
using Status = toolsFile::keychainStatus;
namespace sec = pf::security;

// A store whose every answer is chosen by the test.
class ScriptedKeychain final : public sec::KeychainBackend {
public:
    // Unless a test says otherwise, the store holds no item and accepts both writes, so a save
    // takes the path for a new item.
    sec::OSStatus search = sec::errSecItemNotFound;
    sec::OSStatus addResult = sec::errSecSuccess;
    sec::OSStatus updateResult = sec::errSecSuccess;
    sec::Bytes stored;
    // Calls are counted even when they are answered with a failure; the counts show which path a
    // save took where the status alone cannot.
    int adds = 0, updates = 0;

    // The caller's buffer is written only on success and only when one was passed; after a failed
    // search it keeps what it held.
    sec::OSStatus copyMatching(const sec::GenericPasswordQuery&, sec::Bytes* data) override {
        if (search == sec::errSecSuccess && data) *data = stored;
        return search;
    }
    sec::OSStatus add(const sec::GenericPasswordQuery&, const sec::Bytes&) override {
        ++adds;
        return addResult;
    }
    sec::OSStatus update(const sec::GenericPasswordQuery&, const sec::Bytes&) override {
        ++updates;
        return updateResult;
    }
    // Not scriptable: a removal from this store always fails.
    sec::OSStatus deleteItem(const sec::GenericPasswordQuery&) override { return sec::errSecNotAvailable; }
};

class KeychainCredentialsTest : public CoreTest {};

TEST_F(KeychainCredentialsTest, SavesUpdatesReadsAndRemovesItemsOfTheBundle) {
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudAccout), "");
    EXPECT_EQ(toolsFile::saveParameterTokeychain("alice", Parameter::cloudAccout), Status::success);
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudAccout), "alice");
    EXPECT_EQ(toolsFile::saveParameterTokeychain("bob", Parameter::cloudAccout), Status::success); // in place
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudAccout), "bob");

    // The item belongs to the bundle identifier and the account, and holds UTF-8.
    sec::Bytes data;
    // Asks the store directly, past toolsFile, to pin the names items are kept under. The account
    // is spelled "cloudAccout"; changing either name would leave items saved earlier out of reach.
    ASSERT_EQ(m_keychain->copyMatching({"com.quorvane.enterprise", "cloudAccout"}, &data),
              sec::errSecSuccess);
    EXPECT_EQ(std::string(data.begin(), data.end()), "bob");
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::privateAccout), ""); // other accounts untouched

    // Saving an empty text succeeds, yet a reader cannot tell it from an item that was never
    // saved.
    EXPECT_EQ(toolsFile::saveParameterTokeychain("", Parameter::cloudPassword), Status::success);
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudPassword), ""); // empty, like an absent item

    EXPECT_EQ(toolsFile::removeParameterTokeychain(Parameter::cloudAccout), Status::success);
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::cloudAccout), "");
    // Nothing was saved for this account, and removing an absent item counts as a failure.
    EXPECT_EQ(toolsFile::removeParameterTokeychain(Parameter::userPhoneAccout), Status::failure);

    // Added directly to the store because the bytes are not text: 0xff occurs nowhere in valid
    // UTF-8, so the read must give an empty text rather than broken characters.
    ASSERT_EQ(m_keychain->add({"com.quorvane.enterprise", "privatePassword"}, {0xff, 0xfe, 'x'}),
              sec::errSecSuccess);
    EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::privatePassword), ""); // not UTF-8
}

TEST_F(KeychainCredentialsTest, FailuresFoldIntoTheThreeStatuses) {
    struct Case {
        const char* name;
        sec::OSStatus search, add, update;
        Status expected;
        int adds, updates;
    };
    // A search that fails for whatever reason listed here leads to an add, and a successful one to
    // an update, never both. In the first row the search answers errSecNotAvailable, one add is
    // still tried, and its duplicate answer becomes duplicateItem. A bare 0 fills the column of a
    // call that the expected counts say is not made.
    const Case cases[] = {
        {"search fails, add duplicate", sec::errSecNotAvailable, sec::errSecDuplicateItem, 0,
         Status::duplicateItem, 1, 0},
        {"search fails, add fails", sec::errSecItemNotFound, sec::errSecNotAvailable, 0, Status::failure, 1,
         0},
        {"found, update fails", sec::errSecSuccess, 0, sec::errSecNotAvailable, Status::failure, 0, 1},
        {"found, update works", sec::errSecSuccess, 0, sec::errSecSuccess, Status::success, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row starts the counters at zero; the pointer kept here lets the
        // test read them after the save.
        auto store = std::make_shared<ScriptedKeychain>();
        store->search = c.search;
        store->addResult = c.add;
        store->updateResult = c.update;
        sec::Keychain::shared().setBackend(store);
        EXPECT_EQ(toolsFile::saveParameterTokeychain("x", Parameter::cloudPassword), c.expected);
        EXPECT_EQ(store->adds, c.adds);
        EXPECT_EQ(store->updates, c.updates);
        EXPECT_EQ(toolsFile::removeParameterTokeychain(Parameter::cloudPassword), Status::failure);
    }
}

} // namespace
