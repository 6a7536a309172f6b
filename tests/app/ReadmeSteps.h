// README's "First steps at the console" and its other blocks of commands, read from README.md
// where a person reads them, so the tests that run them and the README cannot drift apart; and
// the console run beside its own chat service (scripts/run-with-chat), as scripts/run starts it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/foundation/TempFolder.h"

namespace programtest {

// The lines of the `index`th indented block (from 0) of the README's section `heading` as they
// stand (comments included), without the block's indentation; empty when the section or the
// block is missing. A block ends at its first line that is not indented, a blank one too.
inline std::vector<std::string> readmeBlock(const std::string& heading, std::size_t index) {
    const std::string readme = pftest::readFile(std::string(QV_SOURCE_DIR) + "/README.md");
    std::vector<std::string> steps;
    const auto section = readme.find(heading + "\n");
    if (section == std::string::npos) return steps;
    std::istringstream in(readme.substr(section + heading.size() + 1));
    bool inBlock = false;
    std::size_t block = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) break; // the next section
        const bool indented = line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos;
        if (indented) {
            inBlock = true;
            if (block == index) steps.push_back(line.substr(4));
        } else if (inBlock) {
            if (block++ == index) break;
            inBlock = false;
        }
    }
    return steps;
}

// The lines of the README's first-steps block.
inline std::vector<std::string> readmeFirstSteps() {
    return readmeBlock("### First steps at the console", 0);
}

// The shell command that runs the program beside its own chat service with `arguments` (quoted
// for the shell already).
inline std::string withChatService(const std::string& arguments) {
    return std::string("'") + QV_SOURCE_DIR + "/scripts/run-with-chat' '" + QV_BUILD_DIR + "' " + arguments;
}

} // namespace programtest
