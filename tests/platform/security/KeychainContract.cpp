// The shared store contract (see KeychainContract.h).
#include "KeychainContract.h"

#include <gtest/gtest.h>

namespace pf::security::test {

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void checkItemContract(KeychainBackend& store, const std::string& service) {
    const GenericPasswordQuery item{service, "cloudPassword"};
    const GenericPasswordQuery sameAccountOtherService{service + ".other", "cloudPassword"};
    const GenericPasswordQuery sameServiceOtherAccount{service, "cloudAccout"};
    Bytes read;

    // Nothing there yet: every operation but add says so.
    EXPECT_EQ(store.copyMatching(item, nullptr), errSecItemNotFound);
    EXPECT_EQ(store.copyMatching(item, &read), errSecItemNotFound);
    EXPECT_EQ(store.update(item, bytesOf("x")), errSecItemNotFound);
    EXPECT_EQ(store.deleteItem(item), errSecItemNotFound);

    // Add, then a second add is refused and changes nothing.
    ASSERT_EQ(store.add(item, bytesOf("first secret")), errSecSuccess);
    EXPECT_EQ(store.add(item, bytesOf("second")), errSecDuplicateItem);
    EXPECT_EQ(store.copyMatching(item, nullptr), errSecSuccess);
    ASSERT_EQ(store.copyMatching(item, &read), errSecSuccess);
    EXPECT_EQ(read, bytesOf("first secret"));

    // Service and account both select the item.
    EXPECT_EQ(store.copyMatching(sameAccountOtherService, nullptr), errSecItemNotFound);
    EXPECT_EQ(store.copyMatching(sameServiceOtherAccount, nullptr), errSecItemNotFound);
    ASSERT_EQ(store.add(sameServiceOtherAccount, bytesOf("alice")), errSecSuccess);

    // Updated in place; bytes that are not text, with a zero inside, round-trip whole.
    const Bytes binary{0x00, 0xff, 0xfe, 0x41, 0x00, 0x80};
    ASSERT_EQ(store.update(item, binary), errSecSuccess);
    ASSERT_EQ(store.copyMatching(item, &read), errSecSuccess);
    EXPECT_EQ(read, binary);
    ASSERT_EQ(store.copyMatching(sameServiceOtherAccount, &read), errSecSuccess);
    EXPECT_EQ(read, bytesOf("alice"));

    // An empty item exists, and reads back empty (not "not found").
    ASSERT_EQ(store.update(item, Bytes{}), errSecSuccess);
    read = bytesOf("stale");
    ASSERT_EQ(store.copyMatching(item, &read), errSecSuccess);
    EXPECT_TRUE(read.empty());

    // Removal removes only the named item, once.
    EXPECT_EQ(store.deleteItem(item), errSecSuccess);
    EXPECT_EQ(store.deleteItem(item), errSecItemNotFound);
    EXPECT_EQ(store.copyMatching(item, nullptr), errSecItemNotFound);
    EXPECT_EQ(store.copyMatching(sameServiceOtherAccount, nullptr), errSecSuccess);
    EXPECT_EQ(store.deleteItem(sameServiceOtherAccount), errSecSuccess);
}

} // namespace pf::security::test
