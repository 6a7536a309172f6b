// Recorded open requests.
#include "platform/ui/Workspace.h"

#include <cctype>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Checks requests to open URLs and files and appends the accepted ones to a single list in the
// process-wide instance. A refused request returns false and leaves the list unchanged.
Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

bool Workspace::openUrl(const std::string& url) {
    PF_UI_MAIN_THREAD();
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    m_opened.push_back(url);
    return true;
}

bool Workspace::openFile(const std::filesystem::path& file) {
    PF_UI_MAIN_THREAD();
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception. A
    // directory passes too, since only existence is tested.
    if (file.empty() || !std::filesystem::exists(file, ec)) return false;
    m_opened.push_back("file://" + std::filesystem::absolute(file, ec).string());
    return true;
}

} // namespace pf::ui
