// README's "First steps at the console", read from README.md where a person reads them, so the
// tests that run them and the README cannot drift apart; and the console run beside its own chat
// service (scripts/run-with-chat), as scripts/run starts it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/foundation/TempFolder.h"

namespace programtest {

// The lines of the README's first-steps block as they stand (comments included), without the
// block's indentation; empty when the section or its block is missing.
inline std::vector<std::string> readmeFirstSteps() {
    const std::string readme = pftest::readFile(std::string(QV_SOURCE_DIR) + "/README.md");
    std::vector<std::string> steps;
    const auto section = readme.find("### First steps at the console");
    if (section == std::string::npos) return steps;
    std::istringstream in(readme.substr(section));
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        const bool indented = line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos;
        if (indented) {
            inBlock = true;
            steps.push_back(line.substr(4));
        } else if (inBlock) {
            break; // the block ends at its first line that is not indented
        }
    }
    return steps;
}

// The shell command that runs the program beside its own chat service with `arguments` (quoted
// for the shell already).
inline std::string withChatService(const std::string& arguments) {
    return std::string("'") + QV_SOURCE_DIR + "/scripts/run-with-chat' '" + QV_BUILD_DIR + "' " + arguments;
}

} // namespace programtest
