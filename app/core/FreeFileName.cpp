// Numbered file names.
#include "app/core/FreeFileName.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

fs::path FreeFileName::numbered(const fs::path& file, int n) {
    if (n == 1) return file;
    // Only the last extension stays behind the number: "a.tar.gz" with n = 2 becomes "a.tar
    // (2).gz".
    return file.parent_path() /
           (file.stem().string() + " (" + std::to_string(n) + ")" + file.extension().string());
}

pf::Result<fs::path> FreeFileName::pick(const fs::path& file, int attempts) {
    for (int n = 1; n <= attempts; ++n) {
        fs::path candidate = numbered(file, n);
        // Receives a failure instead of an exception; denied access, say, does not give
        // `not_found`, so that name counts as taken.
        std::error_code ec;
        // symlink_status: a dangling link takes its name too.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
    }
    // Reached at once, with no name checked, when `attempts` is below 1.
    return pf::Error{EEXIST, file.string() + ": every name up to \"" +
                                 numbered(file, attempts).filename().string() + "\" is taken"};
}
