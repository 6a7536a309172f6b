// Documents and Downloads through the platform's folder lookup, which refuses the root.
#include "app/core/UtilsClass.h"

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
