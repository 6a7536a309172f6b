// The local chat stores. The data model "kalpora" gives the two entities these attributes:
//   MessageTab:  groupId, seq, content, from, time, type, name (one chat message)
//   KPUserIdTab: groupId, hsuserId, kpuserId, name (one member's messaging and conference ids)
// The log texts are the stores' own.
#include "app/chat/LocalChatStore.h"

#include <utility>

#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "platform/foundation/Paths.h"

namespace {

using pf::store::AttributeType;

// HSMessageManager gives this to the base, which keeps it and passes it to ObjectStore::open
// whenever the file is opened.
pf::store::Entity messageTab() {
    return {"MessageTab",
            {{"groupId", AttributeType::text},
             {"seq", AttributeType::integer},
             {"content", AttributeType::text},
             {"from", AttributeType::text},
             {"time", AttributeType::text},
             {"type", AttributeType::integer},
             {"name", AttributeType::text}}};
}

pf::store::Entity userIdTab() {
    return {"KPUserIdTab",
            {{"groupId", AttributeType::text},
             {"hsuserId", AttributeType::text},
             {"kpuserId", AttributeType::text},
             {"name", AttributeType::text}}};
}

// Callers may leave out either callback; calling an empty std::function would throw, hence the
// test here and in succeed.
void fail(const LocalChatStore::Failure& callback, const pf::Error& error) {
    if (callback) callback(error);
}

void succeed(const LocalChatStore::Success& callback) {
    if (callback) callback();
}

} // namespace

// Opens nothing: the path is worked out at the first operation, so it follows the Documents folder
// of that moment.
LocalChatStore::LocalChatStore(pf::store::Entity entity, std::string fileName)
    : m_entity(std::move(entity)), m_fileName(std::move(fileName)) {}

LocalChatStore::~LocalChatStore() = default;

// Logs the folder at each call. persistentStore asks for it only while it holds no store, so
// operations on an open store add no such line.
std::filesystem::path LocalChatStore::applicationDocumentsDirectory() const {
    auto documents = pf::Paths::documents();
    std::filesystem::path folder = documents ? documents.value() : std::filesystem::path();
    DDlogWrapper::info(folder.string());
    return folder;
}

std::filesystem::path LocalChatStore::storeFile() const {
    return applicationDocumentsDirectory() / m_fileName;
}

// Opens the file on first use and keeps the store for later calls. A failed opening leaves m_store
// empty, so the next operation tries again; each caller must check the result before using the
// store.
pf::Result<std::shared_ptr<pf::store::ObjectStore>> LocalChatStore::persistentStore() {
    if (m_store) return m_store;
    auto opened = pf::store::ObjectStore::open(storeFile(), m_entity);
    if (!opened) return opened.error();
    m_store = opened.value();
    return m_store;
}

// An object that yields no values ends the call early: the store is not opened and neither
// callback runs, so a caller must not count on hearing back. Otherwise exactly one outcome is
// reported, before the method returns.
void LocalChatStore::insertNewEntity(const ObjectProperties& object, Success success, Failure failure) {
    const pf::Dictionary values = KPUtils::getObjectData(object);
    if (values.empty()) return;
    auto store = persistentStore();
    // Starts as success or as the opening's error, so a failed opening and a failed insert share
    // the one failure branch below.
    pf::Result<void> saved = store ? pf::Result<void>() : pf::Result<void>(store.error());
    if (store) {
        auto inserted = store.value()->insert(values);
        if (!inserted) saved = inserted.error();
    }
    if (!saved) {
        DDlogWrapper::info("添加数据失败：" + saved.error().message);
        fail(failure, saved.error());
        return;
    }
    DDlogWrapper::info("添加数据成功");
    succeed(success);
}

void LocalChatStore::deleteEntity(const std::shared_ptr<ManagedObject>& object, Success success, Failure failure) {
    auto store = persistentStore();
    pf::Result<void> removed = store ? pf::Result<void>() : pf::Result<void>(store.error());
    // A null object becomes an error of its own only when the store did open; otherwise the
    // opening's error stays and is the one reported. The object is dereferenced only when both are
    // there.
    if (store && !object) removed = pf::Error{-1, m_entity.name + ": no object to delete"};
    if (store && object) removed = store.value()->remove(*object);
    if (!removed) {
        DDlogWrapper::info("删除失败：" + removed.error().message);
        fail(failure, removed.error());
        return;
    }
    DDlogWrapper::info("删除成功");
    succeed(success);
}

// Missing sort keys are passed on as an empty list, and the filter goes to the store unchanged.
// The callback runs before the method returns, with the rows on success or the error of the
// opening or the fetch.
void LocalChatStore::selectEntity(const std::optional<std::vector<std::string>>& sortKeys, bool ascending,
                                  const std::optional<std::string>& filterString, Fetched success, Failure failure) {
    auto store = persistentStore();
    if (!store) {
        DDlogWrapper::info("失败");
        fail(failure, store.error());
        return;
    }
    auto fetched = store.value()->select(sortKeys.value_or(std::vector<std::string>{}),
                                         ascending ? pf::store::SortOrder::ascending : pf::store::SortOrder::descending,
                                         filterString);
    if (!fetched) {
        DDlogWrapper::info("失败");
        fail(failure, fetched.error());
        return;
    }
    DDlogWrapper::info("成功");
    // Tested here rather than through succeed, as this callback takes the fetched rows.
    if (success) success(fetched.value());
}

// Takes no object: it asks the store as a whole to save, opening it first if needed. A success is
// reported to the callback but, unlike an insert or a delete, not logged.
void LocalChatStore::updateEntity(Success success, Failure failure) {
    auto store = persistentStore();
    pf::Result<void> saved = store ? store.value()->save() : pf::Result<void>(store.error());
    if (!saved) {
        DDlogWrapper::info("删除失败：" + saved.error().message); // the store's text for a failed save
        fail(failure, saved.error());
        return;
    }
    succeed(success);
}

HSMessageManager& HSMessageManager::sharedInstance() {
    // For the process; each test scope closes its file, so the next use opens the current
    // Documents' one.
    static const pf::ProcessGlobal<HSMessageManager> coreDataManager(
        pf::ResetStage::values, "local chat messages store",
        [](HSMessageManager& store) { store.forgetStore(); });
    return *coreDataManager;
}

// Entity and file are this store's own; KPUserIdManager opens another file and keeps its own
// m_store, so a failed opening of one does not touch the other.
HSMessageManager::HSMessageManager() : LocalChatStore(messageTab(), "MessageTab.sqlite") {}

// As with the messages store, a reset forgets the open store but keeps the object, so a reference
// taken earlier still works and opens the file anew at its next operation.
KPUserIdManager& KPUserIdManager::sharedInstance() {
    static const pf::ProcessGlobal<KPUserIdManager> coreDataManager(
        pf::ResetStage::values, "local chat user ids store",
        [](KPUserIdManager& store) { store.forgetStore(); });
    return *coreDataManager;
}

KPUserIdManager::KPUserIdManager() : LocalChatStore(userIdTab(), "KPUserIdTab.sqlite") {}
