// The open panel's window, checks and completion.
#include "platform/ui/OpenPanel.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

namespace pf::ui {

namespace {

// Runs an open panel from showing to completion. A call to begin stores the completion and puts
// the panel in a static list whose shared pointer keeps it alive while shown; window() builds the
// controls on first use. The Open button splits the path field and hands the paths to choose,
// which checks them before finish takes the panel off the list, hides the window and calls the
// completion. Cancelling ends in the same finish with no paths.
std::vector<std::shared_ptr<OpenPanel>>& shown() {
    static std::vector<std::shared_ptr<OpenPanel>> list; // a shown panel lives until it ends
    static const ResetHook hook(ResetStage::owners, "open panels", [] { list.clear(); });
    return list;
}

std::string lower(std::string s) {
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 can be.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::shared_ptr<OpenPanel> OpenPanel::create() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

OpenPanel::~OpenPanel() = default;

std::vector<std::shared_ptr<OpenPanel>> OpenPanel::shownPanels() { return shown(); }

// The message and placeholder texts are taken from the settings at the first call and the window
// is then reused, so configure the panel before calling this or begin.
std::shared_ptr<Panel> OpenPanel::window() {
    if (m_window) return m_window;
    m_window = Panel::create({0, 0, 480, 160}, styleTitled | styleClosable);
    m_window->setTitle("Open");
    m_window->setIdentifier("openPanel");
    auto content = m_window->contentView();
    std::string types;
    for (auto& t : m_types) types += (types.empty() ? "" : ", ") + t;
    auto message = TextField::label(m_message.empty() ? "Choose " + std::string(types.empty() ? "a file" : types) : m_message,
                                    {20, 120, 440, 20});
    message->setIdentifier("message");
    auto path = TextField::create({20, 88, 440, 24});
    path->setIdentifier("path");
    path->setPlaceholderString(m_multiple ? "Paths, separated by ;" : "Path");
    auto problem = TextField::label("", {20, 60, 440, 20});
    problem->setIdentifier("problem");
    auto open = Button::create({370, 16, 90, 28}, "Open");
    open->setIdentifier("open");
    open->setKeyEquivalent(kReturnKey);
    auto cancel = Button::create({270, 16, 90, 28}, "Cancel");
    cancel->setIdentifier("cancel");
    cancel->setKeyEquivalent(kEscapeKey);
    for (auto& v : std::initializer_list<std::shared_ptr<View>>{message, path, problem, open, cancel}) content->addSubview(v);
    // The panel owns the window and the window's button holds this handler, so a strong capture of
    // the panel would form an ownership cycle.
    open->onClick = [weak = weakSelf(this), field = std::weak_ptr<TextField>(path), label = std::weak_ptr<TextField>(problem)] {
        auto self = weak.lock();
        auto text = field.lock();
        if (!self || !text) return;
        std::vector<std::filesystem::path> paths;
        std::istringstream in(text->stringValue());
        // "a.txt;;b.txt" gives two paths, as empty pieces are skipped; blank text gives none,
        // which choose rejects. Spaces around a semicolon stay part of the path.
        for (std::string item; std::getline(in, item, ';');)
            if (!item.empty()) paths.emplace_back(item);
        auto error = self->choose(paths);
        // The text is empty on success, which also wipes a problem left by an earlier attempt.
        if (auto l = label.lock()) l->setStringValue(error);
    };
    cancel->onClick = [weak = weakSelf(this)] {
        if (auto self = weak.lock()) self->cancel();
    };
    m_window->center();
    return m_window;
}

void OpenPanel::begin(Completion completion) {
    PF_UI_MAIN_THREAD();
    m_completion = std::move(completion);
    m_chosen.clear();
    auto self = shared_from_this();
    // Calling begin on a panel already shown replaces its completion but adds no second list
    // entry.
    if (std::find(shown().begin(), shown().end(), self) == shown().end()) shown().push_back(self);
    window()->makeKeyAndOrderFront();
}

std::string OpenPanel::problemWith(const std::filesystem::path& path) const {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return path.string() + ": no such file or folder";
    bool isDirectory = std::filesystem::is_directory(status);
    if (isDirectory && !m_directories) return path.string() + ": a folder cannot be chosen here";
    if (!isDirectory && !m_files) return path.string() + ": only folders can be chosen here";
    // Folders skip the extension check, so the type list restricts files only.
    if (!isDirectory && !m_types.empty()) {
        auto ext = lower(path.extension().string());
        // Drops the leading dot: "Photo.PNG" becomes ".png", then "png". Only the last extension
        // counts, so "a.tar.gz" is compared as "gz".
        if (!ext.empty()) ext.erase(0, 1);
        bool allowed = std::any_of(m_types.begin(), m_types.end(), [&](auto& t) { return lower(t) == ext; });
        if (!allowed) {
            std::string types;
            for (auto& t : m_types) types += (types.empty() ? "" : ", ") + t;
            return path.string() + ": only " + types + " files can be chosen";
        }
    }
    return {};
}

std::string OpenPanel::choose(const std::vector<std::filesystem::path>& paths) {
    PF_UI_MAIN_THREAD();
    if (paths.empty()) return "choose at least one item";
    if (paths.size() > 1 && !m_multiple) return "only one item can be chosen";
    // The first problem ends the check, and m_chosen changes only once every path has passed.
    for (auto& p : paths)
        if (auto problem = problemWith(p); !problem.empty()) return problem;
    m_chosen = paths;
    finish(kModalResponseOK);
    return {};
}

void OpenPanel::cancel() {
    PF_UI_MAIN_THREAD();
    m_chosen.clear();
    finish(kModalResponseCancel);
}

void OpenPanel::finish(int response) {
    // The list may hold the last reference, so this one keeps the panel alive until the completion
    // returns.
    auto self = shared_from_this();
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (m_window) m_window->orderOut();
    // Moved out before the call, so a completion that calls begin again can store a new one
    // without it being cleared afterwards.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) completion(response, m_chosen);
}

} // namespace pf::ui
