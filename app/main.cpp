// QuorvaneEnterprise: the application's entry point. It binds the main run loop to this thread,
// loads the main storyboard (menu, about scene, the login window when its area registered
// one), launches the application delegate and shows the console display, on which a person
// uses the program. "quit" asks the application, which refuses during a meeting; so does Ctrl-C
// at the terminal (the SIGINT handler tells it from a SIGINT sent from elsewhere). When the
// program ends without the application's consent (the input ended, Ctrl-C again at the
// question), it first leaves a meeting in progress as the meeting's Leave does.
//
// The start-up routine points standard output and standard error at Documents/Log/KPLOG.log,
// so the console writes to a copy of the terminal's standard output taken before the launch;
// what the platform layers log before then is held and written to that log once it is open.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "app/bridge/BridgeArea.h"
#include "app/call/CallArea.h"
#include "app/chat/ChatArea.h"
#include "app/core/AppDelegate.h"
#include "app/core/AppLog.h"
#include "app/core/CoreArea.h"
#include "app/core/HomeLock.h"
#include "app/core/StateHolders.h"
#include "app/home/HomeArea.h"
#include "app/login/LoginArea.h"
#include "app/video/VideoArea.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/Console.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/web/PageCommands.h"

namespace {

struct Options {
    std::optional<std::string> script; // --script FILE; else the interactive console
    std::optional<std::string> home;   // --home DIR
    std::vector<pf::ui::ScreenConfig> screens; // --screens LIST, else $QUORVANE_SCREENS; empty: one default screen
    std::optional<std::string> link;   // --open URL: a meeting link, opened after the launch
    bool help = false;
};

void printUsage(std::ostream& out, const char* program) {
    out << "usage: " << program << " [--console | --script FILE] [--home DIR] [--screens LIST] [--open URL]\n"
        << "  --console      show the console display and take commands from the terminal (the default)\n"
        << "  --script FILE  run the console commands of FILE (a regular file); the status is 1 when one\n"
        << "                 of them failed\n"
        << "  --home DIR     keep settings, logs and working files in DIR instead of ~/Documents\n"
        << "  --screens LIST the screens, side by side, as WIDTHxHEIGHT in points: 1440x900,1920x1080\n"
        << "                 (also from QUORVANE_SCREENS; one 1440x900 screen by default)\n"
        << "  --open URL     open a meeting link once the application has started, as the system\n"
        << "                 would: quorvane://SERVER/?confid=NUMBER[&password=...][&port=...][&protocol=...]\n"
        << "  --help         print this text\n"
        << "At the console, type help for its commands; quit leaves.\n";
}

// Reads a screen list into `options`; false after printing what is wrong with it.
bool useScreens(const std::string& list, const char* source, Options& options) {
    auto screens = pf::ui::Screen::parseList(list);
    if (!screens) {
        std::cerr << "QuorvaneEnterprise: " << source << ": " << screens.error().message << "\n";
        return false;
    }
    options.screens = screens.value();
    return true;
}

// The options, or nothing after printing what is wrong.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    bool console = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--console") {
            console = true;
        } else if ((option == "--script" || option == "--home" || option == "--open") && hasValue &&
                   *argv[i + 1] != '\0') {
            (option == "--script" ? options.script : option == "--home" ? options.home : options.link) = argv[++i];
        } else if (option == "--screens" && !hasValue) {
            std::cerr << argv[0] << ": --screens needs a LIST such as 1440x900,1920x1080\n";
            return std::nullopt;
        } else if (option == "--screens") {
            if (!useScreens(argv[++i], "--screens", options)) return std::nullopt;
        } else if (option == "--script" || option == "--home" || option == "--open") {
            std::cerr << argv[0] << ": " << option << " needs a "
                      << (option == "--script" ? "FILE" : option == "--home" ? "DIR" : "URL") << "\n";
            return std::nullopt;
        } else {
            std::cerr << argv[0] << ": unknown option \"" << option << "\"\n";
            return std::nullopt;
        }
    }
    if (const char* fromEnvironment = std::getenv("QUORVANE_SCREENS");
        options.screens.empty() && fromEnvironment && !useScreens(fromEnvironment, "QUORVANE_SCREENS", options))
        return std::nullopt;
    if (console && options.script) {
        std::cerr << argv[0] << ": --console and --script are two displays; choose one\n";
        return std::nullopt;
    }
    return options;
}

