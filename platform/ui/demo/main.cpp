// The console display over a small demo window: `pf_ui_demo` reads commands from the terminal,
// `pf_ui_demo --script FILE` runs a file of commands and exits 1 if one failed.
#include <fstream>
#include <iostream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Console.h"
#include "platform/ui/demo/DemoWindow.h"

int main(int argc, char** argv) {
    pf::RunLoop::main().bindToCurrentThread();
    std::ifstream script;
    if (argc == 3 && std::string(argv[1]) == "--script") {
        script.open(argv[2]);
        if (!script) {
            std::cerr << argv[2] << ": cannot be opened for reading\n";
            return 2;
        }
    } else if (argc != 1) {
        std::cerr << "usage: " << argv[0] << " [--script FILE]\n";
        return 2;
    }
    auto controller = pf::ui::demo::DemoWindowController::create();
    controller->showWindow();
    auto mode = script.is_open() ? pf::ui::Console::Mode::script : pf::ui::Console::Mode::interactive;
    pf::ui::Console console(script.is_open() ? static_cast<std::istream&>(script) : std::cin, std::cout, mode);
    return console.run();
}
