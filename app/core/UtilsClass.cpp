// Documents and Downloads through the platform's folder lookup, which refuses the root; the
// login name from the password database.
#include "app/core/UtilsClass.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/Paths.h"

std::string UtilsClass::get_current_app_path() {
    auto folder = documentsFolder();
    return folder ? folder->string() : std::string();
}

std::string UtilsClass::get_download_app_path() {
    auto folder = downloadsFolder();
    return folder ? folder->string() : std::string();
}

pf::Result<std::filesystem::path> UtilsClass::documentsFolder() {
    return pf::Paths::documents();
}

pf::Result<std::filesystem::path> UtilsClass::downloadsFolder() {
    return pf::Paths::downloads();
}

std::string UtilsClass::loginName() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    // A buffer too small for the entry is grown until it fits (an entry beyond 1 MiB is not sane).
    while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || found == nullptr || found->pw_name == nullptr) return {};
    return found->pw_name;
}