// Holds what the platform layers log before the start-up routine opens the program's log (the
// keychain's choice of store, made when the login window reads the remembered account), and
// writes it there once the routine has pointed standard output at the log: the terminal stays
// the console's.
class EarlyLog {
public:
    EarlyLog() : m_previous(spdlog::default_logger()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", m_held));
    }
    // After the launch: the lines held so far go to standard output, the log by now.
    void release() {
        spdlog::set_default_logger(m_previous);
        for (const std::string& line : m_held->last_formatted())
            std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_held =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    std::shared_ptr<spdlog::logger> m_previous;
};

// The resources folder beside the program is its main bundle ($QUORVANE_BUNDLE still wins).
void useResourcesBesideProgram() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) pf::Bundle::setMainPath(program.parent_path() / "resources");
}

// Makes `dir` (when given) the home of the program's files and checks that the home, given or
// from the environment, is a folder the program can write; false after printing why not. A
// home that refuses every save would otherwise lose each setting without a word.
bool useHome(const std::optional<std::string>& dir, const char* program) {
    if (dir) ::setenv("QUORVANE_HOME", dir->c_str(), 1);
    const std::string source = dir ? "--home " + *dir : "the home folder";
    auto documents = pf::Paths::documents();
    if (!documents) {
        std::cerr << program << ": " << source << ": " << documents.error().message << "\n";
        return false;
    }
    if (::access(documents->c_str(), W_OK | X_OK) != 0) {
        std::cerr << program << ": " << source << ": " << documents->string() << ": " << std::strerror(errno)
                  << "; the program keeps its settings there\n";
        return false;
    }
    return true;
}

// Keeps the home to this process while it runs; false after printing which process uses it. A
// second program on one home would share its chat history and settings with the first.
bool lockHome(const char* program) {
    auto documents = pf::Paths::documents();
    if (!documents) return true; // useHome said why already
    std::string warning;
    auto locked = HomeLock::acquire(*documents, warning);
    if (!warning.empty()) std::cerr << program << ": " << warning << "\n";
    if (locked) return true;
    std::cerr << program << ": " << locked.error().message << "\n";
    return false;
}

// Prints the lines a starter left in $QUORVANE_STARTED_NOTE for the moment this program holds its
// home (scripts/run: its chat service's address and the line for a second program). A start
// refused on a home in use ends at once, and such a starter's chat service with it: said before,
// they would point at a service about to go. Nothing of it is passed on to what the program starts.
void sayStartedNote() {
    const char* note = std::getenv("QUORVANE_STARTED_NOTE");
    if (note && *note) {
        const std::string text = note;
        std::cout << text << (text.back() == '\n' ? "" : "\n") << std::flush;
    }
    ::unsetenv("QUORVANE_STARTED_NOTE");
}

// Whether a starter only asks if this start would run ($QUORVANE_CHECK_START set): scripts/run
// asks before it starts its chat service on the home's store, so that a start the program
// refuses (a bad option, a home in use) has none. Nothing of it is passed on.
bool onlyChecking() {
    const char* check = std::getenv("QUORVANE_CHECK_START");
    const bool checking = check && *check;
    ::unsetenv("QUORVANE_CHECK_START");
    return checking;
}

