// The workspace: where the program asks the desktop to open a link, a file, a privacy-settings
// pane, or to show files in the file manager. Here every request is recorded and logged, and
// nothing is opened, except http(s) links when the setting "opens links in browser" is on:
// those go to `xdg-open` as one argument of an argument vector (never through a shell).
// The setting starts from the environment variable QUORVANE_OPEN_LINKS ("1": on; default off).
//
// Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pf {

class Workspace {
public:
    enum class Kind { url, file, privacyPane, reveal };

    struct Opening {
        Kind kind = Kind::url;
        std::string target;    // the URL, or the file's path
        bool accepted = false; // what the call answered
        bool launched = false; // handed to the browser launcher
        bool operator==(const Opening&) const = default;
    };

    // Starts `argv` (argv[0] a program looked up on PATH) without a shell; false when it
    // cannot be started. Replaceable so tests see the argument vector without a browser.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    static Workspace& shared();

    // Any URL with a scheme is accepted; "x-apple.systempreferences:" URLs are recorded as a
    // privacy pane. False for text that is not a URL (no scheme, spaces, control characters).
    bool openURL(const std::string& url);
    // False when no file exists at `path`.
    bool openFile(const std::filesystem::path& path);
    // Shows the files selected in the file manager; one record per file. An empty list does
    // nothing.
    void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files);

    std::vector<Opening> openings() const;
    void clearOpenings();

    bool opensLinksInBrowser() const;
    void setOpensLinksInBrowser(bool opens);
    void setLauncher(Launcher launcher); // null: the real one (posix_spawnp of xdg-open)
    // Tests: no openings, the real launcher, and links opened as $QUORVANE_OPEN_LINKS says.
    void reset();

private:
    Workspace();
    static bool opensLinksByDefault(); // $QUORVANE_OPEN_LINKS is "1"
    void record(Opening opening);

    mutable std::mutex m_mutex; // guards the members below
    std::vector<Opening> m_openings;
    bool m_opensLinks = false;
    Launcher m_launcher;
};

} // namespace pf
