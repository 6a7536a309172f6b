// The two local chat stores on real SQLite files in a temporary Documents: select, sort, filter,
// insert from declared properties, delete, update; and the purge of both stores by a
// successful conference sign-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/chat/ChatServices.h"
#include "app/chat/LocalChatStore.h"
#include "app/chat/hssdk.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/foundation/ResetHooks.h"
#include "tests/app/core/CoreFixture.h"

namespace {

using Objects = std::vector<std::shared_ptr<pf::store::ManagedObject>>;

// A chat message as a class that declares its properties.
class StoredMessage : public ObjectProperties {
public:
    StoredMessage(std::string content, long long seq) : m_content(std::move(content)), m_seq(seq) {}
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        return {{"groupId", {pf::Value("grp-1")}}, {"content", {pf::Value(m_content)}}, {"seq", {pf::Value(m_seq)}},
                {"from", {}}};
    }

private:
    std::string m_content;
    long long m_seq;
};

class StoredMember : public ObjectProperties {
public:
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        return {{"hsuserId", {pf::Value("usr1")}}, {"kpuserId", {pf::Value("42")}}};
    }
};

class NoProperties : public ObjectProperties {
public:
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override { return {}; }
};

class UnknownProperty : public ObjectProperties {
public:
    std::vector<std::pair<std::string, PropertyValue>> declaredProperties() const override {
        return {{"colour", {pf::Value("red")}}};
    }
};

// What one operation called back.
struct Outcome {
    int successes = 0;
    int failures = 0;
    std::string error;
    Objects objects;
};

// The test scope closes both stores' files: each test opens them in its own Documents.
class LocalChatStores : public coretest::CoreTest {
protected:
    static Outcome insert(LocalChatStore& store, const ObjectProperties& object) {
        Outcome outcome;
        store.insertNewEntity(object, [&] { ++outcome.successes; }, [&](const pf::Error& e) {
            ++outcome.failures;
            outcome.error = e.message;
        });
        return outcome;
    }
    static Outcome select(LocalChatStore& store, std::optional<std::vector<std::string>> keys = std::nullopt,
                          bool ascending = true, std::optional<std::string> filter = std::nullopt) {
        Outcome outcome;
        store.selectEntity(keys, ascending, filter,
                           [&](const Objects& objects) {
                               ++outcome.successes;
                               outcome.objects = objects;
                           },
                           [&](const pf::Error& e) {
                               ++outcome.failures;
                               outcome.error = e.message;
                           });
        return outcome;
    }
    static std::vector<std::string> contents(const Objects& objects) {
        std::vector<std::string> texts;
        for (const auto& object : objects) {
            const pf::Value value = object->valueForKey("content");
            texts.push_back(value.asString() ? *value.asString() : "(none)");
        }
        return texts;
    }
    static void fill(LocalChatStore& store) {
        for (auto [content, seq] : {std::pair{"b", 2LL}, {"c", 3LL}, {"a", 1LL}, {"it's \"quoted\"", 4LL}})
            ASSERT_EQ(insert(store, StoredMessage(content, seq)).successes, 1);
    }
};

