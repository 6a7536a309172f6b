// The registry of added console commands.
#include "platform/ui/ConsoleCommands.h"

#include <algorithm>

#include "platform/foundation/ResetHooks.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

namespace {

// Keeps the added commands in one function-local list, built on first use together with its reset
// hook. The registry functions reach the list through here. Lookup is a linear scan for an exact
// name, and add() overwrites a match in place, so names stay unique and a replaced command keeps
// its position.
std::vector<ConsoleCommand>& commands() {
    static std::vector<ConsoleCommand> list;
    static const ResetHook hook(ResetStage::registries, "console commands", [] { list.clear(); });
    return list;
}

} // namespace

std::string ConsoleArguments::rest(std::size_t index) const {
    if (index >= rests.size()) return {};
    std::string s = rests[index];
    // Trailing blanks go first, so that a closing quote becomes the last character and the test
    // below can see it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

void ConsoleCommands::add(ConsoleCommand command) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(!command.name.empty() && command.handler, "a console command needs a name and a handler");
    auto& list = commands();
    auto found = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.name == command.name; });
    if (found != list.end())
        *found = std::move(command);
    else
        list.push_back(std::move(command));
}

const ConsoleCommand* ConsoleCommands::find(const std::string& name) {
    auto& list = commands();
    auto found = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.name == name; });
    // The pointer leads into the vector, so it must not be kept across a later add() or
    // removeAll().
    return found == list.end() ? nullptr : &*found;
}

const std::vector<ConsoleCommand>& ConsoleCommands::all() {
    return commands();
}

void ConsoleCommands::removeAll() {
    commands().clear();
}

Error ConsoleCommands::usageError(const ConsoleCommand& command) {
    return Error{1, "usage: " + command.usage};
}

} // namespace pf::ui
