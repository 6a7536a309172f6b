// The two local chat stores, HSMessageManager (chat messages, Documents/MessageTab.sqlite) and
// KPUserIdManager (chat members' user ids, Documents/KPUserIdTab.sqlite), over the object store
// of platform/store with the entities of the application's data model "kalpora". Each is one
// process-wide instance; its file is opened on first use. Every operation calls at most one of
// its callbacks (each may be empty), before it returns. Nothing of the application writes rows:
// the chat history lives in the messaging library; sign-in, call end and re-login empty both.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ObjectProperties.h"
#include "platform/foundation/ProcessGlobal.h"
#include "platform/foundation/Result.h"
#include "platform/store/ObjectStore.h"

class LocalChatStore {
public:
    using ManagedObject = pf::store::ManagedObject;
    using Success = std::function<void()>;
    using Failure = std::function<void(const pf::Error&)>;
    using Fetched = std::function<void(const std::vector<std::shared_ptr<ManagedObject>>&)>;

    virtual ~LocalChatStore();

    // Stores a new object with the values of the properties `object`'s own class declares; an
    // object that declares none stores nothing and calls neither callback.
    void insertNewEntity(const ObjectProperties& object, Success success, Failure fail);
    // Deletes an object this store delivered, and saves.
    void deleteEntity(const std::shared_ptr<ManagedObject>& object, Success success, Failure fail);
    // The stored objects, sorted by `sortKeys` (none or empty: unsorted), all ascending or all
    // descending, filtered by `filterString` (see pf::store::ObjectStore::select; none: all).
    void selectEntity(const std::optional<std::vector<std::string>>& sortKeys, bool ascending,
                      const std::optional<std::string>& filterString, Fetched success, Failure fail);
    // Saves what callers changed on delivered objects.
    void updateEntity(Success success, Failure fail);

    // The Documents folder (logged on every call).
    std::filesystem::path applicationDocumentsDirectory() const;
    // The store's file: Documents/<file name>.
    std::filesystem::path storeFile() const;

    // Closes the file so the next use opens it in the current Documents (the test scope's reset,
    // and tests that read a file back).
    void forgetStore() { m_store.reset(); }

protected:
    LocalChatStore(pf::store::Entity entity, std::string fileName);

private:
    // The open store; opened (table made) on first use, tried again after a failure.
    pf::Result<std::shared_ptr<pf::store::ObjectStore>> persistentStore();

    pf::store::Entity m_entity;
    std::string m_fileName;
    std::shared_ptr<pf::store::ObjectStore> m_store;
};

// Chat messages: entity "MessageTab".
class HSMessageManager : public LocalChatStore {
public:
    static HSMessageManager& sharedInstance();

private:
    friend class pf::ProcessGlobal<HSMessageManager>;
    HSMessageManager();
};

// Chat members' user ids: entity "KPUserIdTab".
class KPUserIdManager : public LocalChatStore {
public:
    static KPUserIdManager& sharedInstance();

private:
    friend class pf::ProcessGlobal<KPUserIdManager>;
    KPUserIdManager();
};