TEST_F(LocalChatStores, AnEmptyStoreSelectsNothingSuccessfully) {
    for (LocalChatStore* store : std::initializer_list<LocalChatStore*>{&HSMessageManager::sharedInstance(),
                                                                        &KPUserIdManager::sharedInstance()}) {
        Outcome outcome = select(*store);
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.objects.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(documents() / "MessageTab.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(documents() / "KPUserIdTab.sqlite"));
}

TEST_F(LocalChatStores, SelectsSortedAndFilteredWithValuesNeverSplicedIntoSql) {
    auto& store = HSMessageManager::sharedInstance();
    fill(store);
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> keys;
        bool ascending;
        std::optional<std::string> filter;
        std::vector<std::string> expected; // empty with `fails`
        bool fails;
    };
    const Case cases[] = {
        {"no keys: stored order", std::nullopt, true, std::nullopt, {"b", "c", "a", "it's \"quoted\""}, false},
        {"empty keys sort nothing", std::vector<std::string>{}, false, std::nullopt, {"b", "c", "a", "it's \"quoted\""}, false},
        {"by seq ascending", std::vector<std::string>{"seq"}, true, std::nullopt, {"a", "b", "c", "it's \"quoted\""}, false},
        {"by seq descending", std::vector<std::string>{"seq"}, false, std::nullopt, {"it's \"quoted\"", "c", "b", "a"}, false},
        {"filter by number", std::vector<std::string>{"seq"}, true, "seq >= 3", {"c", "it's \"quoted\""}, false},
        {"filter by text", std::nullopt, true, "content == 'a'", {"a"}, false},
        {"quotes stay data", std::nullopt, true, "content == 'it'", {}, false},
        {"an injection is no filter", std::nullopt, true, "content == 'a' OR 1=1", {}, true},
        {"an unknown attribute", std::nullopt, true, "colour == 'red'", {}, true},
        {"an unknown sort key", std::vector<std::string>{"colour"}, true, std::nullopt, {}, true},
        {"no comparison", std::nullopt, true, "TRUEPREDICATE", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = select(store, c.keys, c.ascending, c.filter);
        EXPECT_EQ(outcome.failures, c.fails ? 1 : 0);
        EXPECT_EQ(outcome.successes, c.fails ? 0 : 1);
        EXPECT_EQ(contents(outcome.objects), c.expected);
    }
    EXPECT_EQ(select(store).objects.size(), 4u); // nothing a filter said was run
}

TEST_F(LocalChatStores, InsertsOnlyDeclaredAttributesAndNothingForAnObjectWithoutProperties) {
    auto& store = KPUserIdManager::sharedInstance();
    Outcome none = insert(store, NoProperties());
    EXPECT_EQ(none.successes + none.failures, 0);
    Outcome unknown = insert(store, UnknownProperty());
    EXPECT_EQ(unknown.failures, 1);
    EXPECT_NE(unknown.error.find("colour"), std::string::npos) << unknown.error;
    EXPECT_EQ(insert(store, StoredMember()).successes, 1);
    Objects stored = select(store).objects;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(*stored[0]->valueForKey("kpuserId").asString(), "42");
    EXPECT_TRUE(stored[0]->valueForKey("name").isNull());
}

TEST_F(LocalChatStores, DeletingEverySelectedObjectEmptiesTheStoreAndKeepsTheFile) {
    auto& store = HSMessageManager::sharedInstance();
    fill(store);
    int deleted = 0;
    for (const auto& object : select(store).objects)
        store.deleteEntity(object, [&] { ++deleted; }, nullptr);
    EXPECT_EQ(deleted, 4);
    EXPECT_TRUE(select(store).objects.empty());
    EXPECT_TRUE(std::filesystem::exists(documents() / "MessageTab.sqlite"));

    // An object of the other store is not this store's to delete.
    ASSERT_EQ(insert(KPUserIdManager::sharedInstance(), StoredMember()).successes, 1);
    Outcome wrong;
    store.deleteEntity(select(KPUserIdManager::sharedInstance()).objects.at(0), [&] { ++wrong.successes; },
                       [&](const pf::Error&) { ++wrong.failures; });
    EXPECT_EQ(wrong.failures, 1);
    EXPECT_EQ(select(KPUserIdManager::sharedInstance()).objects.size(), 1u);
}

TEST_F(LocalChatStores, ThePurgeSaysHowManyRecordsEachStoreLost) {
    auto services = ChatServices::create(hssdk::create(HSEngineObj::create()));
    fill(HSMessageManager::sharedInstance());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(insert(KPUserIdManager::sharedInstance(), StoredMember()).successes, 1);
    auto counts = services->purgeLocalStores();
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->messages, 4u);
    EXPECT_EQ(counts->members, 3u);
    EXPECT_TRUE(select(HSMessageManager::sharedInstance()).objects.empty());
    counts = services->purgeLocalStores();
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->messages + counts->members, 0u);
}

