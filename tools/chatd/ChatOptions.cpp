// Parsing of the chatd program's options.
#include "tools/chatd/ChatOptions.h"

#include <charconv>

namespace chatd {

namespace {

// Takes the whole text as one decimal number. from_chars skips no blanks and fails on empty or
// overflowing text, and the check on `end` refuses trailing characters, so "80x" fails although 80
// was read. "-1" parses as a number and is then refused by the range check.
Result<int> parsePort(const std::string& option, const std::string& text) {
    int port = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return Error{2, option + " must be a number from 0 to 65535, got \"" + text + "\""};
    return port;
}

Result<ChatUser> parseUser(const std::string& text) {
    size_t colon = text.find(':');
    // When the colon comes first, the text echoed is the empty part before it, so the password
    // stays out of the message.
    if (colon == std::string::npos || colon == 0)
        return Error{2, "--user must be LOGIN:PASSWORD or LOGIN:PASSWORD:NAME, got \"" +
                            text.substr(0, colon) + "\""};
    ChatUser user;
    user.login = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    size_t nameStart = rest.find(':');
    // A third part is optional: without a second colon, nameStart is npos and substr takes all of
    // `rest` as the password. Later colons belong to the name, so "ann:pw:Ann:B" gives login
    // "ann", password "pw" and name "Ann:B".
    user.password = rest.substr(0, nameStart);
    if (nameStart != std::string::npos) user.fn = rest.substr(nameStart + 1);
    return user;
}

} // namespace

std::string chatUsage() {
    return "usage: chatd [--port N | --prefer-port N] [--cert FILE --key FILE] [--api-key KEY] [--user "
           "LOGIN:PASSWORD[:NAME]]...\n"
           "             [--store FILE [--import-json OLD]]\n"
           "  --port N       port on 127.0.0.1 to listen on; 0 (the default) picks a free one\n"
           "  --prefer-port N  port N when it is free, else a free one (the port of an earlier\n"
           "                 run, which its clients still try)\n"
           "  --cert FILE    PEM certificate chain; with --key the service speaks TLS (wss)\n"
           "  --key FILE     PEM private key of the certificate\n"
           "  --api-key KEY  API key that clients must send (default: the messaging client's)\n"
           "  --user L:P[:N]  a named account (the password holds no ':'); may be repeated\n"
           "  --store FILE   keep the conversations and their members' names in FILE across\n"
           "                 runs (SQLite; read at the start, written before each answer);\n"
           "                 without it they end with the service\n"
           "  --import-json OLD  when FILE is new, first take in the conversations of OLD, the\n"
           "                 file of earlier versions, which is then renamed OLD.imported\n"
           "The port the service listens on is printed on the first line of the output.\n";
}

// Reads the arguments left to right and stops at the first error, so --help counts only if nothing
// before it was wrong. Errors carry code 2, help code 0. A repeated option overwrites the earlier
// value, except --user, which adds an account each time.
Result<ChatServerConfig> parseChatOptions(const std::vector<std::string>& arguments) {
    ChatServerConfig config;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") return Error{0, chatUsage()};
        bool takesValue = option == "--port" || option == "--prefer-port" || option == "--cert" ||
                          option == "--key" || option == "--api-key" || option == "--user" ||
                          option == "--store" || option == "--import-json";
        if (!takesValue) return Error{2, "unknown option \"" + option + "\""};
        if (i + 1 == arguments.size()) return Error{2, option + " needs a value"};
        // Stepping `i` here keeps the value from being read as an option on the next round:
        // "--api-key --help" sets the key to "--help". `option` still refers to the element before
        // it.
        const std::string& value = arguments[++i];
        if (option == "--port" || option == "--prefer-port") {
            Result<int> port = parsePort(option, value);
            if (!port) return port.error();
            config.port = port.value();
            // Both options write the same two fields, so the last one given decides both port and
            // fallback: "--prefer-port 5000 --port 6000" ends with 6000 and orFreePort false.
            config.orFreePort = option == "--prefer-port";
        } else if (option == "--cert") {
            config.certFile = value;
        } else if (option == "--key") {
            config.keyFile = value;
        } else if (option == "--store") {
            // An empty string in the config means "not given" in the checks after the loop, so an
            // empty file name is refused here.
            if (value.empty()) return Error{2, "--store must name a file"};
            config.storeFile = value;
        } else if (option == "--import-json") {
            if (value.empty()) return Error{2, "--import-json must name a file"};
            config.importFile = value;
        } else if (option == "--api-key") {
            if (value.empty()) return Error{2, "--api-key must not be empty"};
            config.apiKey = value;
        } else {
            // Only --user is left at this point. An option added to takesValue without a branch of
            // its own would land here and be parsed as an account.
            Result<ChatUser> user = parseUser(value);
            if (!user) return user.error();
            config.users.push_back(user.value());
        }
    }
    // True when exactly one of the two is set. The checks on pairs of options wait until the loop
    // is over, so the options may come in any order.
    if (config.certFile.empty() != config.keyFile.empty())
        return Error{2, "--cert and --key must be given together"};
    if (!config.importFile.empty() && config.storeFile.empty())
        return Error{2, "--import-json needs --store: it is taken into the store"};
    return config;
}

} // namespace chatd
