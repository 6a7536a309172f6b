// The application's data container: a name and its view context.
#include "app/core/PersistentContainer.h"

std::shared_ptr<PersistentContainer>
PersistentContainer::create(std::string name, std::shared_ptr<ManagedObjectContext> context) {
    if (!context) context = std::make_shared<ManagedObjectContext>();
    return std::shared_ptr<PersistentContainer>(new PersistentContainer(std::move(name), std::move(context)));
}

PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<ManagedObjectContext> context)
    : m_name(std::move(name)), m_context(std::move(context)) {}
