// Folder lookup from the environment, with owner-only creation.
#include "platform/foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pf {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset, so callers move on to their next source.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The strings of `entry` live in `buffer`, so the folder is copied out before returning. A user
// without an entry gives a zero result with `found` null, hence the separate check.
std::optional<std::string> passwordHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

// An absolute, lexically normal form of `text`, or an error when it is the root.
Result<fs::path> checkedFolder(const std::string& text, const std::string& source) {
    std::error_code ec;
    // Relative text is taken from the current directory, and ".." is resolved by text alone,
    // without following symbolic links: "/srv/a/../b/" becomes "/srv/b/", and the next step drops
    // the slash.
    fs::path path = fs::absolute(fs::path(text), ec).lexically_normal();
    if (ec) return Error{ec.value(), source + " \"" + text + "\": " + ec.message()};
    if (!path.has_filename() && path.has_parent_path()) path = path.parent_path(); // "a/b/" -> "a/b"
    if (path.empty() || path == path.root_path())
        return Error{EINVAL,
                     source + " \"" + text + "\" is the filesystem root; set it to a folder of your own"};
    return path;
}

// Creates the missing parts of `path`, each readable by the owner only.
Result<fs::path> ensureFolder(const fs::path& path, const std::string& source) {
    // For "/a/b" this tries "/", "/a" and "/a/b" in turn. Folders that already exist keep their
    // permissions.
    fs::path partial;
    for (const fs::path& part : path) {
        partial /= part;
        struct stat existing {};
        if (::stat(partial.c_str(), &existing) == 0) continue; // parents we may not write to
        // EEXIST is accepted because another process may create the folder between the stat and
        // the mkdir.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Error{errno, source + ": cannot create " + partial.string() + ": " + std::strerror(errno)};
    }
    // The loop skips whatever exists, even a plain file, so the end result is checked here. stat
    // follows links, so a link to a folder is accepted.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Error{errno, source + ": " + path.string() + ": " + std::strerror(errno)};
    if (!S_ISDIR(info.st_mode)) return Error{ENOTDIR, source + ": " + path.string() + " is not a folder"};
    return path;
}

Result<fs::path> folderFrom(const std::string& text, const std::string& source) {
    auto checked = checkedFolder(text, source);
    if (!checked) return checked.error();
    return ensureFolder(*checked, source);
}

// The home without creating anything below it.
Result<fs::path> homeText() {
    // The first source that is set decides. If its text is refused, that error is returned and the
    // later sources are not tried.
    if (auto custom = environment("QUORVANE_HOME")) return checkedFolder(*custom, "QUORVANE_HOME");
    if (auto home = environment("HOME")) return checkedFolder(*home, "HOME");
    if (auto home = passwordHome()) return checkedFolder(*home, "the home folder of the user database");
    return Error{ENOENT, "no home folder: neither QUORVANE_HOME nor HOME is set"};
}

// Creates the home too when it is missing, since ensureFolder makes each missing part. `what` only
// labels errors.
Result<fs::path> belowHome(const fs::path& relative, const char* what) {
    auto home = homeText();
    if (!home) return home.error();
    return folderFrom((*home / relative).string(), what);
}

} // namespace

Result<fs::path> Paths::home() {
    auto home = homeText();
    if (!home) return home.error();
    return ensureFolder(*home, "home folder");
}

Result<fs::path> Paths::documents() {
    // A custom home is itself the documents folder: with QUORVANE_HOME=/tmp/q this gives /tmp/q,
    // while downloads gives /tmp/q/Downloads unless it has its own override.
    if (auto custom = environment("QUORVANE_HOME")) return folderFrom(*custom, "QUORVANE_HOME");
    return belowHome("Documents", "Documents folder");
}

Result<fs::path> Paths::downloads() {
    // This override wins over both home variables, and the home is then not looked up.
    if (auto custom = environment("QUORVANE_DOWNLOADS")) return folderFrom(*custom, "QUORVANE_DOWNLOADS");
    return belowHome("Downloads", "Downloads folder");
}

Result<fs::path> Paths::preferences() {
    return belowHome(fs::path("Library") / "Preferences", "preferences folder");
}

} // namespace pf
