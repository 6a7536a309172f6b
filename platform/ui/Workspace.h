// The workspace: opening URLs and files with the system's default handler. Nothing is launched
// here: each request is checked (a URL needs a scheme, a file must exist) and recorded, so tests
// and the console display show what the application asked to open. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pf::ui {

class Workspace {
public:
    static Workspace& shared();

    // True when the request is well formed: a URL with a scheme ("https:", "mailto:",
    // "x-apple.systempreferences:"), or an existing file.
    bool openUrl(const std::string& url);
    bool openFile(const std::filesystem::path& file);
    // Every accepted request, oldest first: URLs as given, files as "file://" + absolute path.
    const std::vector<std::string>& openedItems() const { return m_opened; }
    void reset() { m_opened.clear(); } // tests

private:
    Workspace() = default;
    std::vector<std::string> m_opened;
};

} // namespace pf::ui
