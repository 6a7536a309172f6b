// The keychain: the store contract on the memory store, the shared keychain's choice of store
// (memory with one warning where no Secret Service answers, also when chosen ahead on a thread
// of its own), and a real gnome-keyring in a private D-Bus session through which an item
// round-trips.
#include <gtest/gtest.h>

#include <filesystem>

#include "KeychainContract.h"
#include "LogCapture.h"
#include "PrivateKeyring.h"
#include "ScopedEnv.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::security {
namespace {

using test::bytesOf;

class KeychainTest : public ::testing::Test {
protected:
    pftest::ProcessStateScope m_processState; // the store chosen afresh at first use
};

TEST_F(KeychainTest, MemoryStoreKeepsTheItemContract) {
    MemoryKeychain store;
    test::checkItemContract(store, "com.quorvane.enterprise");
}

TEST_F(KeychainTest, SharedKeychainUsesTheInjectedStore) {
    auto store = std::make_shared<MemoryKeychain>();
    Keychain::shared().setBackend(store);
    const GenericPasswordQuery item{"com.quorvane.enterprise", "userPhoneAccout"};
    ASSERT_EQ(Keychain::shared().add(item, bytesOf("13800000000")), errSecSuccess);

    Bytes read;
    ASSERT_EQ(store->copyMatching(item, &read), errSecSuccess);
    EXPECT_EQ(read, bytesOf("13800000000"));
    EXPECT_EQ(Keychain::shared().update(item, bytesOf("1")), errSecSuccess);
    EXPECT_EQ(Keychain::shared().deleteItem(item), errSecSuccess);
    EXPECT_EQ(Keychain::shared().copyMatching(item, nullptr), errSecItemNotFound);
}

// No session bus at all: the keychain falls back to memory, warns once however often it is
// used, and the secret itself is never logged.
TEST_F(KeychainTest, WithoutSecretServiceFallsBackToMemoryWithOneWarning) {
    auto missing = std::filesystem::temp_directory_path() / "qv-no-bus-here" / "socket";
    std::string address = "unix:path=" + missing.string();
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    test::ScopedEnv display("DISPLAY", nullptr); // no X11 autolaunch of a bus either
    test::LogCapture log;

    Keychain::shared().setBackend(nullptr);
    Keychain::prepare(); // chosen on its own thread while the add below may already ask
    const GenericPasswordQuery item{"com.quorvane.enterprise", "cloudPassword"};
    ASSERT_EQ(Keychain::shared().add(item, bytesOf("hunter2-secret")), errSecSuccess);
    Bytes read;
    ASSERT_EQ(Keychain::shared().copyMatching(item, &read), errSecSuccess);
    EXPECT_EQ(read, bytesOf("hunter2-secret"));
    EXPECT_NE(std::dynamic_pointer_cast<MemoryKeychain>(Keychain::shared().backend()), nullptr);

    EXPECT_EQ(log.count("warning "), 1) << log.text();
    EXPECT_EQ(log.count("in memory for this process only"), 1) << log.text();
    EXPECT_EQ(log.text().find("hunter2"), std::string::npos);
}

// Runs in the child process (main.cpp), on the private keyring's bus.
void roundTripInChild() {
    test::LogCapture log;
    const GenericPasswordQuery item{"com.quorvane.enterprise", "privatePassword"};
    {
        // The shared keychain finds the Secret Service by itself, chosen on prepare()'s own
        // thread, and does not warn.
        Keychain::prepare();
        auto store = Keychain::shared().backend();
        ASSERT_NE(std::dynamic_pointer_cast<SecretServiceKeychain>(store), nullptr) << log.text();
        test::checkItemContract(*store, "com.quorvane.contract");
        ASSERT_EQ(Keychain::shared().add(item, bytesOf("pässwörd")), errSecSuccess);
        Keychain::shared().setBackend(nullptr);
    }
    // A new connection reads the item back: it lives in the keyring, not in this object.
    auto again = SecretServiceKeychain::connect();
    ASSERT_TRUE(again.ok()) << again.error().message;
    Bytes read;
    ASSERT_EQ(again.value()->copyMatching(item, &read), errSecSuccess);
    EXPECT_EQ(read, bytesOf("pässwörd"));
    EXPECT_EQ(again.value()->deleteItem(item), errSecSuccess);
    EXPECT_EQ(log.count("warning "), 0) << log.text();
}

// A real gnome-keyring in a private D-Bus session; the item round-trip runs in a child process
// on that bus (GLib keeps one session-bus connection per process).
TEST(KeychainIntegration, ItemRoundTripsThroughARealGnomeKeyring) {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (!test::PrivateKeyring::findProgram(program))
            GTEST_SKIP() << program << " is not installed, so no real keyring can be started; "
                         << "scripts/deps installs it (packages dbus and gnome-keyring)";
    }
    test::PrivateKeyring keyring;
    std::string failure = keyring.start();
    ASSERT_EQ(failure, "");

    std::string output;
    int status = keyring.runThisProgram({}, {"QV_KEYRING_CHILD=1"}, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace

namespace test {
void registerKeyringChildTests() {
    testing::RegisterTest("KeyringChild", "RoundTrip", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* {
                              struct Child : testing::Test {
                                  void TestBody() override { roundTripInChild(); }
                              };
                              return new Child;
                          });
}
} // namespace test
} // namespace pf::security
