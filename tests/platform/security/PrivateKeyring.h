// A real gnome-keyring in a private D-Bus session, for the keychain's integration test: a
// session bus (dbus-daemon) and gnome-keyring-daemon with only its Secret Service, its login
// keyring created and unlocked with a throw-away password, both living in a temporary home
// that is removed with them. Nothing of the user's own session is touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pf::security::test {

class PrivateKeyring {
public:
    // The path of `program` on PATH, if it is there.
    static std::optional<std::string> findProgram(const std::string& program);

    // Starts both daemons and waits until the keyring owns the Secret Service's bus name.
    // Returns an empty text on success, else what went wrong.
    std::string start();
    const std::string& busAddress() const { return m_busAddress; }

    // Runs this test program again with `arguments`, in the keyring's environment (its bus, its
    // home) plus `extraEnvironment`; its output goes to `output`. Returns the exit status, or -1
    // when it did not exit normally. GLib keeps one session-bus connection per process, so each
    // private keyring is used from a fresh process.
    int runThisProgram(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, std::string& output);

    ~PrivateKeyring(); // stops the daemons and removes the temporary home

private:
    std::string startBus();
    std::string startKeyring();
    std::string waitForSecretService();
    std::vector<std::string> childEnvironment() const;

    std::filesystem::path m_root; // the temporary home and runtime folders
    std::string m_busAddress;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
};

} // namespace pf::security::test
