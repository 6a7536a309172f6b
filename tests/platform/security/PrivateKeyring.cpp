// Starts and stops the private bus and keyring (see PrivateKeyring.h). Children are started with
// fork and execve of an argument vector, never through a shell, with an environment of our own.
#include "PrivateKeyring.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/main/Patience.h"

namespace pf::security::test {
namespace {

// Builds an isolated keyring session in steps that depend on each other: a temporary home, then
// the bus, whose printed address goes into the environment of later children, then the keyring
// daemon, then a wait until its name appears on the bus. Each step returns an error text, empty on
// success, and start() stops at the first failure. Whatever was started by then stays in the
// members, and the destructor cleans it up. All children go through spawn(), and runThisProgram()
// uses it to run the test binary again inside this session.
constexpr const char* kThrowAwayPassword = "throw-away keyring password";
// A daemon's start: its death or a closed pipe ends the wait sooner.
constexpr int kStartTimeoutMs = static_cast<int>(qvtest::kPatienceMs);

// Owns both ends of a pipe and closes what is still open on every return path. The ends are
// close-on-exec, so a child keeps only the copy that spawn() puts on its standard descriptors. If
// pipe2 fails, both stay -1 and closing does nothing.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) close(write);
        write = -1;
    }
};

// Starts `argv` with `environment`; stdin and stdout from the given descriptors (-1: /dev/null),
// stderr to `errorFile` (empty: with stdout). The child gets SIGTERM when this test process
// dies, so a crashed test leaves no daemon behind. Returns the child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int stdinFd,
            int stdoutFd, const std::string& errorFile) {
    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    // The arrays only borrow the strings' memory, so both vectors must stay unchanged until
    // execve. It takes non-const pointers and needs a null pointer at the end of each array.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // This setting survives execve, but the signal is tied to the thread that forked: that thread
    // must live as long as the daemons. It also misses a parent that died before this call, hence
    // the check of the parent's pid that follows.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127); // the test died before we could ask
    int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
    int out = stdoutFd >= 0 ? stdoutFd : open("/dev/null", O_WRONLY);
    int err = errorFile.empty() ? out : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // dup2 makes copies without the close-on-exec flag, so descriptors 0 to 2 stay open in the new
    // program. Failures end in _exit, which skips the exit handlers and stream buffers inherited
    // from the test.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(args[0], args.data(), env.data());
    _exit(127);
}

// Waits until the process is really gone, so its files can be removed afterwards. Setting the pid
// to -1 makes a second call harmless, and a pid that was never set is skipped.
void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// A file that cannot be opened gives an empty text, so error messages can include a log that was
// never written.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::optional<std::string> PrivateKeyring::findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH means the current folder: "/usr/bin::/bin" is tried as /usr/bin,
        // then ".", then /bin.
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

std::string PrivateKeyring::start() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-keyring-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. m_root is set only after it succeeds,
    // so the destructor never removes a folder that was not made here.
    if (!mkdtemp(pattern.data()))
        return "cannot make a temporary folder: " + std::string(std::strerror(errno));
    m_root = pattern;
    for (const char* sub : {"home", "run", "data", "config", "cache"})
        std::filesystem::create_directories(m_root / sub);
    std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
    if (auto error = startBus(); !error.empty()) return error;
    if (auto error = startKeyring(); !error.empty()) return error;
    return waitForSecretService();
}

std::vector<std::string> PrivateKeyring::childEnvironment() const {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + (m_root / "home").string(),
        "XDG_RUNTIME_DIR=" + (m_root / "run").string(),       "XDG_DATA_HOME=" + (m_root / "data").string(),
        "XDG_CONFIG_HOME=" + (m_root / "config").string(),    "XDG_CACHE_HOME=" + (m_root / "cache").string(),
    };
    // Still empty while the bus itself is being started; children started after that get the
    // private address.
    if (!m_busAddress.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    return env;
}

