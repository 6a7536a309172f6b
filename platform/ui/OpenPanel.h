// A file-open panel: allowed file types, files and/or folders, one or several items. It shows
// as a window with a path field and Open and Cancel buttons, so a person at the console types
// a path and clicks Open; automation::chooseFiles does the same. Open checks every path (it
// exists, is a file or folder as allowed, has an allowed extension) and reports a problem in
// the panel instead of closing. The completion gets 1 (Open) or 0 (Cancel) and the chosen
// paths. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forward.h"

namespace pf::ui {

inline constexpr int kModalResponseOK = 1;
inline constexpr int kModalResponseCancel = 0;

class OpenPanel : public std::enable_shared_from_this<OpenPanel> {
public:
    using Completion = std::function<void(int response, const std::vector<std::filesystem::path>& paths)>;
    static std::shared_ptr<OpenPanel> create();
    ~OpenPanel();

    bool canChooseFiles() const { return m_files; }
    void setCanChooseFiles(bool c) { m_files = c; }
    bool canChooseDirectories() const { return m_directories; }
    void setCanChooseDirectories(bool c) { m_directories = c; }
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool m) { m_multiple = m; }
    // Extensions without the dot, compared without regard to case; empty: any.
    const std::vector<std::string>& allowedFileTypes() const { return m_types; }
    void setAllowedFileTypes(std::vector<std::string> types) { m_types = std::move(types); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }

    // Shows the panel without blocking; the completion runs when a person opens or cancels.
    void begin(Completion completion);
    std::shared_ptr<Panel> window(); // made on first use
    const std::vector<std::filesystem::path>& urls() const { return m_chosen; }

    // A person's choice (several paths only when allowed). An error text when a path is not
    // acceptable; the panel then stays open. Empty on success.
    std::string choose(const std::vector<std::filesystem::path>& paths);
    void cancel();

    // The shown panels, front-most last.
    static std::vector<std::shared_ptr<OpenPanel>> shownPanels();

private:
    OpenPanel() = default;
    std::string problemWith(const std::filesystem::path& path) const;
    void finish(int response);

    bool m_files = true;
    bool m_directories = false;
    bool m_multiple = false;
    std::vector<std::string> m_types;
    std::string m_message;
    Completion m_completion;
    std::shared_ptr<Panel> m_window;
    std::vector<std::filesystem::path> m_chosen;
};

} // namespace pf::ui