TEST_F(LocalChatStores, UpdateSavesWhatCallersChanged) {
    auto& store = HSMessageManager::sharedInstance();
    fill(store);
    Objects objects = select(store, std::vector<std::string>{"seq"}).objects;
    ASSERT_TRUE(objects.at(0)->setValue("content", pf::Value("changed")));
    EXPECT_FALSE(objects.at(0)->setValue("colour", pf::Value("red")));
    int saved = 0;
    store.updateEntity([&] { ++saved; }, nullptr);
    EXPECT_EQ(saved, 1);
    store.forgetStore(); // read back from the file
    EXPECT_EQ(contents(select(store, std::vector<std::string>{"seq"}).objects),
              (std::vector<std::string>{"changed", "b", "c", "it's \"quoted\""}));
}

// Each test's scope closes both files, so the next use opens the stores in the Documents of the
// test that uses them, not of the first one.
TEST_F(LocalChatStores, TheTestScopeClosesBothStoresSoTheyOpenInTheNextDocuments) {
    fill(HSMessageManager::sharedInstance());
    ASSERT_EQ(insert(KPUserIdManager::sharedInstance(), StoredMember()).successes, 1);
    pftest::TempFolder next;
    pftest::ScopedEnv home("QUORVANE_HOME", next.path().string());
    pf::runResetHooks(); // what the scope runs between two tests
    EXPECT_TRUE(select(HSMessageManager::sharedInstance()).objects.empty());
    EXPECT_TRUE(select(KPUserIdManager::sharedInstance()).objects.empty());
    EXPECT_TRUE(std::filesystem::exists(next.path() / "MessageTab.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(next.path() / "KPUserIdTab.sqlite"));
}

TEST_F(LocalChatStores, ASuccessfulSignInEmptiesBothStoresUnlessTheChatIsSwitchedOff) {
    seam::registerHandler<ChatServicesSeam>(ChatServices::create(hssdk::create(HSEngineObj::create())));
    auto engine = std::make_shared<KPEngineObj>(KPServiceConfig::defaults());
    auto sdk = kpsdk::create(engine);
    engine->probe().setServiceEnabled(true);
    engine->probe().setCallbackDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(sdk->init_kp_sdk(documents().string()));
    struct Case {
        const char* name;
        std::optional<bool> chatSwitch; // "chatInConference" before the sign-in; none: missing
        std::size_t left;               // objects left in each store
    };
    const Case cases[] = {{"missing", std::nullopt, 0}, {"on", true, 0}, {"off", false, 4}}; // missing first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& object : select(HSMessageManager::sharedInstance()).objects)
            HSMessageManager::sharedInstance().deleteEntity(object, nullptr, nullptr);
        for (const auto& object : select(KPUserIdManager::sharedInstance()).objects)
            KPUserIdManager::sharedInstance().deleteEntity(object, nullptr, nullptr);
        fill(HSMessageManager::sharedInstance());
        for (int i = 0; i < 4; ++i) ASSERT_EQ(insert(KPUserIdManager::sharedInstance(), StoredMember()).successes, 1);
        if (c.chatSwitch) toolsFile::savePlistFile(pf::Value(*c.chatSwitch), Parameter::chatInConference);

        sdk->kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(engine->probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();

        EXPECT_EQ(select(HSMessageManager::sharedInstance()).objects.size(), c.left);
        EXPECT_EQ(select(KPUserIdManager::sharedInstance()).objects.size(), c.left);
        EXPECT_TRUE(std::filesystem::exists(documents() / "MessageTab.sqlite"));
    }
    sdk->setDelegate(nullptr);
}

} // namespace