std::string PrivateKeyring::startBus() {
    Pipe address;
    // The result of findProgram is used unchecked here and in startKeyring(), so a caller must
    // make sure both programs exist before start().
    m_busPid =
        spawn({*findProgram("dbus-daemon"), "--session", "--nofork", "--nopidfile", "--print-address=1"},
              childEnvironment(), -1, address.write, (m_root / "bus.log").string());
    // Our copy of the write end has to go, or a daemon that dies would never show up as end of
    // file and the loop would wait for its full timeout.
    address.closeWrite();
    if (m_busPid < 0) return "cannot start dbus-daemon";
    // The daemon prints its address once it listens, or exits (end of file) when it cannot.
    std::string text;
    char buffer[256];
    pollfd ready{address.read, POLLIN, 0};
    // The address may arrive in pieces, so reading goes on until a newline. The timeout applies to
    // each wait, not to the whole loop.
    while (text.find('\n') == std::string::npos && poll(&ready, 1, kStartTimeoutMs) > 0) {
        ssize_t n = read(address.read, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    auto end = text.find('\n');
    if (end == std::string::npos) return "dbus-daemon printed no address: " + fileText(m_root / "bus.log");
    m_busAddress = text.substr(0, end);
    return {};
}

std::string PrivateKeyring::startKeyring() {
    Pipe password;
    m_keyringPid =
        spawn({*findProgram("gnome-keyring-daemon"), "--foreground", "--unlock", "--components=secrets",
               "--control-directory=" + (m_root / "run" / "keyring").string()},
              childEnvironment(), password.read, -1, (m_root / "keyring.log").string());
    password.closeRead();
    if (m_keyringPid < 0) return "cannot start gnome-keyring-daemon";
    // --unlock reads the password up to end of file; it creates the login keyring with it.
    std::string secret = kThrowAwayPassword;
    if (write(password.write, secret.data(), secret.size()) != static_cast<ssize_t>(secret.size()))
        return "cannot hand the password to gnome-keyring-daemon";
    // Closing gives the daemon its end of file. This works because the daemon's inherited copy of
    // the write end was closed on exec.
    password.closeWrite();
    return {};
}

std::string PrivateKeyring::waitForSecretService() {
    GError* error = nullptr;
    // A connection of its own, not GLib's shared session bus, so the test process does not become
    // tied to this private bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        std::string message = error->message;
        g_error_free(error);
        return "cannot reach the private bus: " + message;
    }
    // The daemon registers its name shortly after start; poll for it rather than let the bus
    // activate a second, locked keyring.
    bool owned = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // With WNOHANG, waitpid returns 0 while the daemon is still running; anything else ends the
    // wait early.
    while (!owned && std::chrono::steady_clock::now() < deadline &&
           waitpid(m_keyringPid, nullptr, WNOHANG) == 0) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            1000, nullptr, nullptr);
        // A failed call gives no reply and counts as "not yet", so the loop simply tries again.
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
            owned = has;
        }
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!owned)
        return "gnome-keyring-daemon did not take the Secret Service name: " +
               fileText(m_root / "keyring.log");
    return {};
}

int PrivateKeyring::runThisProgram(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& extraEnvironment, std::string& output) {
    // execve does not search PATH, so the program needs its full path, which Linux gives through
    // this link.
    std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = childEnvironment();
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    // The child gets a fresh environment, so sanitizer settings have to be carried over by name.
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    }
    auto log = m_root / "child.log";
    int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // With no error file, stderr shares the log with stdout, so the output holds both in the order
    // written.
    pid_t pid = spawn(argv, env, -1, logFd, "");
    if (logFd >= 0) close(logFd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        output = "cannot run " + argv[0];
        return -1;
    }
    output = fileText(log);
    // An exit with 1 gives 1, a child killed by a signal gives -1, and a failed execve shows up as
    // 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring goes before the bus it is connected to, and the folder last, since both daemons
    // use it. A failed removal is ignored because a destructor must not throw.
    stop(m_keyringPid);
    stop(m_busPid);
    if (!m_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

} // namespace pf::security::test
