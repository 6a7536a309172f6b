// The console's side of web pages: the command "page" lets a person at the console (or a
// script) play what the page's server and scripts would do for a web view on screen:
//   page ID post NAME JSON   the page posts JSON to the script-message handler NAME
//   page ID finish [TITLE]   the page arrives and finishes loading (with TITLE as its title)
//   page ID fail [TEXT]      the load fails (before or after the page began to arrive)
// ID finds the web view as the console finds any view (identifier, else title).
// Main thread only.
#pragma once

namespace pf::web {

// Adds the "page" command to the console's commands (pf::ui::ConsoleCommands). The program
// calls it at start-up, before the first window; test fixtures call it too. Calling it
// again replaces the command with the same one.
void registerConsoleCommands();

} // namespace pf::web
