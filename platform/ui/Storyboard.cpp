// The nib and storyboard registries.
#include "platform/ui/Storyboard.h"

#include <map>
#include <utility>

#include "platform/foundation/ResetHooks.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

namespace {

// Two registries map names to functions that build objects in code, one for nibs and one for
// storyboard controllers. Registering a name again replaces its function, and loading looks the
// function up and runs it, or returns an error. A Storyboard object holds only its name, so it
// sees whatever is registered at the time of the call. Both registries have a hook that clears
// them on reset.
std::map<std::string, Nib::Loader>& nibs() {
    static std::map<std::string, Nib::Loader> registry;
    static const ResetHook hook(ResetStage::registries, "nibs", [] { registry.clear(); });
    return registry;
}

// Keyed by storyboard and identifier together, so two storyboards can use the same identifier.
std::map<std::pair<std::string, std::string>, Storyboard::Factory>& controllers() {
    static std::map<std::pair<std::string, std::string>, Storyboard::Factory> registry;
    static const ResetHook hook(ResetStage::registries, "storyboards", [] { registry.clear(); });
    return registry;
}

const std::string kInitial = "\x01initial"; // cannot clash with an identifier a person writes

} // namespace

void Nib::registerNib(const std::string& name, Loader loader) {
    PF_UI_MAIN_THREAD();
    nibs()[name] = std::move(loader);
}

bool Nib::isRegistered(const std::string& name) { return nibs().count(name) != 0; }

Result<std::vector<std::shared_ptr<Responder>>> Nib::load(const std::string& name, Responder& owner) {
    PF_UI_MAIN_THREAD();
    auto it = nibs().find(name);
    if (it == nibs().end()) return Error{1, "nib \"" + name + "\" is not registered"};
    // Running a copy matters if the loader registers its own name again or clears the registry,
    // which would replace or destroy the function while it runs.
    auto loader = it->second; // a loader may register further nibs
    return loader(owner);
}

void Nib::unregisterAll() { nibs().clear(); }

void Storyboard::registerController(const std::string& storyboard, const std::string& identifier, Factory factory) {
    PF_UI_MAIN_THREAD();
    controllers()[{storyboard, identifier}] = std::move(factory);
}

void Storyboard::registerInitialController(const std::string& storyboard, Factory factory) {
    registerController(storyboard, kInitial, std::move(factory));
}

void Storyboard::unregisterAll() { controllers().clear(); }

bool Storyboard::hasController(const std::string& identifier) const {
    return controllers().count({m_name, identifier}) != 0;
}

Result<std::shared_ptr<Responder>> Storyboard::instantiateController(const std::string& identifier) const {
    PF_UI_MAIN_THREAD();
    auto it = controllers().find({m_name, identifier});
    if (it == controllers().end())
        return Error{1, "storyboard \"" + m_name + "\" has no controller \"" + identifier + "\""};
    // Copied for the same reason as in Nib::load(): the factory may change the registry while it
    // runs.
    auto factory = it->second;
    auto made = factory();
    // A null result becomes an error, so a successful result holds a controller.
    if (!made) return Error{2, "storyboard \"" + m_name + "\": the factory of \"" + identifier + "\" made nothing"};
    return made;
}

Result<std::shared_ptr<Responder>> Storyboard::instantiateInitialController() const {
    // Checked here first so that the error does not show the internal key; instantiateController()
    // then does the work.
    auto it = controllers().find({m_name, kInitial});
    if (it == controllers().end()) return Error{1, "storyboard \"" + m_name + "\" has no initial controller"};
    return instantiateController(kInitial);
}

} // namespace pf::ui
