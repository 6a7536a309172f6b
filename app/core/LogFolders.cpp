// The log folders below Documents.
#include "app/core/LogFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/core/UtilsClass.h"

namespace fs = std::filesystem;

namespace {

// The folder `name` of Documents, made readable by its owner only from the start when missing;
// an existing folder keeps its permissions.
pf::Result<fs::path> ensurePrivateFolder(const char* name) {
    auto documents = UtilsClass::documentsFolder(); // exists once answered
    if (!documents) return documents.error();
    const fs::path folder = *documents / name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        return pf::Error{error, "cannot create " + folder.string() + ": " + std::strerror(error)};
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return pf::Error{ENOTDIR, folder.string() + " exists but is not a folder"};
    return folder;
}

} // namespace

pf::Result<fs::path> LogFolders::logFolder() {
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return documents.error();
    return *documents / "Log";
}

pf::Result<fs::path> LogFolders::uiLogFolder() {
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return documents.error();
    return *documents / "UILog";
}

pf::Result<fs::path> LogFolders::ensureLogFolder() {
    return ensurePrivateFolder("Log");
}

pf::Result<fs::path> LogFolders::ensureMessagingLogFolder() {
    return ensurePrivateFolder("log");
}