// The commands of a script file; nothing after printing why it cannot be run. Only a regular
// file is read (a folder, /dev/null or a FIFO is refused without waiting), and neither the file
// nor one of its lines may be longer than a script can sensibly be (/dev/zero is one line
// without end).
std::optional<std::string> readScript(const std::string& file, const char* program) {
    constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
    constexpr std::size_t kMaxLineBytes = 65536;
    auto bytes = pf::readWholeFile(file, kMaxScriptBytes);
    if (!bytes) {
        std::cerr << program << ": --script " << bytes.error().message << "\n";
        return std::nullopt;
    }
    std::size_t line = 1;
    for (std::size_t start = 0; start < bytes->size(); ++line) {
        std::size_t end = std::min(bytes->find('\n', start), bytes->size());
        if (end - start > kMaxLineBytes) {
            std::cerr << program << ": --script " << file << ": line " << line << " is longer than "
                      << kMaxLineBytes << " bytes\n";
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::move(bytes).value();
}

// How long the program, ending during a meeting, waits for the service to confirm the leave (the
// engine's call end): a service that answers does so within a moment; one that does not must
// not keep the program.
constexpr pf::Millis kLeaveCeilingMs = 10'000;

// Leaves a meeting in progress as its Leave does and lets the engine's call end tear it down, so
// the service no longer lists the user (a host's meeting goes on as the service decides for a
// host who left); at most kLeaveCeilingMs, and a further Ctrl-C ends the wait.
void leaveMeetingFirst(AppDelegate& delegate, std::ostream& display) {
    if (!delegate.leaveMeetingWithoutAsking()) return;
    display << "leaving the meeting\n" << std::flush;
    (void)pf::RunLoop::main().runUntil(
        [] { return !BoolClass::getIsInMeeting() || pf::ui::Console::interruptPending(); }, kLeaveCeilingMs);
    if (BoolClass::getIsInMeeting())
        display << "the service did not confirm the leave"
                << (pf::ui::Console::interruptPending()
                        ? std::string(" before Ctrl-C")
                        : " within " + std::to_string(kLeaveCeilingMs / 1000) + " s")
                << "; ending all the same\n";
    else
        display << "left the meeting\n";
}

} // namespace

int main(int argc, char** argv) {
    const bool checking = onlyChecking();
    auto options = parseOptions(argc, argv);
    if (!options) {
        printUsage(std::cerr, argv[0]);
        return 2;
    }
    if (options->help) {
        printUsage(std::cout, argv[0]);
        return 0;
    }
    useResourcesBesideProgram();
    pf::ui::Image::addMainBundleSearchDirectory(); // Image::named finds the bundle's pictures
    if (!useHome(options->home, argv[0])) return 2;
    std::optional<std::istringstream> script;
    if (options->script) {
        auto commands = readScript(*options->script, argv[0]);
        if (!commands) return 2;
        script.emplace(std::move(*commands));
    }
    if (!lockHome(argv[0])) return 2; // before anything touches the home
    if (checking) return 0;           // it would run; the lock ends with this process
    sayStartedNote();
    const int terminal = ::dup(STDOUT_FILENO);
    if (terminal < 0) {
        std::perror("QuorvaneEnterprise: standard output");
        return 2;
    }
    __gnu_cxx::stdio_filebuf<char> terminalBuffer(terminal, std::ios::out);
    std::ostream display(&terminalBuffer);

    EarlyLog earlyLog;
    pf::security::Keychain::prepare(); // the login window reads it; chosen meanwhile
    pf::RunLoop::main().bindToCurrentThread();
    pf::ui::Screen::configure(options->screens);
    // Start-up registration, before the first window: each layer's and then each area's
    // register function, in the areas' order.
    pf::web::registerConsoleCommands();
    registerCoreArea();
    registerBridgeArea();
    registerWidgetsArea();
    registerCallArea();
    registerLoginArea();
    registerVideoArea();
    registerHomeArea();
    registerChatArea();
    auto& application = pf::ui::Application::shared();
    auto delegate = AppDelegate::create();
    application.setDelegate(delegate);
    application.onTerminate = [] { pf::RunLoop::main().stop(); };
    delegate->loadMainMenu();
    // The first window of the storyboard (the login window) lives for the whole process.
    std::shared_ptr<pf::ui::Responder> initialController;
    if (auto made = pf::ui::Storyboard::named("Main").instantiateInitialController())
        initialController = made.value();
    application.finishLaunching();
    earlyLog.release();
    // As the system hands a link that started the application: once, after the launch.
    if (options->link) application.openUrls({*options->link});

    auto mode = script ? pf::ui::Console::Mode::script : pf::ui::Console::Mode::interactive;
    pf::ui::Console console(script ? static_cast<std::istream&>(*script) : std::cin, display, mode);
    console.onQuit = [&application] {
        application.terminate();
        return application.isTerminated();
    };
    const int status = console.run();
    // The input ended without "quit" (or Ctrl-C left without answering the question quit
    // asked, or stopped a script): nobody is left to answer a leave dialog, so the program ends
    // here whatever the application would say, once a meeting in progress has been left.
    if (!application.isTerminated()) {
        if (!console.quitRequested()) display << "the input ended; leaving\n";
        leaveMeetingFirst(*delegate, display);
    }
    display.flush();
    AppLog::flush();
    return status;
}
