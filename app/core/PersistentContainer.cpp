// The application's data container: a name and its view context.
#include "app/core/PersistentContainer.h"

#include "platform/ui/UndoManager.h"

// Builds a container around a context that is given or made on the spot, and creates the context's
// undo manager at the first request.
std::shared_ptr<pf::ui::UndoManager> ManagedObjectContext::undoManager() {
    if (!m_undoManager) m_undoManager = pf::ui::UndoManager::create();
    return m_undoManager;
}

std::shared_ptr<PersistentContainer>
PersistentContainer::create(std::string name, std::shared_ptr<ManagedObjectContext> context) {
    // Keeps m_context non-null, which viewContext() relies on when it dereferences it.
    if (!context) context = std::make_shared<ManagedObjectContext>();
    // Plain new, because make_shared cannot reach the private constructor.
    return std::shared_ptr<PersistentContainer>(new PersistentContainer(std::move(name), std::move(context)));
}

PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<ManagedObjectContext> context)
    : m_name(std::move(name)), m_context(std::move(context)) {}
