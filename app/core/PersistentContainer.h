// The application's own data container, named after the application's data model ("kalpora").
// Nothing of the application stores data in it, so its context never has changes; it exists
// because quitting commits and saves it, and its context's undo manager serves the windows whose
// delegate is the application delegate. A context of another kind (tests) reaches the failure
// paths of the quit. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/ui/Forward.h"

class ManagedObjectContext {
public:
    virtual ~ManagedObjectContext() = default;
    // False when pending edits could not be committed.
    virtual bool commitEditing() { return true; }
    virtual bool hasChanges() const { return false; }
    virtual pf::Result<void> save() { return {}; }
    // Where edits of the context's objects are undone; made on first use, kept with the context.
    std::shared_ptr<pf::ui::UndoManager> undoManager();

private:
    std::shared_ptr<pf::ui::UndoManager> m_undoManager;
};

class PersistentContainer {
public:
    // A container named `name` whose view context is `context` (null: the empty context above).
    static std::shared_ptr<PersistentContainer>
    create(std::string name, std::shared_ptr<ManagedObjectContext> context = nullptr);

    const std::string& name() const { return m_name; }
    ManagedObjectContext& viewContext() { return *m_context; }

private:
    PersistentContainer(std::string name, std::shared_ptr<ManagedObjectContext> context);

    std::string m_name;
    std::shared_ptr<ManagedObjectContext> m_context; // never null
};
