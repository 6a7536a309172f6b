// The workspace's record, and the one real action it may take: xdg-open of an http(s) link.
#include "platform/web/Workspace.h"

#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/UrlParts.h"

// Turns requests to the desktop into Opening records, kept in call order behind one mutex, and
// passes only http and https links on to a launcher. Each public open call builds its records and
// ends in record(), which logs and appends them; openURL alone looks at the switch and the
// launcher first. reset() empties the list and puts the switch and the launcher back to their
// starting values.
extern char** environ;

namespace pf {
namespace {

constexpr std::string_view kPrivacyScheme = "x-apple.systempreferences";

// Answers as soon as the child has been started, so true says nothing about how the child ends.
// The pointers in args borrow the strings of argv, which outlive the call, and the null at the end
// marks where the argument vector stops.
bool spawnDetached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, which is why rc goes to
    // strerror.
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        spdlog::warn("Workspace: cannot start {}: {}", argv[0], std::strerror(rc));
        return false;
    }
    // xdg-open hands the link to the browser and exits; reap it off the main thread.
    dispatchGlobal([pid] { waitpid(pid, nullptr, 0); });
    return true;
}

const char* kindName(Workspace::Kind kind) {
    switch (kind) {
    case Workspace::Kind::url:
        return "URL";
    case Workspace::Kind::file:
        return "file";
    case Workspace::Kind::privacyPane:
        return "privacy pane";
    case Workspace::Kind::reveal:
        return "file manager selection";
    }
    return "?";
}

} // namespace

Workspace& Workspace::shared() {
    static Workspace workspace;
    // Static too, so the hook is made once; declared after the workspace, it is destroyed before
    // the object its callback uses.
    static const ResetHook hook(ResetStage::values, "workspace", [] { workspace.reset(); });
    return workspace;
}

Workspace::Workspace() {
    m_opensLinks = opensLinksByDefault();
}

bool Workspace::opensLinksByDefault() {
    const char* setting = std::getenv("QUORVANE_OPEN_LINKS");
    return setting && std::string_view(setting) == "1";
}

void Workspace::reset() {
    std::lock_guard lock(m_mutex);
    m_openings.clear();
    m_opensLinks = opensLinksByDefault();
    m_launcher = nullptr;
}

bool Workspace::openURL(const std::string& url) {
    auto parts = web::parseUrl(url);
    if (!parts) {
        record({Kind::url, url, false, false});
        return false;
    }
    const std::string& scheme = parts->scheme;
    Kind kind = scheme == kPrivacyScheme ? Kind::privacyPane : Kind::url;
    // Stays empty when the switch is off or the scheme is neither http nor https, and an empty
    // launcher makes launched false. Being a copy, it is unaffected if another thread calls
    // setLauncher during the launch.
    Launcher launcher;
    {
        std::lock_guard lock(m_mutex);
        if (m_opensLinks && (scheme == "http" || scheme == "https"))
            launcher = m_launcher ? m_launcher : Launcher(spawnDetached);
    }
    // Launched outside the lock: a launcher may take its time.
    bool launched = launcher && launcher({"xdg-open", url});
    // Accepted means the text parsed as a URL, so it is true even when nothing was launched.
    record({kind, url, true, launched});
    return true;
}

bool Workspace::openFile(const std::filesystem::path& path) {
    std::error_code error;
    // The overload taking an error code answers false when the lookup fails, where the other would
    // throw.
    bool exists = !path.empty() && std::filesystem::exists(path, error);
    record({Kind::file, path.string(), exists, false});
    return exists;
}

void Workspace::activateFileViewerSelecting(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files)
        record({Kind::reveal, file.string(), true, false});
}

void Workspace::record(Opening opening) {
    // A link's query and fragment often carry a token or a password: the log names only where
    // the link goes.
    std::string_view shown = opening.target;
    bool cut = false;
    if (opening.kind == Kind::url) {
        // A link ending in /page#top is logged as /page?…, the same mark whichever character began
        // the cut part. The stored record keeps the whole target, and the other kinds are logged
        // uncut.
        if (auto at = shown.find_first_of("?#"); at != std::string_view::npos) {
            shown = shown.substr(0, at);
            cut = true;
        }
    }
    spdlog::info("Workspace: {} {} {}{}{}", opening.accepted ? "open" : "refused", kindName(opening.kind), shown,
                 cut ? "?…" : "", opening.launched ? " (launched xdg-open)" : "");
    std::lock_guard lock(m_mutex);
    // The move must come after the log line, because shown is a view into opening.target.
    m_openings.push_back(std::move(opening));
}

std::vector<Workspace::Opening> Workspace::openings() const {
    std::lock_guard lock(m_mutex);
    return m_openings;
}

void Workspace::clearOpenings() {
    std::lock_guard lock(m_mutex);
    m_openings.clear();
}

bool Workspace::opensLinksInBrowser() const {
    std::lock_guard lock(m_mutex);
    return m_opensLinks;
}

void Workspace::setOpensLinksInBrowser(bool opens) {
    std::lock_guard lock(m_mutex);
    m_opensLinks = opens;
}

void Workspace::setLauncher(Launcher launcher) {
    std::lock_guard lock(m_mutex);
    m_launcher = std::move(launcher);
}

} // namespace pf
