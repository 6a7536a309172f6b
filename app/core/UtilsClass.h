// The user's Documents and Downloads folders for the application, and the user's login name.
// The checked forms answer an absolute folder or an error, never the filesystem root or an
// empty path, so no file of the application is ever placed at "/parameter.plist" when the home
// cannot be found.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Result.h"

class UtilsClass {
public:
    // The Documents folder as text, or the empty text when it cannot be resolved (callers
    // hand it on unchanged; no path is formed from it here).
    static std::string get_current_app_path();
    // The Downloads folder as text, or the empty text.
    static std::string get_download_app_path();

    // The same folders, checked: an error says why there is none.
    static pf::Result<std::filesystem::path> documentsFolder();
    static pf::Result<std::filesystem::path> downloadsFolder();

    // The short login name of the person running the program, from the system's user
    // database (not the environment); the empty text when the user has no entry there.
    static std::string loginName();
};
