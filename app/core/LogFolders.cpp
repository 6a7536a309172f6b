// The log folders below Documents.
#include "app/core/LogFolders.h"

#include <cerrno>
#include <system_error>

#include "app/core/UtilsClass.h"

namespace fs = std::filesystem;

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
    auto folder = logFolder();
    if (!folder) return folder;
    std::error_code ec;
    bool created = fs::create_directories(*folder, ec);
    if (ec) return pf::Error{ec.value(), "cannot create " + folder->string() + ": " + ec.message()};
    if (!fs::is_directory(*folder, ec))
        return pf::Error{ENOTDIR, folder->string() + " exists but is not a folder"};
    if (created)
        fs::permissions(*folder, fs::perms::owner_all, fs::perm_options::replace, ec); // logs are private
    return folder;
}
