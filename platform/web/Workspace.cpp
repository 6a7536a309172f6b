// The workspace's record, and the one real action it may take: xdg-open of an http(s) link.
#include "platform/web/Workspace.h"

#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"

extern char** environ;

namespace pf {
namespace {

constexpr std::string_view kPrivacyScheme = "x-apple.systempreferences";

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The scheme, lower-cased, of an absolute URL; empty when `url` is not one.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)url[0])) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = (unsigned char)url[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    return clean ? lowered(std::string_view(url).substr(0, colon)) : std::string();
}

bool spawnDetached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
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
    return workspace;
}

Workspace::Workspace() {
    const char* setting = std::getenv("QUORVANE_OPEN_LINKS");
    m_opensLinks = setting && std::string_view(setting) == "1";
}

bool Workspace::openURL(const std::string& url) {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) {
        record({Kind::url, url, false, false});
        return false;
    }
    Kind kind = scheme == kPrivacyScheme ? Kind::privacyPane : Kind::url;
    Launcher launcher;
    {
        std::lock_guard lock(m_mutex);
        if (m_opensLinks && (scheme == "http" || scheme == "https"))
            launcher = m_launcher ? m_launcher : Launcher(spawnDetached);
    }
    // Launched outside the lock: a launcher may take its time.
    bool launched = launcher && launcher({"xdg-open", url});
    record({kind, url, true, launched});
    return true;
}

bool Workspace::openFile(const std::filesystem::path& path) {
    std::error_code error;
    bool exists = !path.empty() && std::filesystem::exists(path, error);
    record({Kind::file, path.string(), exists, false});
    return exists;
}

void Workspace::activateFileViewerSelecting(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files)
        record({Kind::reveal, file.string(), true, false});
}

void Workspace::record(Opening opening) {
    spdlog::info("Workspace: {} {} {}{}", opening.accepted ? "open" : "refused", kindName(opening.kind),
                 opening.target, opening.launched ? " (launched xdg-open)" : "");
    std::lock_guard lock(m_mutex);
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
