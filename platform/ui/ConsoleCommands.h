// The console's open command set: other layers and the application add their own commands
// (name, usage, handler) beside the built-in ones, from their area's registration function
// (see README: start-up registration). A command's handler runs on the main thread with the
// line's words; it returns an error (printed as "error: ..." and counted by a script), a note
// to print, or nothing, after which the console prints what changed on screen.
//
//   pf::ui::ConsoleCommands::add({"page", "page ID post NAME JSON | finish [TITLE] | fail [TEXT]",
//                                 "play the page's side of a web view", handlePage});
//
// Built-in commands keep their meaning: a registered command with a built-in's name is never
// reached. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

namespace pf::ui {

// One command line, split into words (blanks separate them; "quoted words" stay whole).
struct ConsoleArguments {
    std::vector<std::string> words; // words[0] is the command's name
    std::vector<std::string> rests; // rests[i]: the line's raw text from word i on
    std::size_t count() const { return words.size(); }
    // The raw text from word `index` on, without surrounding quotes; empty past the end. For
    // a last argument that holds blanks (JSON, a title).
    std::string rest(std::size_t index) const;
};

struct ConsoleCommand {
    using Handler = std::function<Result<std::string>(const ConsoleArguments&)>;
    std::string name;    // the first word
    std::string usage;   // shown in help and after "usage: " when the handler says so
    std::string summary; // one line for help
    Handler handler;
};

class ConsoleCommands {
public:
    // Adds a command, replacing one of the same name (so registering twice is harmless).
    static void add(ConsoleCommand command);
    // Null when no command of that name was added.
    static const ConsoleCommand* find(const std::string& name);
    // In the order added.
    static const std::vector<ConsoleCommand>& all();
    static void removeAll(); // tests
    // The error a handler returns for arguments it cannot use: "usage: <usage>".
    static Error usageError(const ConsoleCommand& command);
};

} // namespace pf::ui
