// Storyboards and nibs without files: a registry that maps (storyboard, identifier) to a factory
// of controllers, and nib names to loaders that build views in code for an owner and connect
// its outlets. The application registers its factories at start-up; "loading" runs them.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Responder.h"

namespace pf::ui {

class Nib {
public:
    // Builds the nib's top-level objects (windows, views) for `owner`, setting the owner's
    // outlets as it goes.
    using Loader = std::function<std::vector<std::shared_ptr<Responder>>(Responder& owner)>;

    static void registerNib(const std::string& name, Loader loader); // replaces an earlier one
    static bool isRegistered(const std::string& name);
    // The top-level objects, or an error naming the missing nib.
    static Result<std::vector<std::shared_ptr<Responder>>> load(const std::string& name, Responder& owner);
    static void unregisterAll(); // tests
};

class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<Responder>()>;

    static void registerController(const std::string& storyboard, const std::string& identifier, Factory factory);
    // The controller made when the storyboard is instantiated without an identifier.
    static void registerInitialController(const std::string& storyboard, Factory factory);
    static void unregisterAll(); // tests

    static Storyboard named(std::string name) { return Storyboard(std::move(name)); }
    const std::string& name() const { return m_name; }
    bool hasController(const std::string& identifier) const;

    // A new controller each call, or an error naming the storyboard and identifier.
    Result<std::shared_ptr<Responder>> instantiateController(const std::string& identifier) const;
    Result<std::shared_ptr<Responder>> instantiateInitialController() const;
    // The controller as T; null when missing or of another type.
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& identifier) const {
        auto made = instantiateController(identifier);
        return made.ok() ? std::dynamic_pointer_cast<T>(made.value()) : nullptr;
    }

private:
    explicit Storyboard(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};

} // namespace pf::ui
